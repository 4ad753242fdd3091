#pragma once
// The microcode's text console (screen id 11): its output collected from the
// console area of the shared RAM into a 64 KB history shown as scrolling
// text, and a 64-character input line sent to the microcode.
#include "UCodeDebugScreen.h"

#include <cstdint>
#include <string>
#include <vector>

class CScreen;

class CUCodeDebugScreenConsole : public CUCodeDebugScreen {
public:
    static constexpr unsigned HistorySize = 65536;
    static constexpr unsigned HistoryMax = 65535;
    static constexpr unsigned InputRingSize = 65;
    static constexpr unsigned OutputRingSize = 949;
    static constexpr unsigned LineSize = 64;
    static constexpr unsigned SentLines = 10;

    // The console area is found through the shared RAM driver unless given.
    explicit CUCodeDebugScreenConsole(volatile std::uint8_t* area = nullptr);
    ~CUCodeDebugScreenConsole() override;

    static CUCodeDebugScreenConsole* S_GetInstance() { return S_mpInstance_O; }

    bool FetchData();
    bool PostToUCode(const char* text, unsigned length);
    // History positions (0 = the oldest byte held) `lines` lines away.
    unsigned Rewind(unsigned position, unsigned lines);
    unsigned Forward(unsigned position, unsigned lines);

    void V_PeriodicTask() override { FetchData(); }
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    // The history text, oldest first; Take also empties it.
    std::string History();
    std::string TakeHistory();
    unsigned HistoryLength();
    bool InputMode() const { return m_InputMode; }
    bool Following() const { return m_Follow; }
    unsigned TopPosition() const { return m_Top; }
    std::string InputLine() const { return std::string(m_Input, LineSize); }
    unsigned Cursor() const { return m_Cursor; }
    unsigned SentCount() const { return m_SentCount; }

private:
    std::uint8_t ReadByte(unsigned offset) const;
    void WriteByte(unsigned offset, std::uint8_t value);
    std::uint16_t ReadIndex(unsigned offset) const;
    void WriteIndex(unsigned offset, std::uint16_t value);
    void Append(const std::uint8_t* bytes, unsigned count);
    std::uint8_t At(unsigned position) const { return m_History[(m_Start + position) % HistorySize]; }
    std::vector<unsigned> LineStarts() const;
    unsigned LastScreenful(unsigned rows);
    void DrawBoxBorder(unsigned row, unsigned from, unsigned to);
    void Send();
    void BlankLine();

    static CUCodeDebugScreenConsole* S_mpInstance_O;

    volatile std::uint8_t* m_pArea;
    CScreen* m_pScreen;
    CCriticalSection* m_pLock;
    std::vector<std::uint8_t> m_History;
    unsigned m_Start = 0;
    unsigned m_Length = 0;
    std::uint16_t m_LastRead = 0;
    std::uint16_t m_LastWrite = 0;
    unsigned m_Top = 0;
    bool m_Follow = true;
    bool m_InputMode = false;
    char m_Input[LineSize];
    unsigned m_Cursor = 0;
    char m_Sent[SentLines + 1][LineSize];
    unsigned m_SentCount = 0;
    unsigned m_SentIndex = 0;
};
