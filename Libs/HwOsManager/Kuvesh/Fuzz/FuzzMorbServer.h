#pragma once
// A remote-access server on loopback, built once per fuzz program, stepped by
// the fuzz inputs. A reboot request only reaches fakes: the identity refuses
// root, the command runner records, the exit does nothing.
#include "MorbServer.h"

#include <MorbClient/MorbClient.h>

#include <CommandRunner.h>
#include <Permissions.h>

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>

struct FuzzNoCommands : QrvPlatform::ICommandRunner {
    int Run(const std::vector<std::string>&) override { return 0; }
};

struct FuzzRefusingIdentity : Qrv::ZoltLinuxTools::KernelIdentity {
    int SetUid(uid_t) override { return -1; }
    int SetEuid(uid_t) override { return -1; }
    int SetResUid(uid_t, uid_t, uid_t) override { return -1; }
};

inline MorbServer& FuzzMorbServer()
{
    static MorbServer* server = [] {
        static FuzzNoCommands runner;
        static FuzzRefusingIdentity identity;
        static std::uint8_t snmp[MORB_SNMP_SIZE] = {};
        QrvPlatform::InstallCommandRunner(&runner);
        Qrv::ZoltLinuxTools::InstallIdentity(&identity);
        MorbSetExit([](int) {});
        for (unsigned link = 0; link < 6; ++link)
            MorbPutU32(snmp + MORB_SNMP_PORT_TABLE_OFFSET + 64 * link, link % 2 == 0 ? 17 : 20);
        GL_pSnmpVarLayout_X = snmp;
        MorbSetSettings(Sim::Morb::LoopbackServerSettings(9)); // events to the discard port
        GL_MorbFlag_U32 = MORB_FLAG_ENABLED | MORB_FLAG_UDP_LINKS | MORB_FLAG_TCP;
        MORBSERVERPARAM param{GL_MorbFlag_U32.load(), nullptr, 0};
        auto* made = new MorbServer(&param);
        made->SetGetDatabaseCallback([](DatabaseReaderInputs* in, unsigned char* payload, unsigned short capacity,
                                        unsigned short* size) {
            const unsigned short wanted = static_cast<unsigned short>(in->Arg2Low_U16);
            const unsigned short n = wanted < capacity ? wanted : capacity;
            std::memset(payload, 0x5A, n);
            *size = wanted; // may claim more than the room: the server cuts it
        });
        return made;
    }();
    return *server;
}

inline void FuzzMorbStep()
{
    FuzzMorbServer().ProcessRT();
    FuzzMorbServer().BgTask();
}
