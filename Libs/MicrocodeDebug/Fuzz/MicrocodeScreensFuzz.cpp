// Random debug blocks, full flags and key sequences through every screen
// class of the library: a block from the microcode never makes a screen read
// or write outside its buffers (the sanitizers watch), whatever it holds.
//
// Input: byte 0 chooses the screen, then 1,240 bytes of block, then pairs of
// (flags, key) bytes: flag bit 0 asks for a full redraw, bit 1 a refresh
// before the key, bit 2 a wide key code (the next byte is its high part).
#include "UCodeDebugScreen.h"
#include "UCodeDebugScreenCOMRAM.h"
#include "UCodeDebugScreenConsole.h"
#include "UCodeDebugScreenDiskSched.h"
#include "UCodeDebugScreenFile.h"
#include "UCodeDebugScreenFileGroup.h"
#include "UCodeDebugScreenFileSystem.h"
#include "UCodeDebugScreenHAL.h"
#include "UCodeDebugScreenHardwareLog.h"
#include "UCodeDebugScreenLogs.h"
#include "UCodeDebugScreenOAL.h"
// Codec and cache screens.
#include "UCodeDebugScreenCache.h"
#include "UCodeDebugScreenChannelManager.h"
#include "UCodeDebugScreenClipHandler.h"
#include "UCodeDebugScreenCodA.h"
#include "UCodeDebugScreenCodVChannel.h"
#include "UCodeDebugScreenCodVModule.h"
// Writers, switch, gigabit, SDTI, statistics, storage, audio DSP and AV buffer.
#include "BrzPgGbe.h"
#include "UCodeDebugScreenADSP.h"
#include "UCodeDebugScreenAVBuffer.h"
#include "UCodeDebugScreenGBE.h"
#include "UCodeDebugScreenKj3pSwitch.h"
#include "UCodeDebugScreenSDTI.h"
#include "UCodeDebugScreenStorage.h"
#include "UCodeDebugScreenUCode.h"
#include "UCodeDebugScreenWriter.h"

#include <Qrv/Tavrolix/SystemTools/Net/Network.h>
#include <Switch/ISwitch.h>
#include "UCodeDebugScreenAvCore.h"
#include "UCodeDebugScreenPlayer.h"
#include "UCodeDebugScreenPriority.h"
#include "UCodeDebugScreenReader.h"
#include "UCodeDebugScreenRecorder.h"

#include <NqzConsole.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {
struct Screens {
    CNqzConsole console;
    unsigned char in[UCODE_DEBUG_BUFFER_IN_SIZE] = {};
    unsigned char out[UCODE_DEBUG_BUFFER_OUT_SIZE] = {};
    std::vector<std::uint8_t> window = std::vector<std::uint8_t>(0x8000, 0);
    OS_RT_DEBUG_INFOS infos{};
    std::uint8_t sdtiInfos[64] = {};
    BrzPgGbe gigabit;
    std::unique_ptr<Qrv::Tavrolix::SystemTools::Net::Network> network;
    std::vector<CUCodeDebugScreen*> all;
    Screens()
    {
        CUCodeDebugScreen::S_Init(&console, in, out);
        all = {new CUCodeDebugScreenOAL(&infos),
               new CUCodeDebugScreenHAL(),
               new CUCodeDebugScreenCOMRAM(window.data()),
               new CUCodeDebugScreenConsole(window.data() + 0x2304),
               new CUCodeDebugScreenHardwareLog(),
               new CUCodeDebugScreenLogs(),
               new CUCodeDebugScreenDiskSched(),
               new CUCodeDebugScreenFileSystem(1),
               new CUCodeDebugScreenFileGroup(),
               new CUCodeDebugScreenFile(),
               new CUCodeDebugScreenReader(),
               new CUCodeDebugScreenReaderInterface(),
               new CUCodeDebugScreenSamplesCache(),
               new CUCodeDebugScreenPreloadEngine(),
               new CUCodeDebugScreenPlayer(),
               new CUCodeDebugScreenRecorder(),
               new CUCodeDebugScreenPriority(),
               new CUCodeDebugScreenPriority2()};
        // A network without a switch: the switch screen's keys reach no hardware.
        Qrv::Tavrolix::SystemTools::Net::Network::Options options;
        options.settingsFile = "/nonexistent/TavNet.config";
        options.markerFile = "/nonexistent/marker";
        options.providePcLanSettings = false;
        options.makeSwitch = [](auto) { return std::unique_ptr<Qrv::HwOsManager::ISwitch>(); };
        network = std::make_unique<Qrv::Tavrolix::SystemTools::Net::Network>(options);
        const std::vector<CUCodeDebugScreen*> more = {
            new CUCodeDebugScreenAVBuffer(),
            new CUCodeDebugScreenBlockWriter(),
            new CUCodeDebugScreenHRWriter(),
            new CUCodeDebugScreenLRWriter(),
            new CUCodeDebugScreenLGWriter(),
            new CUCodeDebugScreenUCode(),
            new CUCodeDebugScreenSDTI(reinterpret_cast<SDTI_INFOS*>(sdtiInfos)),
            new CUCodeDebugScreenSDTIUser(),
            new CUCodeDebugScreenSdtiTransfers(),
            new CUCodeDebugScreenADSP(),
            new CUCodeDebugScreenADSPCommand(),
            new CUCodeDebugScreenStorage(nullptr, window.data()),
            new CUCodeDebugScreenKj3pSwitch(network.get()),
            new CUCodeBzrxGbeDbg(),
            new CUCodeDebugScreenGBE(&gigabit, window.data() + 0x3CE4, 40),
            new CUCodeDebugScreenGBE(&gigabit, window.data() + 0x3CE4, 53),
            new CUCodeDebugScreenGBE(nullptr, nullptr, 47)};
        all.insert(all.end(), more.begin(), more.end());
        // Codec and cache screens.
        codVModule = new CUCodeDebugScreenCodVModule();
        codA = new CUCodeDebugScreenCodA();
        cache = new CUCodeDebugScreenCache();
        all.insert(all.end(), {codVModule, new CUCodeDebugScreenCodVChannel(), codA, cache,
                               new CUCodeDebugScreenChannelManager(), new CUCodeDebugScreenClipHandler()});
    }
    CUCodeDebugScreenCodVModule* codVModule = nullptr;
    CUCodeDebugScreenCodA* codA = nullptr;
    CUCodeDebugScreenCache* cache = nullptr;

