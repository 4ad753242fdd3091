// The running microcode's own commands: versions, initialisation, the
// system commands of 162, the custom command, the codec board's switch, the
// storage controller, the hardware monitors of zone 2 and the gigabit board
// with its co-processor.
#include "Sim/MicrocodeToolbox.h"

#include "MicrocodeToolboxBytes.h"

#include <MMapSerializer.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace Sim {

using namespace ToolboxBytes;

namespace {

// Answers the commands posted to the board from state that setters prepare and earlier commands
// change. InstallSystem registers one handler per command number; a shared wrapper takes m_lock
// and diverts a few numbers to the bootstrap's answers before the handler runs. Handlers return
// their data in a reply or place it in the shared window. Two activities span several calls: a
// storage format, ended by a poll hook, and a co-processor command, moved on by reads of gigabit
// bus 1. The setters take the same lock as the handlers.
constexpr std::size_t InitProgressByte = 0x100;
constexpr std::size_t StorageLogWindow = 0x1C04;




} // namespace

// Command 1 returns the word followed by the half, and the console's version line prints the two
// low bytes of the word.
void MicrocodeToolbox::SetUcodeVersion(std::uint32_t word, std::uint16_t half)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_versionWord = word;
    m_versionHalf = half;
}

void MicrocodeToolbox::SetQuerySystemVersionText(const std::string& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_systemVersionText = text;
}

void MicrocodeToolbox::SetRamSizeBytes(const std::uint8_t bytes[4])
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::memcpy(m_ramSize, bytes, 4);
}

void MicrocodeToolbox::SetSwitchConfig(const KJ3P_SWITCH_CONFIG& config)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_switch = config;
}

KJ3P_SWITCH_CONFIG MicrocodeToolbox::SwitchConfig() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_switch;
}

// The length is forced to 31 bytes, padded with zeros or cut, so that once this is set command 2
// answers with a fixed size.
void MicrocodeToolbox::SetSwitchVersion(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_switchVersion = bytes;
    m_switchVersion.resize(31);
}

// Writes straight into the shared window and keeps no copy, so SwitchPortsUp reads back whatever
// the window holds at that time. Missing bytes become 0 and those after the sixth are ignored.
void MicrocodeToolbox::SetSwitchPortsUp(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const SharedRam::Span w = Window();
    for (std::size_t i = 0; i < 6; ++i)
        w[SwitchPortsUpOffset + i] = i < bytes.size() ? bytes[i] : 0;
}

std::vector<std::uint8_t> MicrocodeToolbox::SwitchPortsUp() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const SharedRam::Span w = Window();
    return ToolboxBytes::Take(w + SwitchPortsUpOffset, 6);
}

// Zero makes a format finish within its own command, a positive value lets it run that many
// milliseconds, and a negative value keeps it running, because the poll hook does not end it then.
// The end time is fixed when command 84 arrives, so a new positive value does not move a format
// already under way.
void MicrocodeToolbox::SetFormatDuration(int ms)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_formatMs = ms;
}

void MicrocodeToolbox::SetStorageLog(const std::vector<std::uint8_t>& log)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_storageLog = log;
}

// Each command 143 uses up one entry, from the front, as its reported length; once the list is
// empty the real length is reported again.
void MicrocodeToolbox::ScriptStorageLogLengths(const std::vector<std::uint32_t>& lengths)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_storageLengths = lengths;
}

void MicrocodeToolbox::SetTemperatures(const HARDWARE_TEMPERATURES_MONITORING_COMMAND_PARAMS& record)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_temperatures = record;
}

void MicrocodeToolbox::SetMacAddresses(const HARDWARE_MAC_ADDRESS_COMMAND_PARAMS& record)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_macs = record;
}

std::vector<std::string> MicrocodeToolbox::CustomCommands() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_customCommands;
}

std::vector<std::uint8_t> MicrocodeToolbox::UpdatePackage() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_updatePackage;
}

void MicrocodeToolbox::SetGigabitPresent(bool present)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_gigabitPresent = present;
}

