#pragma once
// The main board microcode's toolbox families, as the PC's toolbox meets
// them: the local bus over a board register and memory model, the block
// transfer, the codec modules behind the microcode, the system, switch,
// storage and monitor commands and the gigabit board access. Each family
// lives in its own file and answers through the board's command handlers;
// the state below is what tests and the simulated main job set and read.
//
// The families run on the board's responder pass (the board's lock held)
// and keep their state under a lock of their own, so tests may read and
// script it while the responder runs.
#include "Sim/Board.h"
#include "Sim/SharedRam.h"

#include <UcodeApiRecords.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Sim {

namespace PeerBoards {
class FileServerBoard;
}

class MicrocodeToolbox {
public:
    struct Transfer {
        std::uint32_t address;
        std::uint32_t length;
        std::uint32_t direction;
    };
    // One codec module behind the microcode.
    struct CodecModule {
        std::uint8_t version[5] = {1, 2, 3, 4, 5};
        std::string imageType = "gv4-image";
        std::string systemVersion = "1.0.0.1 1/1/2024";
    };

    explicit MicrocodeToolbox(Board& board);
    ~MicrocodeToolbox();
    MicrocodeToolbox(const MicrocodeToolbox&) = delete;
    MicrocodeToolbox& operator=(const MicrocodeToolbox&) = delete;

