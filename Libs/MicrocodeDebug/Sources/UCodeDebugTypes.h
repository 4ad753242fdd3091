#pragma once
// Ids, records and the bounded block reader shared by the microcode debug
// browser and its screens.
#include <UcodeApiSharedRamRecords.h>

#include <cstddef>
#include <cstdint>

class cBrzDisk;
class BrzPgGbe;
struct SDTI_INFOS;

// The block of debug data the PC asks the microcode for (-2: none needed).
using UCODE_DEBUG_DATA_ID = std::int32_t;
// The screen object that draws a block; -1 is none.
using UCODE_DEBUG_SCREEN_ID = std::int32_t;

constexpr UCODE_DEBUG_DATA_ID UCODE_DEBUG_DATA_NONE = -2;
constexpr UCODE_DEBUG_DATA_ID UCODE_DEBUG_DATA_UNANSWERED = -1;
constexpr UCODE_DEBUG_SCREEN_ID UCODE_DEBUG_SCREEN_NONE = -1;
constexpr int UCODE_DEBUG_SCREEN_COUNT = 54;

// The data block of the mailbox (words 2-311) and the input block (312-319).
constexpr unsigned UCODE_DEBUG_BUFFER_IN_SIZE = 1240;
constexpr unsigned UCODE_DEBUG_BUFFER_OUT_WORDS = 8;
constexpr unsigned UCODE_DEBUG_BUFFER_OUT_SIZE = UCODE_DEBUG_BUFFER_OUT_WORDS * 4;

// Byte offsets of the debug mailbox's fields (1,280 bytes at 0x78F8).
constexpr std::size_t UCODE_DEBUG_REQUEST_OFFSET = offsetof(UCODE_DEBUG_INFOS, f0) + offsetof(UCODE_DEBUG_INFOS_CONTROL, f0);
constexpr std::size_t UCODE_DEBUG_ANSWER_OFFSET =
    offsetof(UCODE_DEBUG_INFOS, f0) + offsetof(UCODE_DEBUG_INFOS_CONTROL, debugDataId);
constexpr std::size_t UCODE_DEBUG_DATA_OFFSET = offsetof(UCODE_DEBUG_INFOS, f8) + offsetof(UCODE_DEBUG_INFOS_DATAS, f0);
constexpr std::size_t UCODE_DEBUG_INPUT_OFFSET = offsetof(UCODE_DEBUG_INFOS, f8) + offsetof(UCODE_DEBUG_INFOS_DATAS, f1240);
static_assert(UCODE_DEBUG_REQUEST_OFFSET == 0 && UCODE_DEBUG_ANSWER_OFFSET == 4);
static_assert(UCODE_DEBUG_DATA_OFFSET == 8 && UCODE_DEBUG_INPUT_OFFSET == 1248);
static_assert(sizeof(UCODE_DEBUG_INFOS_DATAS::f0) == UCODE_DEBUG_BUFFER_IN_SIZE);
static_assert(sizeof(UCODE_DEBUG_INFOS_DATAS::f1240) == UCODE_DEBUG_BUFFER_OUT_SIZE);

#pragma pack(push, 1)
// The OS and real-time infos of the microcode (1,280 bytes at 0x6AE4 of the
// shared RAM). Big-endian words; read byte-wise through a local copy.
struct OS_RT_DEBUG_INFOS {
    std::uint8_t Reason[256];     // exception reason, zero-ended; empty: none
    std::uint32_t Kind;           // 0 the microcode's own OS, 1 Linux
    std::uint32_t Vector;
    std::uint32_t Format;
    std::uint32_t FaultStatus;
    std::uint32_t Reserved;
    std::uint32_t NextPc;
    std::uint32_t StackAddress;   // address of the first byte of Stack
    std::uint8_t Stack[996];
};
#pragma pack(pop)
static_assert(sizeof(OS_RT_DEBUG_INFOS) == 1280);
static_assert(offsetof(OS_RT_DEBUG_INFOS, Kind) == 256);
static_assert(offsetof(OS_RT_DEBUG_INFOS, Vector) == 260);
static_assert(offsetof(OS_RT_DEBUG_INFOS, Stack) == 284);

// What the hub hands the browser, in this order. The record stays inside the
// process, so its words are pointer-wide.
struct UCODE_DEBUG_BROWSER_INIT_PARAMS {
    std::uintptr_t RateFlag = 0;               // 1 at 59.94 Hz, else 0
    UCODE_DEBUG_INFOS* pMailbox = nullptr;     // shared RAM + 0x78F8
    cBrzDisk* pDisk = nullptr;                 // the hub's storage module
    BrzPgGbe* pGbeRenderer = nullptr;          // the gigabit page renderer
    OS_RT_DEBUG_INFOS* pOsInfos = nullptr;     // shared RAM + 0x6AE4
    void* pGbeArea = nullptr;                  // shared RAM + 0x3CE4
    SDTI_INFOS* pSdtiInfos = nullptr;          // shared RAM + 0x1290
    void* pSdtiQueues = nullptr;               // shared RAM + 0x4CE4
};
static_assert(sizeof(UCODE_DEBUG_BROWSER_INIT_PARAMS) == 8 * sizeof(void*));

// One row of the browser's table.
struct UCODE_DEBUG_BROWSER_ITEM {
    std::uint32_t Type;
    std::uint32_t Category;
    std::uint32_t Number;
    const char* Title;
    UCODE_DEBUG_DATA_ID DataId;
    UCODE_DEBUG_SCREEN_ID ScreenId;
};

// Reads big-endian values and texts of a block without ever leaving it: a
// value that would pass the end reads as 0, a text stops at its width, at a
// zero byte or at the end.
class CDebugBlockReader {
public:
    CDebugBlockReader(const std::uint8_t* block, unsigned size) : m_pBlock(block), m_Size(block ? size : 0) {}

    std::uint8_t U8(unsigned offset) const;
    std::uint16_t U16(unsigned offset) const;
    std::uint32_t U32(unsigned offset) const;
    std::int32_t S32(unsigned offset) const { return static_cast<std::int32_t>(U32(offset)); }
    std::uint64_t U64(unsigned offset) const;
    // The 32-bit word `index` (offset 4 x index).
    std::uint32_t Word(unsigned index) const { return index < 0x40000000u ? U32(index * 4) : 0; }
    // Copies at most `width` bytes (and size - 1) and ends them with a zero.
    void Text(unsigned offset, unsigned width, char* out, unsigned size) const;
    unsigned Size() const { return m_Size; }

private:
    const std::uint8_t* m_pBlock;
    unsigned m_Size;
};

// Writes a big-endian 32-bit value at a byte offset of a buffer of `size` bytes.
void DebugPutBe32(std::uint8_t* buffer, unsigned size, unsigned offset, std::uint32_t value);
void DebugPutBe16(std::uint8_t* buffer, unsigned size, unsigned offset, std::uint16_t value);
