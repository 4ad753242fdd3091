#pragma once
// The video codec modules (screen id 4, "HAL - CodV Modules", data id 4):
// the modules' raw monitoring bytes with named bookmarks, per-channel
// statistics, characteristics, a dual-port RAM window with byte writes, the
// history of the commands sent to a module, the jobs processor, and four
// categories of the IP streaming modules (settings, status, PTP and the
// monitoring values the server publishes for the module). The microcode
// chooses the module; keys ask it for the next or previous one.
#include "UCodeDebugScreen.h"

#include <cstdint>
#include <string>

class CUCodeDebugScreenCodVModule : public CUCodeDebugScreen {
public:
    static constexpr unsigned Categories = 10;
    static constexpr unsigned Bookmarks = 55;
    static constexpr unsigned WindowSize = 256;
    static constexpr unsigned HistoryElements = 64;
    // Statistics: five arrays of 32 channels, four channels per module.
    static constexpr unsigned StatChannels = 32, MaxModules = 8, MaxChannelsPerModule = 4;

    struct Bookmark {
        const char* Name;
        std::uint32_t Offset;
        std::uint32_t Length;
    };
    static const Bookmark S_pGlobalMonitoringBookmarks_X[Bookmarks];

    CUCodeDebugScreenCodVModule();
    ~CUCodeDebugScreenCodVModule() override;
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    // The module type of the last characteristics answer, for every instance.
    static std::uint32_t S_LastModuleType() { return S_ModuleType; }
    static void S_ResetModuleType() { S_ModuleType = 0; }

    unsigned Category() const { return m_Category; }
    bool Editing() const { return m_Editing; }
    std::uint32_t EditCursor() const { return m_EditCursor; }
    unsigned EditValue() const { return m_EditValue; }
    unsigned BookmarkCursor() const { return m_BookmarkCursor; }
    int SelectedBookmark() const { return m_SelectedBookmark; }
    unsigned HistoryElement() const { return m_HistoryElement; }
    unsigned FirstModule() const { return m_FirstModule; }
    bool RowsRemain() const { return m_RowsRemain; }
    bool TakingAnswers() const { return m_Taking; }
    std::uint32_t WindowAddress() const { return m_WindowAddress; }
    std::uint32_t WindowLength() const { return m_WindowLength; }
    // Views of the IP streaming categories: section and sub-view.
    unsigned SettingsSection() const { return m_SettingsSection; }
    unsigned SettingsSubView() const { return m_SettingsSub[m_SettingsSection]; }
    unsigned StatusView() const { return m_StatusView; }
    unsigned MonitoringSection() const { return m_MonitoringSection; }
    unsigned MonitoringSubView() const { return m_MonitoringSub[m_MonitoringSection]; }

    // The texts of the IP streaming pages; blanks of the table's width for
    // a value outside it.
    static const char* getFiltersText(std::uint8_t value);
    static const char* getOutputInterfacesText(std::uint8_t value);
    static const char* getInfosTypeSelectionText(std::uint8_t value);
    static const char* getFECTypesText(std::uint8_t value);
    static const char* getPacketTimeText(std::uint8_t value);
    static const char* getTimestampSourceText(std::uint8_t value);
    static const char* getPTPModeText(std::uint8_t value);
    static const char* getPTPProfileText(std::uint8_t value);

private:
    // Answers 0 to 15, as the microcode sent them (1,240 bytes each).
    struct Answer {
        bool Held = false;
        std::uint8_t Bytes[UCODE_DEBUG_BUFFER_IN_SIZE] = {};
        CDebugBlockReader Reader() const { return CDebugBlockReader(Bytes, sizeof Bytes); }
    };

    void TakeAnswer();
    void WantedSubPage();
    void DrawLabels();
    void DrawCategory();
    void DrawModuleNumber(unsigned row, unsigned column);
    // Categories 0 to 5.
    void LabelsGlobalMonitoring();
    void DrawGlobalMonitoring();
    void DrawStatistics();
    void LabelsCharacteristics();
    void DrawCharacteristics();
    void LabelsDpram();
    void DrawDpram();
    void DrawHistory();
    void KeyEditing(unsigned key);
    std::uint32_t KeyBasic(unsigned key);
    // Categories 6 to 9.
    void LabelsSettings();
    void DrawSettings();
    void DrawInputRow(unsigned row, const CDebugBlockReader& in, unsigned path, bool audio, unsigned number, bool primary,
                      bool enabled, bool showFilter, bool secondaryPresent, std::uint8_t state, std::uint8_t filter,
                      std::uint8_t igmp, std::uint8_t mi, std::uint8_t mc);
    void LabelsStatus();
    void DrawStatus();
    void LabelsPtp();
    void DrawPtp();
    void LabelsMonitoring();
    void DrawMonitoring();
    std::uint32_t KeyIp(unsigned key);
    void MonitoringKey(bool burst);

    static std::uint32_t S_ModuleType;

    Answer m_Answers[16];
    std::uint32_t m_Module = 0;
    std::uint32_t m_HeldKind = 0xFFFFFFFFu;
    // Dual-port RAM window (taken from answer 3).
    std::uint32_t m_WindowAddress = 0;
    std::uint32_t m_WindowLength = WindowSize;
    std::uint8_t m_Window[WindowSize] = {};
    // Commands history (answer 4).
    struct HistoryRecord {
        std::uint32_t Module = 0, TimeRef = 0;
        std::uint8_t Args[32] = {};
    };
    HistoryRecord m_History[HistoryElements];
    bool m_HistoryEnabled = false;

    unsigned m_Category = 0;
    bool m_Redraw = true;
    bool m_Taking = true;
    unsigned m_BookmarkCursor = 0;
    int m_SelectedBookmark = -1;
    bool m_Editing = false;
    std::uint32_t m_EditCursor = 0;
    unsigned m_EditValue = 0;
    unsigned m_HistoryElement = 0;
    unsigned m_FirstModule = 0;
    bool m_RowsRemain = false;
    unsigned m_SettingsSection = 0;
    unsigned m_SettingsSub[7] = {};
    unsigned m_StatusView = 0;
    unsigned m_MonitoringSection = 0;
    unsigned m_MonitoringSub[7] = {};
};
