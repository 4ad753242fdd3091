// The legacy output stack: CIO, the output boards and their cell caches.
#include "IoOut.h"

#include <SysLogServer.h>

#include <algorithm>

namespace {
constexpr unsigned LogChannel = 185;

// Builds the byte-to-cell-code table in layers, so the order matters: all zero, then ASCII mapped
// to itself, then holes cleared, then the high bytes. A byte that no step sets keeps code 0.
std::array<std::uint8_t, 256> MakeConvCar()
{
    std::array<std::uint8_t, 256> t{};
    for (unsigned b = 0; b < 0x80; ++b)
        t[b] = static_cast<std::uint8_t>(b);
    for (unsigned b = 0x11; b <= 0x1A; ++b) // meter codes are set by the first output board
        t[b] = 0;
    for (unsigned b = 0x1C; b <= 0x1F; ++b)
        t[b] = 0;
    // Later entries reuse some of these codes as targets, e.g. 0xDC gives 0x7F and 0xE8 gives
    // 0x5E, so the ASCII bytes of the same value must not reach them.
    for (unsigned b : {0x40u, 0x5Eu, 0x60u, 0x7Fu})
        t[b] = 0;
    const std::pair<std::uint8_t, std::uint8_t> high[] = {
        {0xAE, 0x15}, {0xAF, 0x16}, {0xB0, 0x1E}, {0xB1, 0x1E}, {0xB2, 0x1E}, {0xBB, 0x11}, {0xBC, 0x13},
        {0xBF, 0x11}, {0xC0, 0x12}, {0xC3, 0x14}, {0xC8, 0x12}, {0xC9, 0x10}, {0xCC, 0x14}, {0xD9, 0x13},
        {0xDA, 0x10}, {0xDB, 0x1E}, {0xDC, 0x7F}, {0xDF, 0x7F}, {0xFE, 0x7F}, {0xE8, 0x5E}, {0xE9, 0x60},
        {0xEA, 0x1C}, {0xEB, 0x17}, {0xED, 0x18}, {0xEE, 0x19}, {0xEF, 0x1D}, {0xF5, 0x2A}, {0xF7, 0x1A},
        {0xFC, 0x1B},
    };
    for (auto [byte, code] : high)
        t[byte] = code;
    return t;
}
} // namespace

int CIODorvHdMd(int hdMode)
{
    switch (hdMode) {
    case 0:
        return 1;
    case 1:
        return 2;
    default:
        return 0;
    }
}

// ------------------------------------------------------- CIODorvOsdCch

CIODorvOsdCch::CIODorvOsdCch(std::uint16_t rows, std::uint16_t columns)
    : m_NbCells_U16(static_cast<std::uint16_t>(std::max(1, rows * columns))),
      m_pSent_U16(new std::uint16_t[m_NbCells_U16]),
      m_pCells_U16(new std::uint16_t[m_NbCells_U16])
{
    // 0xFFFF stands for "not sent yet" while the cells start at 0, so the first Send puts out the
    // whole cache, 288 cells for a 12 x 24 board.
    std::fill(m_pSent_U16, m_pSent_U16 + m_NbCells_U16, 0xFFFF);
    std::fill(m_pCells_U16, m_pCells_U16 + m_NbCells_U16, 0);
}

CIODorvOsdCch::~CIODorvOsdCch()
{
    delete[] m_pSent_U16;
    delete[] m_pCells_U16;
}

// Only cells put after this call take the attribute. 7 is kept as 0x0700, so a following code 0x41
// is stored as 0x0741.
void CIODorvOsdCch::SetAttribute(std::uint8_t attribute)
{
    m_Attribute_U16 = static_cast<std::uint16_t>(attribute << 8);
}

void CIODorvOsdCch::SetPosition(std::uint16_t position)
{
    // Positions past the end wrap: with 288 cells, 290 becomes 2.
    m_Position_U16 = static_cast<std::uint16_t>(position % m_NbCells_U16);
}

// Changes the cache only; the display follows at the next Send. After the last cell the position
// returns to 0, so long text overwrites the start instead of running out of the array.
void CIODorvOsdCch::PutCell(std::uint8_t code)
{
    if (m_Position_U16 >= m_NbCells_U16)
        m_Position_U16 = 0;
    m_pCells_U16[m_Position_U16] = static_cast<std::uint16_t>(m_Attribute_U16 | code);
    // Set after the cell is stored, with release order, so a Send that takes the flag also sees
    // the cell.
    m_Changed_B.store(true, std::memory_order_release);
    if (++m_Position_U16 >= m_NbCells_U16)
        m_Position_U16 = 0;
}

