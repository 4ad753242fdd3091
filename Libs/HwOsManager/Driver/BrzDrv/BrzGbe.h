#pragma once
// The gigabit network board's channel through the GBE area of the shared
// RAM, relayed by the main board's microcode: one asynchronous command at a
// time (posted, then completed or timed out after a number of video fields),
// the board's RPC request frames and their answers, the database-operation
// states and the board's state and links. The downloader resets the board
// and sends its microcode, command line and FPGA image through the channel's
// PCI access to the board's own mailbox, one step per background pass.
#include "BrzBase.h"
#include "GbeDbOperationState.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

class CConfig;

#pragma pack(push, 1)
// The board's state as the channel hands it out.
struct BRZGBESTATE {
    std::uint8_t state[3];
    std::uint8_t flags;        // the area's flag bit 1
    std::uint8_t linkState[2];
    std::uint8_t linkFlag[2];
    std::uint32_t valueA;
    std::uint16_t valueB;
    std::uint32_t valueC;
    std::uint16_t valueD;
    std::uint16_t valueE;
    std::uint16_t valueF;
};
static_assert(sizeof(BRZGBESTATE) == 24);
#pragma pack(pop)

class CBrzGbe {
public:
    static constexpr std::size_t AreaOffset = 0x3CE4;
    static constexpr std::size_t FlagsAt = 16, CommandAt = 17, StatusAt = 18, DataAt = 20, RpcFlagsAt = 564,
                                 FrameAt = 568, DbStatesAt = 860, ValueAAt = 1188, ValueBAt = 1192, ValueCAt = 1194,
                                 ValueDAt = 1198, LinksAt = 1200, ValueEAt = 1204, ValueFAt = 1206;
    static constexpr std::uint32_t DataSize = 544;
    static constexpr std::uint32_t FrameSize = DbStatesAt - FrameAt; // 292
    static constexpr unsigned DbStates = 26;
    static constexpr std::uint32_t NoCommandYet = 0x699655AA;
    static constexpr int BadArgument = 3712, TimedOut = 3713, Busy = 3714;
    static constexpr unsigned Channel = 218, SecondChannel = 205;

    CBrzGbe();
    ~CBrzGbe() = default;
    CBrzGbe(const CBrzGbe&) = delete;
    CBrzGbe& operator=(const CBrzGbe&) = delete;

    int GbeSendCommand(std::uint32_t waitFields, std::uint32_t cmd, std::uint32_t n, void* data,
                       std::uint32_t answerLen, void* answer);
    // Real-time thread, once per field.
    void ProcessRTSendCmd();
    void GbeCheckCommandStatus();
    int GbeGetCommandStatus(std::uint32_t* cmd, std::uint32_t* status);
    int GbeSetCommandStatus(std::uint32_t cmd, std::uint32_t status);
    int GbeGetRpcRequestFrame(std::uint32_t* size, std::uint8_t* frame);
    int GbeSendRpcAnswerFrame(std::uint32_t length, std::uint8_t* frame);
    GBEDBOPERATIONSTATE* GbeGetDbOperationState(std::uint32_t k);
    void GbeSetDbOperationState(std::uint32_t k, GBEDBOPERATIONSTATE* s);
    volatile std::uint8_t* GbeGetCommandDatas();
    void GetGbeState(BRZGBESTATE* st);

    bool HasWindow() const { return m_area != nullptr; }
    bool IsBusy() const { return m_busy != 0; }
    std::uint32_t WaitFields() const { return m_wait; }
    // A command the real-time thread never counted down: ends it now as
    // a time-out (the wall-clock bound of the synchronous users).
    void ForceTimeout();

private:
    volatile std::uint8_t* At(std::size_t offset) const { return m_area + offset; }
    void Log(unsigned channel, const char* format, ...) const;

    _MMAP_COMRAM* m_window = nullptr;
    volatile std::uint8_t* m_area = nullptr;
    std::uint32_t m_wait = 0;
    std::uint32_t m_command = 0;
    std::uint32_t m_status = NoCommandYet;
    std::uint32_t m_busy = 0;
    std::uint32_t m_answerLen = 0;
    void* m_answer = nullptr;
};