// While silent, a record written to bus 1 keeps its command byte without the done bit, so whoever
// polls for completion goes on waiting.
void MicrocodeToolbox::SetCoprocessorSilent(bool silent)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_coprocessorSilent = silent;
}

// Gives the number of looks an FTP download needs; 0 means it never completes.
void MicrocodeToolbox::SetFtpSteps(unsigned steps)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_ftpSteps = steps;
}

void MicrocodeToolbox::SetGigabitInterfaceType(std::uint8_t type)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_gigabitInterfaceType = type;
}

// The parameters are copied into the record from byte 2 on when this command completes. The lookup
// drops the high bit, so command must be below 0x80 to be found.
void MicrocodeToolbox::SetCoprocessorAnswer(std::uint8_t command, const std::vector<std::uint8_t>& parameters)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_coprocessorAnswers[command] = parameters;
}

// Bytes never written read as 0, and a bus other than 0 or 1 gives all zeros, always at the
// requested length.
std::vector<std::uint8_t> MicrocodeToolbox::GigabitMemory(std::uint8_t bus, std::uint32_t address,
                                                          std::uint32_t length) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::uint8_t> out(length, 0);
    if (bus > 1)
        return out;
    for (std::uint32_t i = 0; i < length; ++i) {
        auto it = m_gigabit[bus].find(address + i);
        if (it != m_gigabit[bus].end())
            out[i] = it->second;
    }
    return out;
}

// The co-processor takes the record written at bus 1 address 0: an FTP
// download moves its progress byte on at every look; any other command is
// done at once.
void MicrocodeToolbox::CoprocessorStep()
{
    // Runs with m_lock already held by the command wrapper. Byte 0 of the record is the command,
    // and it reads as 0 if nothing has been written there.
    auto& area = m_gigabit[1];
    const std::uint8_t command = area[0];
    // The high bit marks a finished command, so reading the record again does not run it twice.
    if (m_coprocessorSilent || command == 0 || (command & 0x80) != 0)
        return;
    if ((command & 0x7F) == 5) {
        ++m_ftpProgress;
        // With 3 steps, the first two looks show 1 and 2 and the third shows 100 and completes.
        // The remainder keeps a running download at 0 to 99, so that 100 appears only at the end.
        if (m_ftpSteps == 0 || m_ftpProgress < m_ftpSteps) {
            area[2] = static_cast<std::uint8_t>(m_ftpProgress % 100);
            return;
        }
        area[2] = 100;
    }
    // A prepared answer also starts at byte 2, so for command 5 it replaces the 100 just written
    // there.
    auto answer = m_coprocessorAnswers.find(static_cast<std::uint8_t>(command & 0x7F));
    if (answer != m_coprocessorAnswers.end())
        for (std::size_t i = 0; i < answer->second.size(); ++i)
            area[static_cast<std::uint32_t>(2 + i)] = answer->second[i];
    area[1] = 0;
    // The command number stays readable beside the done bit: 5 becomes 0x85.
    area[0] = static_cast<std::uint8_t>(command | 0x80);
}