void CIODorvOsdCch::SetCharacter(char c)
{
    PutCell(static_cast<std::uint8_t>(c));
}

// Bypasses the cache: the cell goes straight out wherever the display's own position stands, and
// neither the stored cells, the sent copy nor the cache position changes.
void CIODorvOsdCch::Write(std::uint16_t cell)
{
    SendAttribute(static_cast<std::uint8_t>(cell >> 8));
    SendCharacter(static_cast<char>(cell & 0xFF));
}

// Sends only the cells that differ from the sent copy. A position goes out just at the start of a
// run, relying on the display to advance after each character: with cells 5, 6, 7 and 10 changed,
// positions 5 and 10 are sent.
void CIODorvOsdCch::Send()
{
    // Nothing written since the last scan: nothing differs. The flag is
    // taken before the scan, so a cell written during it is seen next time.
    if (!m_Changed_B.exchange(false, std::memory_order_acq_rel))
        return;
    bool run = false;
    for (std::uint16_t i = 0; i < m_NbCells_U16; ++i) {
        // Read once, so that what is sent and what is recorded as sent are the same value; if the
        // cell is rewritten in between, it still differs at the next scan.
        const std::uint16_t cell = m_pCells_U16[i];
        if (cell == m_pSent_U16[i]) {
            run = false;
            continue;
        }
        if (!run)
            SendPosition(i);
        SendAttribute(static_cast<std::uint8_t>(cell >> 8));
        SendCharacter(static_cast<char>(cell & 0xFF));
        m_pSent_U16[i] = cell;
        run = true;
    }
}

// ---------------------------------------------------------- CIOOutDorv

std::array<std::uint8_t, 256> CIOOutDorv::ConvCar = MakeConvCar();

// The engine takes the standard and HD mode from the CIOBase statics as they stand now, so these
// must be set before a board is built. Later changes arrive through ChgStd and HdMode.
CIOOutDorv::CIOOutDorv(std::uint8_t board, std::int16_t, std::uint32_t variant, std::uint32_t outputCount)
    : CIOBase(),
      cDorvOsdExtended(board, S_Standard_U8, static_cast<std::uint32_t>(CIODorvHdMd(S_HdMd_U8)), variant,
                       outputCount),
      CIODorvOsdCch(12, 24),
      m_Board_U8(board)
{
    // An index out of range is only logged; construction carries on.
    if (board > 23)
        CSysLogServer::GetInstance().mTavrolixSource.LogMessage(LogChannel, 1, 0, 1, 1, "%s (%s - line %d)",
                                                                __FILE__, "CIOOutDorv", __LINE__);
    IoEAttrib(1);
    SetAttribute(7);
    OsdLoadBitmap();
    // The table is shared by all boards and each one writes the same values. This brings back 0x11
    // to 0x14, which MakeConvCar cleared; 0x15 to 0x1A stay 0.
    for (unsigned i = 1; i <= 20; ++i)
        ConvCar[i] = static_cast<std::uint8_t>(i);
}

CIOOutDorv::~CIOOutDorv() = default;

// This and the next two overrides are the path by which the cache's Send and Write reach the
// display engine.
void CIOOutDorv::SendAttribute(std::uint8_t attribute)
{
    SetAttrib(attribute);
}

void CIOOutDorv::SendPosition(std::uint16_t position)
{
    SetCur(position);
}

void CIOOutDorv::SendCharacter(char c)
{
    WriteCar(c, 1);
}

// Takes no argument: the new standard must already be in S_Standard_U8 when this is called.
void CIOOutDorv::ChgStd()
{
    cDorvOsd::ChgStd(S_Standard_U8);
}

// Reads S_HdMd_U8, which must be updated first, and converts it to the engine's numbering, e.g. 1
// (720p) becomes 2.
void CIOOutDorv::HdMode()
{
    ChgHdMd(CIODorvHdMd(S_HdMd_U8));
}

void CIOOutDorv::TgCarTxt(char c)
{
    // The cast keeps bytes from 0x80 up from becoming negative indices where char is signed: 0xE9
    // looks up entry 233 and gives 0x60. A byte without a mapping still takes up one cell, with
    // code 0.
    PutCell(ConvCar[static_cast<std::uint8_t>(c)]);
}

// The text must be non-null and zero-terminated. It starts at the current cache position and wraps
// at the end of the cache.
void CIOOutDorv::TgSetTxt(const char* text)
{
    for (; *text != '\0'; ++text)
        TgCarTxt(*text);
}