enum GBE_DOWNLOADER_STATE : std::uint32_t {
    GBE_DOWNLOADER_IDLE = 0,
    GBE_DOWNLOADER_RESETTING = 1,
    GBE_DOWNLOADER_UCODE = 2,
    GBE_DOWNLOADER_FPGA = 3,
    GBE_DOWNLOADER_STARTING = 4,
    GBE_DOWNLOADER_FAILED = 5,
};

class CBrzGbeDownloader {
public:
    static constexpr std::uint32_t BoardMailbox = 0xF8000;
    static constexpr std::uint32_t ChunkSize = 512;
    static constexpr std::uint32_t PciDataSize = 532;
    static constexpr std::uint32_t CommandFields = 2500;
    static constexpr unsigned PollTimeoutMs = 5000;
    static constexpr unsigned PciTimeoutMs = 50000; // 2,500 fields of 20 ms
    static constexpr const char* UcodePath = "/mnt/APPS/const/gbe/brzx_gbe.bin";
    static constexpr const char* FpgaPath = "/mnt/APPS/const/gbe/gbe_%02x.rbf";
    static constexpr const char* FpgaVariantPath = "/mnt/APPS/const/gbe/gbe_%02xs.rbf";
    // The one image of the boards numbered 164 and 161, in the folder of the others.
    static constexpr const char* FpgaLegacyPath = "/mnt/APPS/const/gbe/GBE.RBF";

    // The sleeps of the reset and microcode steps (1 s and 250 ms).
    using Sleeper = void (*)(unsigned ms);
    static void SetSleeper(Sleeper sleeper);

    CBrzGbeDownloader(CBrzGbe* gbe, const CConfig* config);
    ~CBrzGbeDownloader();
    CBrzGbeDownloader(const CBrzGbeDownloader&) = delete;
    CBrzGbeDownloader& operator=(const CBrzGbeDownloader&) = delete;

    void ResetAndDownloadGbe(std::uint32_t parameter);
    void GetStateAndCompletion(GBE_DOWNLOADER_STATE* state, std::uint32_t* percent) const;
    std::uint32_t GetResetCount() const { return m_resets; }
    // Whether a reset and download waits for the background task, and with
    // which parameter.
    bool ResetRequested(std::uint32_t* parameter) const
    {
        if (parameter != nullptr)
            *parameter = m_parameter;
        return m_request != 0;
    }
    // Tests only: puts the downloader in a state, with the completion it
    // reports in the download states (negative: from the open file) and a
    // reset count.
    void SetStateForTest(GBE_DOWNLOADER_STATE state, std::int64_t completion, std::uint32_t resets)
    {
        m_state = state;
        m_testCompletion = completion;
        m_resets = resets;
    }
    void BgTask();

    std::uint32_t GbePciWrite(std::uint32_t address, std::uint8_t* data, std::uint32_t n);
    std::uint32_t GbePciRead(std::uint32_t address, std::uint8_t* data, std::uint32_t n);
    std::uint32_t DownloadGbeUCode(std::uint8_t* chunk, std::uint32_t n, std::uint32_t number, std::uint32_t sum);
    std::uint32_t DownloadGbeFpga(std::uint8_t* chunk, std::uint32_t sum, std::uint32_t total, std::uint32_t n,
                                  std::uint8_t kind);
    std::uint32_t SetGbeCommandLine(char* text);

private:
    std::uint32_t PciAccess(std::uint8_t operation, std::uint32_t address, std::uint8_t* data, std::uint32_t n);
    std::uint32_t BoardCommand(std::uint8_t command, std::uint8_t* record, std::uint32_t n);
    bool RunCommand(std::uint32_t cmd, bool& retry);
    void Fail();
    void CloseFile();
    void StepUcode();
    void StepFpga();

    CBrzGbe* m_gbe;
    const CConfig* m_config;
    GBE_DOWNLOADER_STATE m_state = GBE_DOWNLOADER_IDLE;
    std::uint32_t m_request = 0;
    std::FILE* m_file = nullptr;
    std::uint32_t m_total = 0;
    std::uint16_t m_counter = 0;
    std::uint32_t m_left = 0;
    std::uint32_t m_fpgaSize = 0;
    std::uint32_t m_resets = 0;
    std::uint64_t m_waitStart = 0;
    std::uint32_t m_parameter = 8;
    std::int64_t m_testCompletion = -1;
};

// The process's gigabit downloader: created by the hub, read by the
// peer-board pages; null until then.
extern CBrzGbeDownloader* GL_pTheGbeDownloader_O;
