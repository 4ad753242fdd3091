#pragma once
// The gigabit co-processor board's debug pages (240-255): one object keeps the
// navigation state of every page, draws the page asked for from the debug
// block the microcode answered and the board's area of the shared RAM, and
// interprets the page keys. The microcode debug screen of the gigabit pages
// is its only caller.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The board's area of the shared RAM (its first 1,208 bytes, at 0x3CE4).
// Multi-byte fields are big-endian; the pages read it byte-wise.
struct BRZXGBECOMRAM {
    std::uint8_t GbeCon;              // 0
    std::uint8_t UnresolvedCon;       // 1
    std::uint8_t ThirdCon;            // 2
    std::uint8_t ZgnStatus;           // 3
    std::uint8_t UcStatus;            // 4
    std::uint8_t Reserved5[3];
    std::uint8_t UcAlive[4];          // 8
    std::uint8_t ZgnAlive[4];         // 12
    std::uint8_t ToBoardFlag;         // 16
    std::uint8_t ToBoardCmd;          // 17
    std::uint8_t ToBoardStatus;       // 18
    std::uint8_t Reserved19;
    std::uint8_t ToBoardPayload[256]; // 20
    std::uint8_t Reserved276[288];
    std::uint8_t ToHostFlag;          // 564
    std::uint8_t ToHostCmd;           // 565
    std::uint8_t ToHostStatus;        // 566
    std::uint8_t Reserved567;
    std::uint8_t ToHostPayload[64];   // 568; the payload goes on with the crash report
    std::uint8_t CrashCode[4];        // 632
    std::uint8_t CrashCount[4];       // 636
    char CrashMessage[80];            // 640
    std::uint8_t WarningCount[4];     // 720
    char Warning[100];                // 724
    std::uint8_t UcDebug[8][2];       // 824
    std::uint8_t PpcDebug[10][2];     // 840
    std::uint8_t Reserved860[312];
    std::uint8_t UcStatusWords[2][4]; // 1172
    std::uint8_t ZgnStatusWords[2][4];// 1180
    std::uint8_t Reserved1188[20];
};

// Statistics of one Pwe command (big-endian in the block).
struct PWECMDSTAT {
    std::uint32_t Time;
    std::uint32_t Argument;
    std::uint16_t Sent;
    std::uint16_t SendErrors;
    std::uint16_t Received;
    std::uint16_t ReceiveErrors;
    std::uint16_t Done;
    std::uint16_t DoneErrors;
    std::uint32_t Maximum;
    std::uint8_t Status;
    std::uint8_t Reserved[3];
};

// One Pwe transaction.
struct PWECMDTRANSACTION {
    std::uint32_t Time;
    std::uint32_t Argument;
    std::uint8_t Code;
    std::uint8_t Status;
    std::uint8_t Reserved[2];
};

// The transactions that came since the last answer (at most 31).
struct PWECMDHISTORY {
    std::uint32_t Count;
    PWECMDTRANSACTION Transaction[31];
};

// Minimum, mean, maximum and count; empty when the count is 0.
struct PPC_STATS {
    std::uint64_t Minimum;
    std::uint64_t Mean;
    std::uint64_t Maximum;
    std::uint64_t Count;
};
#pragma pack(pop)

static_assert(sizeof(BRZXGBECOMRAM) == 1208);
static_assert(offsetof(BRZXGBECOMRAM, ToBoardPayload) == 20);
static_assert(offsetof(BRZXGBECOMRAM, ToHostFlag) == 564);
static_assert(offsetof(BRZXGBECOMRAM, ToHostPayload) == 568);
static_assert(offsetof(BRZXGBECOMRAM, CrashCode) == 632);
static_assert(offsetof(BRZXGBECOMRAM, CrashMessage) == 640);
static_assert(offsetof(BRZXGBECOMRAM, WarningCount) == 720);
static_assert(offsetof(BRZXGBECOMRAM, Warning) == 724);
static_assert(offsetof(BRZXGBECOMRAM, UcDebug) == 824);
static_assert(offsetof(BRZXGBECOMRAM, PpcDebug) == 840);
static_assert(offsetof(BRZXGBECOMRAM, UcStatusWords) == 1172);
static_assert(offsetof(BRZXGBECOMRAM, ZgnStatusWords) == 1180);
static_assert(sizeof(PWECMDSTAT) == 28);
static_assert(sizeof(PWECMDTRANSACTION) == 12);
static_assert(sizeof(PWECMDHISTORY) == 4 + 31 * 12);
static_assert(sizeof(PPC_STATS) == 32);

class CDebugBlockReader;