// Clears n cells from the current position using the current attribute, and leaves the position
// after them. Clearing exactly CellCount() cells brings it back to where it was.
void CIOOutDorv::TgClrTxt(std::uint16_t n)
{
    for (unsigned i = 0; i < n; ++i)
        PutCell(0);
}

// Bit 0 is the SD output, bit 1 the HD output. The engine is called only on a change: flags 3 with
// mask 1 off become 2, and a repeat of that call does nothing.
void CIOOutDorv::SetTgFlags(std::uint8_t mask, bool on)
{
    const std::uint8_t flags = m_TgFlags_U8.load(std::memory_order_relaxed);
    const std::uint8_t wanted = on ? static_cast<std::uint8_t>(flags | mask) : static_cast<std::uint8_t>(flags & ~mask);
    if (wanted == flags)
        return;
    m_TgFlags_U8.store(wanted, std::memory_order_relaxed);
    SetTgOnVld();
}

void CIOOutDorv::TgOn(std::int16_t on)
{
    const std::uint8_t flags = m_TgFlags_U8.load(std::memory_order_relaxed);
    const std::uint8_t wanted = on != 0 ? 3 : 0;
    // The whole byte is compared, so a pending refresh (0x80) counts as a difference: 0x83 with on
    // set is stored as 3 and the enables are applied here, which settles the request.
    if (flags == wanted)
        return;
    m_TgFlags_U8.store(wanted, std::memory_order_relaxed);
    SetTgOnVld();
}

void CIOOutDorv::TgSdOn(std::int16_t on)
{
    SetTgFlags(1, on != 0);
}

void CIOOutDorv::TgHdOn(std::int16_t on)
{
    SetTgFlags(2, on != 0);
}

// Applies the two flag bits to the engine. Variant 1 has to select one output at a time before
// enabling it; the others take both states in one call, HD first.
void CIOOutDorv::SetTgOnVld()
{
    const std::uint8_t flags = m_TgFlags_U8.load(std::memory_order_relaxed);
    const int sd = flags & 1;
    const int hd = (flags >> 1) & 1;
    if (Variant() == 1) {
        TargetOsd(1, 0);
        EnableOsd(sd);
        TargetOsd(0, 1);
        EnableOsd(hd);
        // Puts the selection back to both outputs, so later calls do not go to the HD one alone.
        TargetOsd(1, 1);
    } else {
        EnableOSDs(hd, sd);
    }
}

// k runs from 1 to 5, as it is used less one as an index. With deferred at 0 the engine is called
// at once, on the caller's thread; otherwise the colour waits for ProcessRTSendCmd. A deferred c0
// of 0 leaves the slot not pending.
void CIOOutDorv::IncrRGB(unsigned k, std::uint8_t c0, std::uint8_t c1, std::uint8_t c2, std::int16_t deferred)
{
    if (deferred == 0) {
        DefAttrib(static_cast<std::uint8_t>(k), 3, 2, c0, c1, c2);
        StoreAttrib();
        return;
    }
    // The first component marks the slot pending: it goes last.
    m_Colour1_U8[k - 1].store(c1, std::memory_order_relaxed);
    m_Colour2_U8[k - 1].store(c2, std::memory_order_relaxed);
    m_Colour0_U8[k - 1].store(c0, std::memory_order_release);
}

// The five numbered variants differ only in the slot they fix; their unnamed first argument is
// ignored.
void CIOOutDorv::IncrRGB1(std::uint8_t, std::uint8_t c0, std::uint8_t c1, std::uint8_t c2, std::int16_t d)
{
    IncrRGB(1, c0, c1, c2, d);
}
void CIOOutDorv::IncrRGB2(std::uint8_t, std::uint8_t c0, std::uint8_t c1, std::uint8_t c2, std::int16_t d)
{
    IncrRGB(2, c0, c1, c2, d);
}
void CIOOutDorv::IncrRGB3(std::uint8_t, std::uint8_t c0, std::uint8_t c1, std::uint8_t c2, std::int16_t d)
{
    IncrRGB(3, c0, c1, c2, d);
}
void CIOOutDorv::IncrRGB4(std::uint8_t, std::uint8_t c0, std::uint8_t c1, std::uint8_t c2, std::int16_t d)
{
    IncrRGB(4, c0, c1, c2, d);
}
void CIOOutDorv::IncrRGB5(std::uint8_t, std::uint8_t c0, std::uint8_t c1, std::uint8_t c2, std::int16_t d)
{
    IncrRGB(5, c0, c1, c2, d);
}

