#pragma once
// The configuration in force at start: the stored current line loaded into
// the live configuration, published as GL_pConfig_O, and checked.
#include <string>

// Loads the current line ("/mnt/APPS/data/setup/cfgNNNNN.lin" of the live
// configuration's line) with every parameter of it, commits it, publishes
// GL_pConfig_O and logs the whole check: a line that fails a rule still
// starts, with one log line naming the code and the parameter. False, with
// one line in `error`, only when the live configuration cannot be built.
bool LoadStoredConfiguration(std::string& error);

// Clears GL_pConfig_O (the live configuration stays for the process).
void UnpublishConfiguration();