class BrzPgGbe {
public:
    static constexpr unsigned FirstPage = 240;
    static constexpr unsigned PageCount = 16;
    static constexpr unsigned IdCount = 26;
    static constexpr unsigned IndexCount = 16;
    static constexpr unsigned BlockSize = 1240;
    static constexpr unsigned AreaSize = sizeof(BRZXGBECOMRAM);
    static constexpr unsigned StoreEntries = 32;
    static constexpr unsigned StoreWords = 96;
    // Request bits.
    static constexpr std::uint8_t RequestReset = 0x80;
    static constexpr std::uint8_t RequestSizeError = 0x40;
    static constexpr std::uint8_t RequestModeMask = 0x03;
    // Console key codes.
    static constexpr unsigned KeyHome = 273, KeyPageUp = 274, KeyPageDown = 276;
    // The reboot's wait for the board's acknowledgement.
    static constexpr unsigned RebootTimeoutMs = 2000;

    static const std::uint8_t S_pNbSubPage_U8[PageCount];
    static const char* const S_pLongPweCmd_c[18];
    static const char* const S_pShortPweCmd_c[18];
    static const char* const S_pArpState_c[4];
    static const char* const S_pTpUser_c[5];
    static const char* const S_pFtpClientState_c[39];

    BrzPgGbe();
    ~BrzPgGbe();
    BrzPgGbe(const BrzPgGbe&) = delete;
    BrzPgGbe& operator=(const BrzPgGbe&) = delete;

    // Draws page `page` from the answered block (1,240 bytes, read only) and
    // the board's area; a nonzero `redraw` asks for a full redraw. Returns 1,
    // or 0 for an empty page (251, 254, 255).
    int ShowDbgPg(unsigned page, void* data, BRZXGBECOMRAM* area, int redraw);
    // Applies a console key to a page; 0 for a page outside 240-255, else 1.
    int Key(unsigned page, unsigned key);

    // Display helpers. They convert the record they are given in place.
    int DisplayPweCmdStat(int channel, int labels, PWECMDSTAT* stats, unsigned* x, unsigned* y);
    int DisplayPweCmdHistory(int channel, int labels, PWECMDHISTORY* history, PWECMDTRANSACTION* store, unsigned* x,
                             unsigned* y);
    void CleanStat(PPC_STATS* stats);
    const char* BuildIpPortAddress(unsigned char* ip, unsigned short port, unsigned size, char* buf);

    // What the microcode debug screen sends with its next request.
    std::uint32_t mId_U32 = 0;
    std::uint8_t mpSubPage_U8[PageCount] = {};
    std::uint32_t mFreeze_U32 = 0;
    std::uint8_t mRequest_U8 = 0;
    std::uint8_t mIndex_U8 = 0;
    PWECMDTRANSACTION* mpTransaction_X[4] = {};

private:
    void Footer(unsigned page, unsigned sub);
    void Labels(unsigned page, unsigned sub);
    void Values(unsigned page, unsigned sub, const CDebugBlockReader& in, const std::uint8_t* area);
    // The history of a Pwe channel: merged into store `store` once per
    // distinct record.
    void History(int channel, int labels, const CDebugBlockReader& in, unsigned store, unsigned x, unsigned y);
    void Stats(int channel, int labels, const CDebugBlockReader& in, unsigned x, unsigned y);
    void ClearSessionStores();
    int HistoryValues(int channel, PWECMDHISTORY* history, PWECMDTRANSACTION* store, unsigned* x, unsigned* y,
                      bool merge);
    // Page 250's R: reboots the board, or has the downloader reload it.
    void RebootOrReload();

    void Labels240(unsigned sub);
    void Values240(unsigned sub, const CDebugBlockReader& in);
    void Labels241(unsigned sub);
    void Values241(unsigned sub, const std::uint8_t* area);
    void Labels242(unsigned sub);
    void Values242(unsigned sub, const CDebugBlockReader& in);
    void Labels243(unsigned sub);
    void Values243(unsigned sub, const CDebugBlockReader& in);
    void Labels244(unsigned sub);
    void Values244(unsigned sub, const CDebugBlockReader& in);
    void Labels245(unsigned sub);
    void Values245(unsigned sub, const CDebugBlockReader& in);
    void Labels246(unsigned sub);
    void Values246(unsigned sub, const CDebugBlockReader& in);
    void Values246Clip(const CDebugBlockReader& in);
    void Labels247to249(unsigned page, unsigned sub);
    void Values247to249(unsigned page, unsigned sub, const CDebugBlockReader& in, const std::uint8_t* area);
    void Labels250();
    void Values250();
    void Labels252(unsigned sub);
    void Values252(unsigned sub, const CDebugBlockReader& in);
    void Labels253(unsigned sub);
    void Values253(unsigned sub, const CDebugBlockReader& in);

    // The raw bytes of the last history record each store merged.
    std::uint8_t mLastHistory_U8[4][sizeof(PWECMDHISTORY)] = {};
    bool mHasLastHistory[4] = {};
};

// Hexadecimal dump of `size` bytes (a multiple of 16), 16 a line, offsets from
// `base`, appended to `out` as long as a whole line fits in `capacity` bytes
// (terminator included). Returns `base` + `size`, or `base` when nothing was
// asked for or the arguments are unusable.
unsigned DumpBuffer16(unsigned size, const void* data, unsigned base, char* out, unsigned capacity);