// The real-time step: applies a requested enable refresh, then the waiting colours. The value from
// SaveAdp is handed back at the end, so an early return in between would skip the restore.
void CIOOutDorv::ProcessRTSendCmd()
{
    const std::uint8_t address = SaveAdp();
    if (m_TgFlags_U8.load(std::memory_order_relaxed) & 0x80) {
        // Drops the request but keeps the SD and HD bits, e.g. 0x82 becomes 2. Clearing before
        // applying means a request made meanwhile is kept for the next step.
        m_TgFlags_U8.fetch_and(3, std::memory_order_relaxed);
        SetTgOnVld();
    }
    for (unsigned k = 1; k <= NbColourSlots; ++k) {
        // Acquire pairs with the release store in IncrRGB: once c0 is seen non-zero, the other two
        // components stored before it are visible too.
        const std::uint8_t c0 = m_Colour0_U8[k - 1].load(std::memory_order_acquire);
        if (c0 == 0)
            continue;
        DefAttrib(static_cast<std::uint8_t>(k), 3, 2, c0, m_Colour1_U8[k - 1].load(std::memory_order_relaxed),
                  m_Colour2_U8[k - 1].load(std::memory_order_relaxed));
        StoreAttrib();
        // A newer colour stored meanwhile stays pending for the next field.
        std::uint8_t expected = c0;
        m_Colour0_U8[k - 1].compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    }
    RestoreAdp(address);
}

// -------------------------------------------------------------- CIOOSD

std::uint16_t CIOOSD::S_NbInstance_U16 = 0;
// Shared by all CIOOSD objects: the first one fills it and the last one to go deletes the boards.
CIOOutDorv* CIOOSD::S_pTabDorvOSD_O[CIOOutDorv::NbBoards] = {};

// Instance 0 creates every board, so its variant and output count are the ones the boards get.
// Each object then points at the board with its own instance number, not the index passed in.
CIOOSD::CIOOSD(std::uint8_t, std::int16_t, std::int16_t, std::uint32_t variant, std::uint32_t outputCount)
    : m_Instance_U16(S_NbInstance_U16++), m_pOut_O(nullptr)
{
    if (m_Instance_U16 == 0)
        for (unsigned i = 0; i < CIOOutDorv::NbBoards; ++i)
            S_pTabDorvOSD_O[i] = new CIOOutDorv(static_cast<std::uint8_t>(i), 1, variant, outputCount);
    // With an output count above 24, or from the 25th instance on, Board() stays null.
    if (outputCount <= CIOOutDorv::NbBoards && m_Instance_U16 < CIOOutDorv::NbBoards)
        m_pOut_O = S_pTabDorvOSD_O[m_Instance_U16];
}

// m_pOut_O is only borrowed, so nothing is deleted until the instance count reaches 0.
CIOOSD::~CIOOSD()
{
    if (S_NbInstance_U16 > 0 && --S_NbInstance_U16 == 0)
        for (auto& board : S_pTabDorvOSD_O) {
            delete board;
            board = nullptr;
        }
}

// Reaches all boards whichever object exists; the null test makes it do nothing before the first
// is built and after the last is gone.
void CIOOSD::ChgStd()
{
    for (CIOOutDorv* board : S_pTabDorvOSD_O)
        if (board != nullptr)
            board->ChgStd();
}

void CIOOSD::HdMode()
{
    for (CIOOutDorv* board : S_pTabDorvOSD_O)
        if (board != nullptr)
            board->HdMode();
}

void CIOOSD::ProcessRTSendCmd()
{
    for (CIOOutDorv* board : S_pTabDorvOSD_O)
        if (board != nullptr)
            board->ProcessRTSendCmd();
}

void CIOOSD::BgTask()
{
    for (CIOOutDorv* board : S_pTabDorvOSD_O)
        if (board != nullptr)
            board->BgTask();
}

// ----------------------------------------------------------------- CIO

std::uint16_t CIO::S_NbInstance_U16 = 0;
// Also serves as the sign that the stack is built: the setting changes below do nothing while it
// is null.
CIOGlb* CIO::S_pGlb_O = nullptr;
CIOGlk* CIO::S_pGlk_O = nullptr;
CIOOSD* CIO::S_pTabOSD_O[CIOOutDorv::NbBoards] = {};

void CIO::BuildOutputs(std::uint8_t hdMode, std::uint32_t variant, std::uint32_t outputCount)
{
    for (unsigned i = 0; i < CIOOutDorv::NbBoards; ++i)
        S_pTabOSD_O[i] = new CIOOSD(static_cast<std::uint8_t>(i), hdMode, 0, variant, outputCount);
}