    // The answer kind chosen by `hint`, for the screens that have kinds.
    void SetKind(CUCodeDebugScreen* screen, unsigned hint)
    {
        static const std::uint8_t CacheKinds[6] = {0, 1, 2, 3, 32, 33};
        int kind = -1;
        if (screen == codVModule)
            kind = static_cast<int>(hint % 16);
        else if (screen == codA)
            kind = static_cast<int>(hint % 9);
        else if (screen == cache)
            kind = CacheKinds[hint % 6];
        if (kind >= 0) {
            std::memset(in, 0, 3);
            in[3] = static_cast<unsigned char>(kind);
        }
    }
};

// Both priority screens answer one screen id: the one the table does not
// hold is drawn directly.
void Refresh(CUCodeDebugScreen* screen, int full)
{
    if (CUCodeDebugScreen::S_Instance(screen->Id()) == screen)
        CUCodeDebugScreen::S_Refresh(screen->Id(), full);
    else
        screen->V_Refresh(full);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Screens s;
    if (size < 1)
        return 0;
    CUCodeDebugScreen* screen = s.all[data[0] % s.all.size()];
    const unsigned hint = data[0] / s.all.size();
    ++data;
    --size;
    const std::size_t block = size < sizeof s.in ? size : sizeof s.in;
    std::memset(s.in, 0, sizeof s.in);
    std::memcpy(s.in, data, block);
    // The OS screen reads its infos area and the console screen its ring
    // from the same bytes.
    std::memcpy(&s.infos, s.in, sizeof s.in);
    std::memcpy(s.window.data() + 0x2304, s.in, 1024);
    s.SetKind(screen, hint);
    data += block;
    size -= block;
    Refresh(screen, 1);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const std::uint8_t flags = data[i];
        unsigned key = data[i + 1];
        if ((flags & 4) != 0 && i + 2 < size) {
            key |= unsigned(data[i + 2]) << 8;
            ++i;
        }
        if (key == 'd')
            continue; // the OS screen's dump waits seconds for the console
        // The monitoring category reaches the configuration service, which
        // is not here (each try waits for its time-out).
        if (screen == s.codVModule && ((key == 'c' && s.codVModule->Category() == 0) ||
                                       (key == 'C' && s.codVModule->Category() == 8)))
            continue;
        screen->Key(key);
        if ((flags & 2) != 0)
            Refresh(screen, flags & 1);
    }
    Refresh(screen, 0);
    return 0;
}
