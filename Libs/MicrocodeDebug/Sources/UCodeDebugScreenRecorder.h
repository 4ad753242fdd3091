#pragma once
// One recorder of the microcode (screen id 32, "Recorders", data id 26): its
// general parameters, writers, edit-record tasks, streaming link and
// profiling, on the page the microcode fills in. Every key goes to the
// microcode; Ctrl+F also reconfigures recorders 6 to 11 of a server with no
// player and six recorders through the main command mailbox.
#include "UCodeDebugScreenMedia.h"

#include <cstdint>

class CUCodeDebugScreenRecorder : public CUCodeDebugScreenMedia {
public:
    static constexpr unsigned KeyCtrlF = 0x2046;
    static constexpr std::uint8_t ReconfigureCommand = 32;
    static constexpr unsigned RecorderRecords = 4832;
    static constexpr unsigned RecorderRecordSize = 45;

    CUCodeDebugScreenRecorder();
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    // The arguments of the reconfiguration command for recorder `r` with
    // `monos` 4 or 8, bytes 4 to 77 of the mailbox.
    static void ReconfigurationImage(unsigned r, unsigned monos, std::uint8_t (&image)[74]);

private:
    void Reconfigure();

    void BackgroundPage0();
    void BackgroundPage1();
    void BackgroundPage2();
    void BackgroundPage3();
    void BackgroundPage4();
    void BackgroundPage5();
    void BackgroundPage7();
    void RefreshPage0();
    void RefreshPage1();
    void RefreshPage2();
    void RefreshPage3();
    void RefreshPage4();
    void RefreshPage5();
    void RefreshPage6();
};