    // ---- Board memory and registers (local bus, block transfer) ----------
    void PokeMemory(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> PeekMemory(std::uint32_t address, std::uint32_t length) const;
    std::vector<Transfer> Transfers() const;
    // The big-endian register commands 244 and 245: (address, constant) seen.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> RegisterAccesses() const;

    // ---- Codec modules -------------------------------------------------
    void SetModules(const std::vector<CodecModule>& modules);
    void SetBaseBoardsInfos(const std::vector<std::uint8_t>& twelveBytes);
    void SetAudioCodecParams(const std::vector<std::uint8_t>& eightyFourBytes);
    void SetNandData(const std::vector<std::uint8_t>& bytes);
    void SetLastCommandStatus(const std::vector<std::uint8_t>& eightBytes);
    void SetConfigAnswer(std::uint32_t first, std::uint32_t second);
    // The status a codec command answers with (0 by default).
    void SetCodecStatus(std::uint8_t command, std::uint8_t status);
    // Status records the zone-2 reads answer: the big-endian image of the
    // record as the codec reports it.
    void SetStatusImage(std::uint8_t command, const std::vector<std::uint8_t>& image);
    // Status records per codec module: a read (216 to 222) answers the
    // image of the module its request names, before the image of
    // SetStatusImage. A prepared "next" image becomes the module's image
    // when a refresh request (215) of the matching kind arrives for it
    // (kinds 0 interfaces 216, 1 video 218, 2 audio 219, 3 ancillary data
    // 220, 4 DHCP 217), so what a read gives was asked for by an earlier
    // refresh.
    void SetModuleStatusImage(std::uint8_t command, std::uint32_t module, const std::vector<std::uint8_t>& image);
    void PrepareNextStatusImage(std::uint8_t command, std::uint32_t module, const std::vector<std::uint8_t>& image);
    // A codec command that answers this many milliseconds late (0: at
    // once), or that stays pending until told otherwise (the microcode
    // never answers it). Once no longer pending, a post of it still standing
    // is taken again and answered, the PC's new post of the same command
    // included.
    void SetCodecReplyDelay(std::uint8_t command, unsigned delayMs);
    void SetCodecPending(std::uint8_t command, bool pending);
    // The last request a command carried, from byte 4 of its zone.
    std::vector<std::uint8_t> LastRequest(std::uint8_t command) const;
    // Set-up images of commands 90 and 91 as they arrived.
    std::vector<std::uint8_t> SetupImage(std::uint8_t command) const;
    // Configuration names and values committed with 188.
    std::vector<std::pair<std::string, std::uint32_t>> Commits() const;
    void SetPtpSyncMetadatas(const UCODE_API_VCODEC_READ_GV4_PTP_SYNC_METADATAS& record);
    unsigned PtpRefreshes() const;

    // ---- System, switch, storage, monitors, gigabit ----------------------
    void SetUcodeVersion(std::uint32_t word, std::uint16_t half);
    void SetQuerySystemVersionText(const std::string& text);
    void SetRamSizeBytes(const std::uint8_t bytes[4]);
    void SetSwitchConfig(const KJ3P_SWITCH_CONFIG& config);
    KJ3P_SWITCH_CONFIG SwitchConfig() const;
    void SetSwitchVersion(const std::vector<std::uint8_t>& thirtyOneBytes);
    // The six port-up bytes the microcode keeps at byte 11548 of the window
    // (nonzero: the port's link is up).
    static constexpr std::uint32_t SwitchPortsUpOffset = 11548;
    void SetSwitchPortsUp(const std::vector<std::uint8_t>& sixBytes);
    std::vector<std::uint8_t> SwitchPortsUp() const;
    // Command 84: the progress byte at 0x100 stays non-zero for this long
    // (milliseconds of the responder's clock); negative keeps it forever.
    void SetFormatDuration(int ms);
    // Command 143: the storage log the microcode hands out, and scripted
    // block lengths that override the true ones (in order, then true).
    void SetStorageLog(const std::vector<std::uint8_t>& log);
    void ScriptStorageLogLengths(const std::vector<std::uint32_t>& lengths);
    void SetTemperatures(const HARDWARE_TEMPERATURES_MONITORING_COMMAND_PARAMS& record);
    void SetMacAddresses(const HARDWARE_MAC_ADDRESS_COMMAND_PARAMS& record);
    std::vector<std::string> CustomCommands() const;
    std::vector<std::uint8_t> UpdatePackage() const;
    // Gigabit board memory on bus 0 and 1; the co-processor answers the
    // records written at bus 1 address 0. `ftpSteps` progress steps before
    // an FTP download is done (0: it never finishes).
    void SetGigabitPresent(bool present);
    void SetCoprocessorSilent(bool silent);
    void SetFtpSteps(unsigned steps);
    // Sub-command 4 of 106: the gigabit board's interface type.
    void SetGigabitInterfaceType(std::uint8_t type);
    // The parameters (image from byte 2) the co-processor answers a command with.
    void SetCoprocessorAnswer(std::uint8_t command, const std::vector<std::uint8_t>& parameters);
    std::vector<std::uint8_t> GigabitMemory(std::uint8_t bus, std::uint32_t address, std::uint32_t length) const;

    // ---- Data transfer (command 6) over the board's file store -----------
    struct StoredFile {
        std::vector<std::uint8_t> bytes;
        std::uint32_t parameter = 0;
        std::uint32_t announcedTotal = 0;
    };
    struct Block {
        std::uint32_t type, offset, length, checksum, total;
    };
    // A file the board can hand out (uploads of types 3, 24, 25).
    void PutBoardFile(std::uint32_t type, const std::string& name, const std::vector<std::uint8_t>& bytes);
    // A file whose download closed with its sums right; false when none.
    bool BoardFile(std::uint32_t type, const std::string& name, StoredFile& out) const;
    // Statuses the next transfers answer with, in order (-1: no answer).
    void ScriptTransferStatuses(const std::vector<int>& statuses);
    // Uploads give no total until their last block.
    void SetUploadTotalHidden(bool hidden);
    std::vector<Block> Blocks() const;
    // Server files (commands 7 and 8): the names the board's file server
    // holds, from the contexts of its closed uploads of id 22, and the
    // groups made.
    void AttachFileServer(const PeerBoards::FileServerBoard* server);
    void AddServerFile(const std::string& name);
    std::vector<std::pair<std::vector<std::string>, std::string>> Groups() const;

    // ---- Personalities and boot downloads -------------------------------
    enum class Personality { Bootstrap, Running };
    // Running after construction; a reset pulse brings the bootstrap back,
    // and command 91's start turns it into the running microcode.
    void SetPersonality(Personality personality);
    Personality GetPersonality() const;
    // FPGA images received through command 94, by kind, and the microcode
    // image received through 91; the start mode of the last 91 start (-1 none).
    std::vector<std::uint8_t> FpgaImage(std::uint16_t kind) const;
    std::vector<std::uint32_t> FpgaImageSizes() const;
    std::vector<std::uint8_t> MicrocodeImage() const;
    int StartMode() const;
    // Refuse the n-th (from 1) packet of 94 or 91 with the status; 0: none.
    void RefusePacket(unsigned n, std::uint8_t status);
    // The controller board's CDL FPGA on its management bus: done once this
    // many bytes arrived after a configuration pulse (0: never done).
    void SetCdlImageSize(std::uint32_t bytes);
    std::vector<std::uint8_t> CdlBytes() const;

    // ---- Bootstrap answers, I2C, power, diagnostics -----------------------
    // Command 1 of the bootstrap answers after this long (real time).
    void SetBootDelayMs(unsigned ms);
    // Command 1 never answers, in either personality.
    void SetBootstrapSilent(bool silent);
    // The board id command 5 gives, and the identity bytes p and q of 3.
    void SetBoardIdentity(std::uint8_t boardId, std::uint8_t p, std::uint8_t q);
    // A bootstrap command (1, 3, 5, 146) answers with this status (0: works).
    void FailBootCommand(std::uint8_t command, std::uint8_t status);
    // The I2C service (144): the status it answers and what it was asked.
    void SetI2CStatus(std::uint8_t status);
    unsigned I2CRequests() const;
    // The controller board's supply: while switched off the processor is
    // held in reset; once components 0-4 are on it starts after `delayMs`.
    void SetPowerControlled(bool controlled, unsigned delayMs = 0);
    // Appends text to the console ring as the microcode does, under its lock byte.
    void AppendConsole(const std::string& text);
    // Raises an exception report: head bytes, core-dump kind, its part and
    // the generation status.
    void RaiseException(const std::vector<std::uint8_t>& head, std::uint32_t kind,
                        const std::vector<std::uint8_t>& part, std::uint32_t generationStatus);
    // The console's input side: the lines the PC wrote into the input ring
    // (under the busy and claim bytes) are echoed and answered: "mrr
    // -a0x<address> -s<size>" with <size> bytes of the board's memory as
    // 16-byte lines, "help" with the commands, "version" with the
    // microcode's and the system's versions, "uptime" with the time since
    // the board started and its fields, "fields" with the field counter,
    // the line, the fields worked and missed and the lateness of the
    // field starts (least and most, in us); any other command
    // with one line saying it is unknown. The output enters the output
    // ring as its room allows.
    std::vector<std::string> ConsoleLines() const;
    std::size_t ConsolePending() const;

private:
    void InstallLocalBus();
    void InstallWakeUp();
    void InstallConsole();
    void ServeConsole(std::uint8_t* window);
    // With m_lock held: what the microcode answers to a console line.
    std::string ConsoleAnswer(const std::string& line) const;
    Board::Reply BootCommand(std::uint8_t command);
    void InstallBoot();
    Board::Reply BootPacket(std::uint8_t command, const std::vector<std::uint8_t>& posted);
    void InstallTransfer();
    void InstallCodec();
    void InstallSystem();
    void InstallGenlockTime();
    Board::Reply Status(std::uint8_t status) const;
    // The window, reached atomically (see SharedRam).
    SharedRam::Span Window() const { return SharedRam::Span(reinterpret_cast<std::uint8_t*>(m_board.Comram())); }
    std::uint8_t MemoryByte(std::uint32_t address) const;
    void CoprocessorStep();

    // Poll hooks outlive the families: they reach them through this guard,
    // which the destructor empties.
    struct HookGuard {
        std::mutex lock;
        MicrocodeToolbox* self = nullptr;
    };

    Board& m_board;
    std::shared_ptr<HookGuard> m_hookGuard = std::make_shared<HookGuard>();
    std::vector<std::uint8_t> m_installed;
    mutable std::mutex m_lock;

    // console input side
    std::string m_consoleLine;
    std::string m_consolePending;
    std::vector<std::string> m_consoleLines;

    // local bus and block transfer
    std::map<std::uint32_t, std::uint8_t> m_memory;
    std::vector<Transfer> m_transfers;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_registerAccesses;

    // codec
    std::vector<CodecModule> m_modules;
    std::vector<std::uint8_t> m_baseBoards = std::vector<std::uint8_t>(12, 0);
    std::vector<std::uint8_t> m_audioCodec = std::vector<std::uint8_t>(84, 0);
    std::vector<std::uint8_t> m_nand = std::vector<std::uint8_t>(132, 0);
    std::vector<std::uint8_t> m_lastStatus = std::vector<std::uint8_t>(8, 0);
    std::uint32_t m_configFirst = 0, m_configSecond = 0;
    std::map<std::uint8_t, std::uint8_t> m_codecStatus;
    std::map<std::uint8_t, std::vector<std::uint8_t>> m_statusImages;
    std::map<std::pair<std::uint8_t, std::uint32_t>, std::vector<std::uint8_t>> m_moduleImages;
    std::map<std::pair<std::uint8_t, std::uint32_t>, std::vector<std::uint8_t>> m_nextImages;
    std::map<std::uint8_t, unsigned> m_codecDelays;
    std::map<std::uint8_t, bool> m_codecPending;
    std::map<std::uint8_t, std::vector<std::uint8_t>> m_requests;
    std::map<std::uint8_t, std::vector<std::uint8_t>> m_setupImages;
    std::vector<std::pair<std::string, std::uint32_t>> m_commits;
    UCODE_API_VCODEC_READ_GV4_PTP_SYNC_METADATAS m_ptp{};
    unsigned m_ptpRefreshes = 0;

    // system
    std::uint32_t m_versionWord = 0x01020304;
    std::uint16_t m_versionHalf = 0x0506;
    std::string m_systemVersionText = "2.1.0.15 12/3/2020";
    std::uint8_t m_ramSize[4] = {0x40, 0x40, 0, 0};
    KJ3P_SWITCH_CONFIG m_switch{};
    std::vector<std::uint8_t> m_switchVersion = std::vector<std::uint8_t>(31, 0);
    int m_formatMs = 0;
    std::uint32_t m_formatEnd = 0;
    bool m_formatting = false;
    std::vector<std::uint8_t> m_storageLog;
    std::vector<std::uint32_t> m_storageLengths;
    HARDWARE_TEMPERATURES_MONITORING_COMMAND_PARAMS m_temperatures{};
    HARDWARE_MAC_ADDRESS_COMMAND_PARAMS m_macs{};
    std::vector<std::string> m_customCommands;
    std::vector<std::uint8_t> m_updatePackage;
    bool m_gigabitPresent = true;
    bool m_coprocessorSilent = false;
    unsigned m_ftpSteps = 3;
    unsigned m_ftpProgress = 0;
    std::uint8_t m_gigabitInterfaceType = 2;
    std::map<std::uint8_t, std::vector<std::uint8_t>> m_coprocessorAnswers;
    std::map<std::uint32_t, std::uint8_t> m_gigabit[2];

    // personalities and boot downloads
    Personality m_personality = Personality::Running;
    unsigned m_resetsSeen = 0;
    std::map<std::uint16_t, std::vector<std::uint8_t>> m_fpga;
    std::vector<std::uint32_t> m_fpgaSizes;
    std::vector<std::uint8_t> m_microcode;
    int m_startMode = -1;
    unsigned m_packets = 0;
    unsigned m_refuseAt = 0;
    std::uint8_t m_refuseStatus = 0;
    std::uint32_t m_cdlSize = 0;
    std::vector<std::uint8_t> m_cdl;
    bool m_cdlPulse = false;

    // bootstrap answers, I2C, power
    unsigned m_bootDelayMs = 0;
    bool m_bootSilent = false;
    std::uint8_t m_boardId = 0xC8, m_identityP = 0x2A, m_identityQ = 0x05;
    std::map<std::uint8_t, std::uint8_t> m_bootFailures;
    std::uint8_t m_i2cStatus = 0;
    unsigned m_i2cRequests = 0;
    bool m_powerControlled = false;
    bool m_powered = false;
    unsigned m_powerDelayMs = 0;
    std::uint32_t m_poweredAt = 0;

    // data transfer
    std::map<std::pair<std::uint32_t, std::string>, StoredFile> m_files;
    std::map<std::pair<std::uint32_t, std::string>, StoredFile> m_incoming;
    std::map<std::pair<std::uint32_t, std::string>, std::vector<std::uint8_t>> m_outgoing;
    std::vector<int> m_transferStatuses;
    bool m_uploadTotalHidden = false;
    std::vector<Block> m_blocks;
    const PeerBoards::FileServerBoard* m_fileServer = nullptr;
    std::vector<std::string> m_serverFiles;
    std::vector<std::pair<std::vector<std::string>, std::string>> m_groups;
};

} // namespace Sim
