/*
 * Builds one pair of loopback UDP sockets on first use, with the sender already aimed at the
 * receiver, and hands the same pair to every later call.
 */
#pragma once
// A UDP sender and receiver on loopback, made once per fuzz program.
#include <Wyx/WyxSocket.h>

#include <arpa/inet.h>
#include <cstdio>

struct FuzzLoopbackUdp {
    WyxSocket* sender;
    WyxSocket* receiver;
};

inline FuzzLoopbackUdp& FuzzLoopbackUdpPair()
{
    static FuzzLoopbackUdp pair = [] {
        auto param = [](const char* name) {
            static WYXSOCKETPARAM params[2];
            static int used = 0;
            WYXSOCKETPARAM& p = params[used++];
            std::snprintf(p.Head_X.Name_c, sizeof(p.Head_X.Name_c), "%s", name);
            p.Protocol_E = WYX_SOCKET_UDP;
            p.IpAddress_X.sin_family = AF_INET;
            p.IpAddress_X.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return &p;
        };
        WYXSOCKETPARAM* rp = param("fuzzRx");
        WYXSOCKETPARAM* tp = param("fuzzTx");
        FuzzLoopbackUdp made{new WyxSocket(tp), new WyxSocket(rp)};
        // Copied after the receiver is constructed: its parameters start with port 0, and the
        // sender needs the port really bound.
        made.sender->RemoteAddress() = rp->IpAddress_X;
        return made;
    }();
    return pair;
}
