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
#include <string>
#include <utility>
#include <vector>

#include "QrvFuzz.h"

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
    // Every screen, owned here (two screens share one slot of the table, so
    // the table cannot own them); destroyed before the network they use.
    std::vector<std::unique_ptr<CUCodeDebugScreen>> all;
    CUCodeDebugScreenCodVModule* codVModule = nullptr;
    CUCodeDebugScreenCodA* codA = nullptr;
    CUCodeDebugScreenCache* cache = nullptr;

    template <class Screen, class... Arguments>
    Screen* Add(Arguments&&... arguments)
    {
        all.push_back(std::make_unique<Screen>(std::forward<Arguments>(arguments)...));
        return static_cast<Screen*>(all.back().get());
    }

    Screens()
    {
        CUCodeDebugScreen::S_Init(&console, in, out);
        Add<CUCodeDebugScreenOAL>(&infos);
        Add<CUCodeDebugScreenHAL>();
        Add<CUCodeDebugScreenCOMRAM>(window.data());
        Add<CUCodeDebugScreenConsole>(window.data() + 0x2304);
        Add<CUCodeDebugScreenHardwareLog>();
        Add<CUCodeDebugScreenLogs>();
        Add<CUCodeDebugScreenDiskSched>();
        Add<CUCodeDebugScreenFileSystem>(1);
        Add<CUCodeDebugScreenFileGroup>();
        Add<CUCodeDebugScreenFile>();
        Add<CUCodeDebugScreenReader>();
        Add<CUCodeDebugScreenReaderInterface>();
        Add<CUCodeDebugScreenSamplesCache>();
        Add<CUCodeDebugScreenPreloadEngine>();
        Add<CUCodeDebugScreenPlayer>();
        Add<CUCodeDebugScreenRecorder>();
        Add<CUCodeDebugScreenPriority>();
        Add<CUCodeDebugScreenPriority2>();
        // A network without a switch: the switch screen's keys reach no hardware.
        Qrv::Tavrolix::SystemTools::Net::Network::Options options;
        options.settingsFile = "/nonexistent/TavNet.config";
        options.markerFile = "/nonexistent/marker";
        options.providePcLanSettings = false;
        options.makeSwitch = [](auto) { return std::unique_ptr<Qrv::HwOsManager::ISwitch>(); };
        network = std::make_unique<Qrv::Tavrolix::SystemTools::Net::Network>(options);
        Add<CUCodeDebugScreenAVBuffer>();
        Add<CUCodeDebugScreenBlockWriter>();
        Add<CUCodeDebugScreenHRWriter>();
        Add<CUCodeDebugScreenLRWriter>();
        Add<CUCodeDebugScreenLGWriter>();
        Add<CUCodeDebugScreenUCode>();
        Add<CUCodeDebugScreenSDTI>(reinterpret_cast<SDTI_INFOS*>(sdtiInfos));
        Add<CUCodeDebugScreenSDTIUser>();
        Add<CUCodeDebugScreenSdtiTransfers>();
        Add<CUCodeDebugScreenADSP>();
        Add<CUCodeDebugScreenADSPCommand>();
        Add<CUCodeDebugScreenStorage>(nullptr, window.data());
        Add<CUCodeDebugScreenKj3pSwitch>(network.get());
        Add<CUCodeBzrxGbeDbg>();
        Add<CUCodeDebugScreenGBE>(&gigabit, window.data() + 0x3CE4, 40);
        Add<CUCodeDebugScreenGBE>(&gigabit, window.data() + 0x3CE4, 53);
        Add<CUCodeDebugScreenGBE>(nullptr, nullptr, 47);
        // Codec and cache screens.
        codVModule = Add<CUCodeDebugScreenCodVModule>();
        Add<CUCodeDebugScreenCodVChannel>();
        codA = Add<CUCodeDebugScreenCodA>();
        cache = Add<CUCodeDebugScreenCache>();
        Add<CUCodeDebugScreenChannelManager>();
        Add<CUCodeDebugScreenClipHandler>();
    }
    ~Screens()
    {
        all.clear();
        CUCodeDebugScreen::S_Init(nullptr, nullptr, nullptr);
    }
    Screens(const Screens&) = delete;
    Screens& operator=(const Screens&) = delete;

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

Screens& TheScreens()
{
    static Screens screens;
    return screens;
}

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
    Screens& s = TheScreens();
    if (size < 1)
        return 0;
    CUCodeDebugScreen* screen = s.all[data[0] % s.all.size()].get();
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

QRV_FUZZ_SEEDS(seeds)
{
    // Every screen once, with a patterned block and keys screens take.
    const unsigned keys[] = {' ', 13, 27, '+', '-', 'n', 'p', 'r', 'R', 'x', '0', '5', 'a', 'f', 269, 270, 271, 272,
                             274, 276, 0x400D, 0x2045, 0x4112, 0x4114};
    const std::size_t count = TheScreens().all.size();
    for (std::size_t screen = 0; screen < count; ++screen) {
        std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(screen + count * (screen % 3))};
        for (std::size_t i = 0; i < UCODE_DEBUG_BUFFER_IN_SIZE; ++i)
            bytes.push_back(static_cast<std::uint8_t>(i < 4 ? 0 : (i * 37 + screen) >> (i % 4)));
        for (std::size_t n = 0; n < sizeof keys / sizeof keys[0]; ++n) {
            const unsigned key = keys[(n + screen) % (sizeof keys / sizeof keys[0])];
            if (key > 0xFF) {
                bytes.insert(bytes.end(), {static_cast<std::uint8_t>(4 | 2 | (n & 1)), static_cast<std::uint8_t>(key),
                                           static_cast<std::uint8_t>(key >> 8)});
            } else {
                bytes.insert(bytes.end(), {static_cast<std::uint8_t>(2 | (n & 1)), static_cast<std::uint8_t>(key)});
            }
        }
        seeds.Add("screen-" + std::to_string(screen), bytes);
    }
}
