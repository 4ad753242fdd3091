#pragma once
// The legacy output stack: the root CIO owns the genlock objects and 24
// output boards; each output board (CIOOutDorv) burns text, meters and a
// test pattern into its SD and HD outputs through its display engine, from
// a cache of character cells that the background loop sends differentially.
#include "IoGlk.h"

#include <DorvOsdExtended.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class CIOOutDorv;

// HD mode of the video settings (0 1080, 1 720p, else SD) to the engine's
// (1 1080, 2 720, 0 SD).
int CIODorvHdMd(int hdMode);

// A cache of character cells: attribute << 8 | character code.
class CIODorvOsdCch {
public:
    CIODorvOsdCch(std::uint16_t rows, std::uint16_t columns);
    virtual void SendAttribute(std::uint8_t attribute) = 0;
    virtual void SendPosition(std::uint16_t position) = 0;
    virtual void SendCharacter(char c) = 0;
    virtual ~CIODorvOsdCch();
    CIODorvOsdCch(const CIODorvOsdCch&) = delete;
    CIODorvOsdCch& operator=(const CIODorvOsdCch&) = delete;

    void SetAttribute(std::uint8_t attribute);
    void SetPosition(std::uint16_t position);
    void SetCharacter(char c);
    void Write(std::uint16_t cell);
    void Send();

    std::uint16_t CellCount() const { return m_NbCells_U16; }
    std::uint16_t Cell(std::uint16_t i) const { return m_pCells_U16[i % m_NbCells_U16]; }
    std::uint16_t Position() const { return m_Position_U16; }
    std::uint16_t CacheAttribute() const { return m_Attribute_U16; }

protected:
    void PutCell(std::uint8_t code); // at the position, with the attribute; advances

private:
    std::uint16_t m_NbCells_U16; // rows x columns
    std::uint16_t* m_pSent_U16;
    std::uint16_t* m_pCells_U16;
    std::uint16_t m_Position_U16 = 0;
    std::uint16_t m_Attribute_U16 = 0;
    // A cell was written since the last scan (at first every cell differs
    // from what was sent).
    std::atomic<bool> m_Changed_B{true};
};

class CIOOutDorv : public CIOBase, public cDorvOsdExtended, public CIODorvOsdCch {
public:
    static constexpr unsigned NbBoards = 24;
    static constexpr unsigned NbColourSlots = 5;

    CIOOutDorv(std::uint8_t board, std::int16_t ignored, std::uint32_t variant, std::uint32_t outputCount);
    ~CIOOutDorv() override;

    void SendAttribute(std::uint8_t attribute) override;
    void SendPosition(std::uint16_t position) override;
    void SendCharacter(char c) override;

    void ChgStd();
    void HdMode();
    void TgCarTxt(char c);
    void TgSetTxt(const char* text);
    void TgClrTxt(std::uint16_t n);
    void TgOn(std::int16_t on);
    void TgSdOn(std::int16_t on);
    void TgHdOn(std::int16_t on);
    void SetTgOnVld();
    void IncrRGB1(std::uint8_t, std::uint8_t c0, std::uint8_t c1, std::uint8_t c2, std::int16_t deferred);
    void IncrRGB2(std::uint8_t, std::uint8_t c0, std::uint8_t c1, std::uint8_t c2, std::int16_t deferred);
    void IncrRGB3(std::uint8_t, std::uint8_t c0, std::uint8_t c1, std::uint8_t c2, std::int16_t deferred);
    void IncrRGB4(std::uint8_t, std::uint8_t c0, std::uint8_t c1, std::uint8_t c2, std::int16_t deferred);
    void IncrRGB5(std::uint8_t, std::uint8_t c0, std::uint8_t c1, std::uint8_t c2, std::int16_t deferred);
    void ProcessRTSendCmd();
    void BgTask() { Send(); }

    std::uint8_t BoardIndex() const { return m_Board_U8; }
    std::uint8_t TgFlags() const { return m_TgFlags_U8.load(std::memory_order_relaxed); }
    // Asks the next real-time step to apply the output enables again.
    void RequestTgRefresh() { m_TgFlags_U8.fetch_or(0x80, std::memory_order_relaxed); }
    bool ColourPending(unsigned k) const { return m_Colour0_U8[k].load(std::memory_order_acquire) != 0; }

    static std::array<std::uint8_t, 256> ConvCar;

private:
    void IncrRGB(unsigned k, std::uint8_t c0, std::uint8_t c1, std::uint8_t c2, std::int16_t deferred);
    void SetTgFlags(std::uint8_t mask, bool on);

    std::uint8_t m_Board_U8;
    std::atomic<std::uint8_t> m_TgFlags_U8{3};
    // Slot k (1 ... 5) at index k - 1; pending while the first component is
    // non-zero. Written by any thread, taken by the real-time step.
    std::atomic<std::uint8_t> m_Colour0_U8[NbColourSlots] = {};
    std::atomic<std::uint8_t> m_Colour1_U8[NbColourSlots] = {};
    std::atomic<std::uint8_t> m_Colour2_U8[NbColourSlots] = {};
};

class CIOOSD : public CIODetect {
public:
    CIOOSD(std::uint8_t index, std::int16_t hdMode, std::int16_t third, std::uint32_t variant,
           std::uint32_t outputCount);
    ~CIOOSD() override;

    static void ChgStd();
    static void HdMode();
    static void ProcessRTSendCmd();
    static void BgTask();

    std::uint16_t Instance() const { return m_Instance_U16; }
    CIOOutDorv* Board() const { return m_pOut_O; }

    static std::uint16_t S_NbInstance_U16;
    static CIOOutDorv* S_pTabDorvOSD_O[CIOOutDorv::NbBoards];

private:
    std::uint16_t m_Instance_U16;
    CIOOutDorv* m_pOut_O;
};

class CIO {
public:
    CIO(std::uint32_t standard, std::uint32_t codecVideoMode, std::uint32_t genlockInput, std::uint8_t ptpMaster,
        std::uint8_t hdMode, std::int16_t hdReference, std::uint32_t variant, std::uint32_t outputCount);
    CIO(std::uint8_t standard, std::uint8_t hdMode, std::int16_t hdReference, std::int16_t encoding,
        std::int16_t ignored, std::uint32_t variant, std::uint32_t outputCount);
    virtual ~CIO();
    CIO(const CIO&) = delete;
    CIO& operator=(const CIO&) = delete;

    void ChgStd(std::uint8_t standard);
    void ChgHdMode(std::uint8_t hdMode);
    void ChgMdEnc(std::uint8_t mode);
    void ChgTeleText(std::uint8_t on);
    void ChgBlkShort(std::uint8_t on);
    void ChgSynchronisedInput(std::uint8_t on);
    void ItTask();
    void BgTask();
    bool GenLockOk() const;

    static std::uint16_t S_NbInstance_U16;
    static CIOGlb* S_pGlb_O;
    static CIOGlk* S_pGlk_O;
    static CIOOSD* S_pTabOSD_O[CIOOutDorv::NbBoards];

private:
    static void BuildOutputs(std::uint8_t hdMode, std::uint32_t variant, std::uint32_t outputCount);
};
