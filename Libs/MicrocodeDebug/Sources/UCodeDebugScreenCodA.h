#pragma once
// The audio codec board (screen id 6, "HAL - CodA", data id 6): its
// characteristics, gains, switcher matrices, buffer regulation, meters, a
// dual-port RAM window and its AES receivers. The microcode sends one slice
// of one table per answer; the screen keeps the latest value of every entry
// and can send new gains, matrix entries and dual-port RAM bytes.
#include "UCodeDebugScreen.h"

#include <cstdint>

class CUCodeDebugScreenCodA : public CUCodeDebugScreen {
public:
    static constexpr unsigned InputGains = 344, InputMatrix = 192, Buffers = 192, OutputMatrix = 348,
                              OutputGains = 348, Meters = 552, AesChips = 8, WindowSize = 256;

    struct MatrixEntry {
        std::uint32_t Value = 0, Type = 0;
    };
    struct Buffer {
        std::uint32_t Level = 0, Elastic = 0, State = 0, Correction = 0, CorrectionCount = 0, ResetCount = 0;
    };
    struct Aes {
        std::uint32_t Words[14] = {};
    };

    CUCodeDebugScreenCodA();
    ~CUCodeDebugScreenCodA() override;
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    unsigned PageNumber() const { return m_Page; }
    unsigned First() const { return m_First; }
    int Cursor() const { return m_Cursor; }
    void SetCursor(int cursor) { m_Cursor = cursor; }
    bool Editing() const { return m_Editing; }
    const char* Input() const { return m_Input; }
    std::uint32_t InputGain(unsigned i) const { return i < InputGains ? m_InputGains[i] : 0; }
    std::uint32_t WindowLength() const { return m_WindowLength; }

private:
    void TakeAnswer();
    void DrawLabels();
    void DrawPage();
    void DrawCharacteristics();
    void DrawColumns();
    void DrawBuffers();
    void DrawWindow();
    void DrawAes();
    void DrawEditMarks();
    void SetPage(unsigned page);
    void ToggleEdit();
    void Commit();
    void MoveCursor(unsigned key);
    unsigned WindowFirst() const { return m_PerPage != 0 ? m_PerPage * (m_First / m_PerPage) : 0; }
    std::uint32_t InputTotal() const;
    std::uint32_t OutputTotal() const;
    std::uint32_t Char(unsigned word) const { return word >= 1 && word <= 21 ? m_Chars[word] : 0; }

    std::uint32_t m_Chars[22] = {};
    std::uint32_t m_InputGains[InputGains] = {};
    MatrixEntry m_InputMatrix[InputMatrix];
    Buffer m_Buffers[Buffers];
    MatrixEntry m_OutputMatrix[OutputMatrix];
    std::uint32_t m_OutputGains[OutputGains] = {};
    std::uint32_t m_Meters[Meters] = {};
    std::uint32_t m_WindowAddress = 0, m_WindowLength = 0;
    std::uint8_t m_Window[WindowSize] = {};
    Aes m_Aes[AesChips];

    unsigned m_Page = 0;
    unsigned m_First = 0;
    unsigned m_Count = 0;
    unsigned m_PerPage = 0;
    bool m_Editing = false;
    int m_Cursor = -1;
    char m_Input[4] = "000";
    bool m_Redraw = true;
};