void MicrocodeToolbox::InstallSystem()
{
    // Wraps each handler so that it runs with m_lock held. Handlers must therefore not call the
    // public getters and setters of this class, which lock the same mutex.
    auto install = [this](std::uint8_t command, std::function<Board::Reply(std::size_t, const std::vector<std::uint8_t>&)> h) {
        m_board.SetCommandHandler(command, [this, h, command](std::size_t zone, const std::vector<std::uint8_t>& posted) {
            std::lock_guard<std::mutex> guard(m_lock);
            // The bootstrap gives these numbers meanings of its own.
            const bool boot = command == 1 || command == 3 || command == 5 || command == 146;
            // Silence is played as a reply delayed by an hour. It is checked before the
            // personality, so it holds for the bootstrap and the running microcode alike.
            if (command == 1 && m_bootSilent) {
                Board::Reply silent;
                silent.delayMs = 3600 * 1000;
                return silent;
            }
            // These four numbers reach their handlers below only when the personality is not the
            // bootstrap.
            if (boot && m_personality == Personality::Bootstrap)
                return BootCommand(command);
            return h(zone, posted);
        });
        m_installed.push_back(command);
    };

    install(1, [this](std::size_t, const std::vector<std::uint8_t>&) {
        Board::Reply reply;
        reply.data.assign(6, 0);
        std::memcpy(reply.data.data(), &m_versionWord, 4);
        std::memcpy(reply.data.data() + 4, &m_versionHalf, 2);
        return reply;
    });
    // Command 2 hands out the switch's version; the same number moves the
    // microcode to its enhanced mode, which needs no answer.
    install(2, [this](std::size_t, const std::vector<std::uint8_t>&) {
        Board::Reply reply;
        reply.data = m_switchVersion;
        return reply;
    });
    install(3, [this](std::size_t, const std::vector<std::uint8_t>&) { return Status(0); });
    install(5, [](std::size_t, const std::vector<std::uint8_t>&) {
        Board::Reply reply;
        reply.data = {0x00, 0x10, 0x00, 0x00};
        return reply;
    });
    install(81, [](std::size_t, const std::vector<std::uint8_t>&) { return Board::Reply{}; });
    install(85, [](std::size_t, const std::vector<std::uint8_t>&) { return Board::Reply{}; });
    install(142, [this](std::size_t, const std::vector<std::uint8_t>&) {
        const SharedRam::Span w = Window();
        // Each RAM size byte goes to an odd position with a zero before it: sizes a, b, c, d fill
        // bytes 4 to 11 as 0 a 0 b 0 c 0 d.
        w[4] = 0;
        w[5] = m_ramSize[0];
        w[6] = 0;
        w[7] = m_ramSize[1];
        w[8] = 0;
        w[9] = m_ramSize[2];
        w[10] = 0;
        w[11] = m_ramSize[3];
        return Status(0);
    });
    install(161, [this](std::size_t, const std::vector<std::uint8_t>& posted) {
        const char* text = reinterpret_cast<const char*>(posted.data() + 4);
        // The text starts after the first four posted bytes and ends at a zero byte or after 250
        // characters.
        m_customCommands.emplace_back(text, strnlen(text, 250));
        // An archive made by the command lands in the file store.
        const std::string command = m_customCommands.back();
        const std::string tar = "tar -zcf ";
        if (command.rfind(tar, 0) == 0) {
            // The archive name is the word after the prefix: "tar -zcf /tmp/a.tgz /logs" stores
            // "/tmp/a.tgz". Nothing is packed; the stored content is four fixed bytes followed by
            // the command's own text.
            const std::string archive = command.substr(tar.size(), command.find(' ', tar.size()) - tar.size());
            std::vector<std::uint8_t> bytes = {0x1F, 0x8B, 0x08, 0x00};
            bytes.insert(bytes.end(), command.begin(), command.end());
            m_outgoing[{25, archive}] = bytes;
        }
        return Status(0);
    });
    install(162, [this](std::size_t, const std::vector<std::uint8_t>& posted) {
        Board::Reply reply;
        // Byte 6 selects the sub-command; an unlisted one is refused with status 1.
        switch (posted[6]) {
        case 1:
        case 10:
            break;
        case 3: {
            // One chunk of the update package: its offset must follow on,
            // its byte sum must hold.
            const std::uint16_t length = static_cast<std::uint16_t>(posted[8] | (posted[9] << 8));
            const std::uint32_t offset = Le32(posted.data() + 12);
            const std::uint32_t sum = Le32(posted.data() + 16);
            std::uint32_t check = 0;
            for (std::uint16_t i = 0; i < length && 20u + i < posted.size(); ++i)
                check += posted[20 + i];
            // A 1 in byte 7 starts a new package. The old one is dropped before the checks, so
            // even a refused first chunk leaves it empty.
            if (posted[7] == 1)
                m_updatePackage.clear();
            // The offset must equal what has been collected so far: after a first chunk of 128
            // bytes the next must say 128, and sending the first again without the start mark
            // gives status 3. A refused chunk adds nothing.
            if (length == 0 || length > 128 || check != sum || offset != m_updatePackage.size()) {
                reply.status = 3;
                break;
            }
            m_updatePackage.insert(m_updatePackage.end(), posted.begin() + 20, posted.begin() + 20 + length);
            break;
        }
        case 9:
            reply.offset = 12;
            reply.data.assign(m_systemVersionText.begin(), m_systemVersionText.end());
            // The closing zero is part of the reply, so the reader can take the text as a C
            // string.
            reply.data.push_back(0);
            break;
        default:
            reply.status = 1;
            break;
        }
        return reply;
    });

    // Switch of the codec board.
    install(14, [this](std::size_t, const std::vector<std::uint8_t>&) {
        Board::Reply reply;
        reply.data.assign(sizeof(KJ3P_SWITCH_CONFIG), 0);
        MMapSerializer::ToByte(m_switch, 0, reply.data.data(), static_cast<unsigned>(reply.data.size()));
        return reply;
    });
    install(15, [this](std::size_t, const std::vector<std::uint8_t>& posted) {
        // A 1 in byte 4 resets the settings and wins over byte 5; a 1 in byte 5 takes new settings
        // from byte 6 on. With neither, the settings stay as they are, and the status is still 0.
        if (posted[4] == 1)
            m_switch = KJ3P_SWITCH_CONFIG{};
        else if (posted[5] == 1)
            MMapSerializer::FromByte(m_switch, 6, posted.data(), static_cast<unsigned>(posted.size()));
        return Status(0);
    });
    install(16, [this](std::size_t, const std::vector<std::uint8_t>&) { return Status(0); });

    // Storage controller.
    install(83, [](std::size_t, const std::vector<std::uint8_t>&) {
        Board::Reply reply;
        reply.data = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
        return reply;
    });
    install(84, [this](std::size_t, const std::vector<std::uint8_t>&) {
        // A format of no duration is over before the status is posted.
        if (m_formatMs == 0)
            return Status(0);
        // The progress byte stays 1 until the poll hook at the end of InstallSystem clears it; the
        // command itself is answered at once.
        Window()[InitProgressByte] = 1;
        m_formatting = true;
        m_formatEnd = NowMs() + static_cast<std::uint32_t>(std::max(m_formatMs, 0));
        return Status(0);
    });
    install(143, [this](std::size_t, const std::vector<std::uint8_t>& posted) {
        const SharedRam::Span w = Window();
        const std::uint32_t offset = Le32(posted.data() + 8);
        const std::uint32_t want = Le32(posted.data() + 12);
        std::uint32_t length = 0;
        // The length is cut to what the log still has: 1000 bytes read from offset 900 with 512
        // wanted gives 100. An offset at or past the end gives 0.
        if (offset < m_storageLog.size())
            length = std::min<std::uint32_t>(want, static_cast<std::uint32_t>(m_storageLog.size()) - offset);
        for (std::uint32_t i = 0; i < length && i < 512; ++i)
            w[StorageLogWindow + i] = m_storageLog[offset + i];
        // A scripted length replaces only the number reported; the bytes copied above still follow
        // the real log.
        if (!m_storageLengths.empty()) {
            length = m_storageLengths.front();
            m_storageLengths.erase(m_storageLengths.begin());
        }
        Board::Reply reply;
        reply.offset = 12;
        reply.data.assign(4, 0);
        PutLe32(reply.data.data(), length);
        return reply;
    });
    install(175, [](std::size_t, const std::vector<std::uint8_t>&) { return Board::Reply{}; });
    install(176, [](std::size_t, const std::vector<std::uint8_t>&) {
        Board::Reply reply;
        reply.data = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0x34, 0x12, 0x56};
        return reply;
    });
    install(194, [](std::size_t, const std::vector<std::uint8_t>&) { return Board::Reply{}; });
    install(246, [](std::size_t, const std::vector<std::uint8_t>&) { return Board::Reply{}; });
    install(249, [](std::size_t, const std::vector<std::uint8_t>&) { return Board::Reply{}; });

    // Hardware monitors.
    install(145, [this](std::size_t, const std::vector<std::uint8_t>&) {
        Board::Reply reply;
        reply.data.assign(48, 0);
        MMapSerializer::ToByte(m_temperatures, 0, reply.data.data(), 48);
        return reply;
    });
    install(146, [this](std::size_t, const std::vector<std::uint8_t>&) {
        Board::Reply reply;
        reply.data.assign(30, 0);
        MMapSerializer::ToByte(m_macs, 0, reply.data.data(), 30);
        return reply;
    });

    // Gigabit board memory through the transfer area.
    install(106, [this](std::size_t, const std::vector<std::uint8_t>& posted) {
        const SharedRam::Span w = Window();
        const std::uint8_t sub = posted[4];
        const std::uint32_t address = Le32(posted.data() + 5);
        const std::uint32_t length = Le32(posted.data() + 9);
        const std::uint8_t bus = posted[13];
        Board::Reply reply;
        if (!m_gigabitPresent)
            return Status(2);
        // While bus 0 is empty, any sub-command first puts these four bytes at addresses 0 to 3.
        // Later writes may replace them, and they do not come back, because the memory is then no
        // longer empty.
        if (m_gigabit[0].empty()) {
            const std::uint8_t magic[4] = {0x1B, 'Q', 'R', 'V'};
            for (std::uint32_t i = 0; i < 4; ++i)
                m_gigabit[0][i] = magic[i];
        }
        switch (sub) {
        case 0:
        case 1:
            // The bus indexes an array of two, and the transfer area limits how much one command
            // can move.
            if (bus > 1 || length > TransferAreaSize)
                return Status(3);
            if (sub == 0) {
                for (std::uint32_t i = 0; i < length; ++i)
                    m_gigabit[bus][address + i] = w[TransferArea + i];
                // Writing at the start of bus 1 posts a new record, so the download count begins
                // again.
                if (bus == 1 && address == 0)
                    m_ftpProgress = 0;
            } else {
                // The step comes before the copy, so this read already shows its result. Any read
                // on bus 1 counts as a look, whatever its address.
                if (bus == 1)
                    CoprocessorStep();
                for (std::uint32_t i = 0; i < length; ++i) {
                    auto it = m_gigabit[bus].find(address + i);
                    w[TransferArea + i] = it == m_gigabit[bus].end() ? 0 : it->second;
                }
            }
            return Status(0);
        case 2:
            reply.data = posted;
            reply.data[14] = 4;
            // The reply is the posted record without its first four bytes, so the byte changed at
            // 14 arrives at 10; in sub-command 4 byte 13 arrives at 9.
            reply.data.erase(reply.data.begin(), reply.data.begin() + 4);
            return reply;
        case 3:
            return Status(0);
        case 4:
            reply.data = posted;
            reply.data[13] = m_gigabitInterfaceType;
            reply.data.erase(reply.data.begin(), reply.data.begin() + 4);
            return reply;
        default:
            return Status(1);
        }
    });
    install(107, [](std::size_t, const std::vector<std::uint8_t>&) { return Board::Reply{}; });

    // The progress byte of a format falls back to 0 once its time is up.
    m_board.AddPollHook([guard = m_hookGuard](Board& board) {
        std::lock_guard<std::mutex> alive(guard->lock);
        MicrocodeToolbox* self = guard->self;
        if (self == nullptr)
            return;
        // m_lock is taken after the guard's lock and only once self is known to be set, as it is a
        // member of self.
        std::lock_guard<std::mutex> state(self->m_lock);
        // The signed difference stays right when the 32-bit clock wraps: with the end at 0x10 and
        // the clock at 0xFFFFFFF0 it is -32, so the format is still running.
        if (self->m_formatting && self->m_formatMs >= 0 &&
            static_cast<std::int32_t>(NowMs() - self->m_formatEnd) >= 0) {
            SharedRam::Store(reinterpret_cast<std::uint8_t*>(board.Comram()) + InitProgressByte, 0);
            self->m_formatting = false;
        }
    });
}

} // namespace Sim
