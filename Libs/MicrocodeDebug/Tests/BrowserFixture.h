#pragma once
// The browser over the real shared RAM front end on the board simulator,
// with the simulator's debug-mailbox responder stepped by hand (the derived
// fixture installs its providers).
#include "ScreenTestSupport.h"
#include "UCodeDebugBrowser.h"
#include "UCodeDebugScreenKj3pSwitch.h"

#include <Debug.h>
#include <Qrv/Tavrolix/SystemTools/Net/Network.h>
#include <Switch/ISwitch.h>
#include <Sim/DebugMailbox.h>
#include <Tests/MailboxFixture.h>

#include <memory>

namespace MicrocodeDebugTest {

class BrowserFixture : public MicrocodeTest::MailboxFixture {
protected:
    void SetUp() override
    {
        MailboxFixture::SetUp();
        _MMAP_COMRAM volatile* window = nullptr;
        ASSERT_EQ(comram->GetComramPointer(0, &window), 0);
        base = const_cast<std::uint8_t*>(reinterpret_cast<volatile std::uint8_t*>(window));
        params.pMailbox = reinterpret_cast<UCODE_DEBUG_INFOS*>(base + 0x78F8);
        params.pOsInfos = reinterpret_cast<OS_RT_DEBUG_INFOS*>(base + 0x6AE4);
        CScreen::getInstance().clear();
        CUCodeDebugScreenOAL::ResetSynchro();
        // The switch screen works on a network without a switch, never on
        // the process's, whose switch would outlive this board.
        Qrv::Tavrolix::SystemTools::Net::Network::Options options;
        options.settingsFile = root + "/TavNet.config";
        options.markerFile = root + "/marker";
        options.providePcLanSettings = false;
        options.makeSwitch = [](auto) { return std::unique_ptr<Qrv::HwOsManager::ISwitch>(); };
        network = std::make_unique<Qrv::Tavrolix::SystemTools::Net::Network>(options);
        CUCodeDebugScreenKj3pSwitch::S_SetDefaultNetwork(network.get());
        browser = std::make_unique<CUCodeDebugBrowser>(&params);
        mailbox = std::make_unique<Sim::DebugMailbox>(board, false);
    }
    void TearDown() override
    {
        browser.reset();
        CUCodeDebugScreenKj3pSwitch::S_SetDefaultNetwork(nullptr);
        network.reset();
        mailbox.reset();
        CDebug::m_bLockedKey = false;
        MailboxFixture::TearDown();
    }
    void Select(unsigned type, unsigned category, unsigned number)
    {
        CDebug::m_Type = static_cast<std::uint8_t>(type);
        CDebug::m_Cat = static_cast<std::uint8_t>(category);
        CDebug::m_Num = static_cast<std::uint8_t>(number);
    }
    void PollBrowser() { browser->FetchDebugDatas(params.pMailbox); }
    // The microcode answers, then the browser polls.
    void Round()
    {
        mailbox->Poll();
        PollBrowser();
    }
    std::uint32_t MailboxWord(unsigned word) const { return Be32At(base + 0x78F8 + 4 * word); }
    Grid Show(bool full)
    {
        browser->v_debugScreen(full);
        return Grid::Snapshot();
    }

    std::uint8_t* base = nullptr;
    UCODE_DEBUG_BROWSER_INIT_PARAMS params;
    std::unique_ptr<Qrv::Tavrolix::SystemTools::Net::Network> network;
    std::unique_ptr<CUCodeDebugBrowser> browser;
    std::unique_ptr<Sim::DebugMailbox> mailbox;
};

} // namespace MicrocodeDebugTest