CIO::CIO(std::uint32_t standard, std::uint32_t codecVideoMode, std::uint32_t genlockInput, std::uint8_t ptpMaster,
         std::uint8_t hdMode, std::int16_t hdReference, std::uint32_t variant, std::uint32_t outputCount)
{
    // Only the first CIO builds the stack; later ones just raise the count, and their arguments
    // are ignored.
    if (S_NbInstance_U16++ != 0)
        return;
    S_pGlb_O = new CIOGlb(static_cast<std::uint8_t>(standard), hdMode, 0);
    S_pGlk_O = new CIOGlk(hdReference, codecVideoMode, genlockInput, ptpMaster);
    // Comes last because the boards read the shared video settings while they are constructed.
    BuildOutputs(hdMode, variant, outputCount);
}

// Differs from the other constructor in passing an encoding and in using fixed genlock arguments.
CIO::CIO(std::uint8_t standard, std::uint8_t hdMode, std::int16_t hdReference, std::int16_t encoding, std::int16_t,
         std::uint32_t variant, std::uint32_t outputCount)
{
    if (S_NbInstance_U16++ != 0)
        return;
    S_pGlb_O = new CIOGlb(standard, hdMode, static_cast<std::uint8_t>(encoding));
    S_pGlk_O = new CIOGlk(hdReference, 6, 6, 0);
    BuildOutputs(hdMode, variant, outputCount);
}

// The last CIO tears the stack down in the reverse order of its construction, clearing each
// pointer so that later calls see it as gone.
CIO::~CIO()
{
    if (S_NbInstance_U16 == 0 || --S_NbInstance_U16 != 0)
        return;
    for (auto& osd : S_pTabOSD_O) {
        delete osd;
        osd = nullptr;
    }
    delete S_pGlk_O;
    S_pGlk_O = nullptr;
    delete S_pGlb_O;
    S_pGlb_O = nullptr;
}

void CIO::ChgStd(std::uint8_t standard)
{
    IODRV_LOCKED_SEQUENCE(section); // a settings change is one section
    if (S_pGlb_O == nullptr)
        return;
    // The shared setting goes first, because the boards' ChgStd reads it instead of taking an
    // argument.
    CIOBase::ChgStd(standard);
    if (S_pGlk_O != nullptr)
        S_pGlk_O->ChgStd(standard);
    CIOOSD::ChgStd();
}

void CIO::ChgHdMode(std::uint8_t hdMode)
{
    IODRV_LOCKED_SEQUENCE(section); // a settings change is one section
    if (S_pGlb_O == nullptr)
        return;
    CIOBase::HdMode(hdMode);
    // The genlock gets no mode argument here, so the shared mode has to be changed before this
    // call, as it does for the boards after it.
    if (S_pGlk_O != nullptr)
        S_pGlk_O->SetStdReg();
    CIOOSD::HdMode();
}

// Like the three setters after it, this goes to the shared settings only; neither the genlock nor
// the boards are called from here.
void CIO::ChgMdEnc(std::uint8_t mode)
{
    IODRV_LOCKED_SEQUENCE(section); // a settings change is one section
    if (S_pGlb_O != nullptr)
        CIOBase::ChgMdEnc(mode);
}

void CIO::ChgTeleText(std::uint8_t on)
{
    IODRV_LOCKED_SEQUENCE(section); // a settings change is one section
    if (S_pGlb_O != nullptr)
        CIOBase::TeleText(on);
}

void CIO::ChgBlkShort(std::uint8_t on)
{
    IODRV_LOCKED_SEQUENCE(section); // a settings change is one section
    if (S_pGlb_O != nullptr)
        CIOBase::BlkShort(on);
}

void CIO::ChgSynchronisedInput(std::uint8_t on)
{
    IODRV_LOCKED_SEQUENCE(section); // a settings change is one section
    if (S_pGlb_O != nullptr)
        CIOBase::SynchronisedInput(on);
}

// The real-time half of the work: genlock blanking first, then the boards' pending commands. Entry
// 0 is filled first, so it is tested to tell whether the outputs exist.
void CIO::ItTask()
{
    if (S_pGlk_O != nullptr)
        S_pGlk_O->ProcessRTBlanking();
    if (S_pTabOSD_O[0] != nullptr)
        CIOOSD::ProcessRTSendCmd();
}

// The background half: sends the changed character cells of all boards.
void CIO::BgTask()
{
    if (S_pTabOSD_O[0] != nullptr)
        CIOOSD::BgTask();
}

// False also when no genlock object exists.
bool CIO::GenLockOk() const
{
    return S_pGlk_O != nullptr && S_pGlk_O->GenLockOk();
}
