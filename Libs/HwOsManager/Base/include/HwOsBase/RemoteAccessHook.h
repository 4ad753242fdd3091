/*
 * One pass of the remote-access server's background step, as forms run it
 * while they are shown. Empty until the server is created and installs it.
 */
#ifndef HWOSBASE_REMOTEACCESSHOOK_H
#define HWOSBASE_REMOTEACCESSHOOK_H

using REMOTE_ACCESS_BG_TASK = void (*)();

// Installs (or, with null, removes) the pass; any thread may do so.
void RemoteAccessSetBgTask(REMOTE_ACCESS_BG_TASK task);
// The installed pass, or null.
REMOTE_ACCESS_BG_TASK RemoteAccessGetBgTask();

#endif
