#pragma once
// One channel of a video codec module (screen id 5, "HAL - CodV Channels",
// data id 5): the microcode's cached copy of three areas of the channel's
// dual-port RAM (plain, pull-down and pull-up pages), page by page, with
// byte writes to the pull-down and pull-up pages.
#include "UCodeDebugScreen.h"

#include <cstdint>

class CUCodeDebugScreenCodVChannel : public CUCodeDebugScreen {
public:
    static constexpr unsigned Areas = 3, Pages = 64, PageSize = 32;

    struct Page {
        bool Received = false;
        std::uint8_t Bytes[PageSize] = {};
    };

    CUCodeDebugScreenCodVChannel();
    ~CUCodeDebugScreenCodVChannel() override;
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    void CursorLeft();
    void CursorRight();
    void CursorUp();
    void CursorDown();

    unsigned Area() const { return m_Area; }
    bool Editing() const { return m_Editing; }
    unsigned Cursor() const { return m_Cursor; }
    unsigned Value() const { return m_Value; }
    bool TakingAnswers() const { return m_Taking; }
    void SetCursor(unsigned cursor) { m_Cursor = cursor < Pages * PageSize ? cursor : 0; }
    const Page& PageOf(unsigned area, unsigned index) const { return m_Pages[area][index]; }

private:
    void TakeAnswer();
    void DrawLabels();
    void DrawArea();
    void LeaveEditMode();

    Page m_Pages[Areas][Pages];
    std::uint32_t m_Channel = 0, m_CacheValid = 0, m_Filtering = 0;
    char m_Filter[16] = {};
    unsigned m_FirstPage = 0;
    unsigned m_Area = 0;
    bool m_Taking = true;
    bool m_Editing = false;
    unsigned m_Cursor = 0;
    unsigned m_Value = 0;
    bool m_Redraw = true;
};
