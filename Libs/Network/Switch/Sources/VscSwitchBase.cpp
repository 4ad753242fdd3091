// The VSC switch's console driver: commands, answers, detection and the
// forced entry into the bootloader.
#include "Switch/VscSwitchBase.h"

#include <DeviceClock.h>
#include <QRV/Generic/StringHelpers.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace Qrv::HwOsManager {

namespace {

using Qrv::Device::Clock;
using Qrv::Device::ElapsedMs;

// Bytes that have no place in the caller's buffer are read through a stack buffer of this size.
// With 250 such bytes waiting, the read loop takes 100, 100 and then 50.
constexpr unsigned DiscardPiece = 100;

std::string Hex(const char* text)
{
    return QRV::Generic::ArrayToString(text, static_cast<std::uint32_t>(std::strlen(text)));
}

} // namespace

VscSwitchBase::VscSwitchBase(std::unique_ptr<IVscSwitchComChannel> channel) : m_channel(std::move(channel)) {}

VscSwitchBase::~VscSwitchBase() = default;

// Takes ownership and destroys the logger held before. A null pointer turns logging off, because
// Logv then does nothing.
void VscSwitchBase::SetLogger(std::unique_ptr<IVscSwitchLogger> logger)
{
    m_logger = std::move(logger);
}

// The LOG wrappers end up here. Without a logger the text is never formatted, but callers have
// still evaluated their arguments, Hex() strings included.
void VscSwitchBase::Logv(bool boot, IVscSwitchLogger::Level level, const char* format, va_list arguments)
{
    if (m_logger)
        m_logger->Logv(boot, level, format, arguments);
}

// A macro rather than a function, because va_start has to run inside the variadic function itself.
// It expects the last named parameter of that function to be called format.
#define QRV_SWITCH_LOG_BODY(boot, level)                                                                              \
    va_list arguments;                                                                                                 \
    va_start(arguments, format);                                                                                       \
    Logv(boot, level, format, arguments);                                                                              \
    va_end(arguments)

void VscSwitchBase::LOGN(const char* format, ...)
{
    QRV_SWITCH_LOG_BODY(false, IVscSwitchLogger::Normal);
}
void VscSwitchBase::LOGC(const char* format, ...)
{
    QRV_SWITCH_LOG_BODY(false, IVscSwitchLogger::Critical);
}
void VscSwitchBase::LOGN_BOOT(const char* format, ...)
{
    QRV_SWITCH_LOG_BODY(true, IVscSwitchLogger::Normal);
}
void VscSwitchBase::LOGC_BOOT(const char* format, ...)
{
    QRV_SWITCH_LOG_BODY(true, IVscSwitchLogger::Critical);
}
#undef QRV_SWITCH_LOG_BODY

// Collects console output until the line has been quiet for timeoutMs or, if asked, until the
// given character arrives. The timeout counts from the last byte received, not from the call: with
// 2000 ms, an answer that trickles in every 500 ms is read to its end, and the call returns 2000
// ms after its last byte. A null buffer or a size of 0 just drains the line.
bool VscSwitchBase::ReadResponse(char* buffer, unsigned size, unsigned timeoutMs, bool stopAtCharacter, char character)
{
    const bool keep = buffer != nullptr && size != 0;
    // One byte stays reserved for the terminator, so a size of 1 stores nothing and yields an
    // empty string.
    const unsigned room = keep ? size - 1 : 0;
    unsigned stored = 0;
    if (keep)
        buffer[0] = 0;
    unsigned char discard[DiscardPiece];
    Qrv::Device::IClock& clock = Clock();
    std::uint32_t since = clock.NowMs();
    for (;;) {
        const unsigned available = m_channel->GetNbBytesAvailable();
        if (available == 0) {
            if (ElapsedMs(since, clock.NowMs()) >= timeoutMs)
                break;
            continue;
        }
        // What does not fit is read and dropped, so the line goes quiet.
        unsigned char* target = discard;
        unsigned want = std::min(available, DiscardPiece);
        // Once the buffer is full, target stays on the discard buffer and reading goes on until
        // the line is quiet.
        if (keep && stored < room) {
            target = reinterpret_cast<unsigned char*>(buffer) + stored;
            want = std::min(available, room - stored);
        }
        unsigned got = want;
        m_channel->ReadData(target, &got);
        if (got == 0)
            continue;
        // Each piece received restarts the quiet period.
        since = clock.NowMs();
        // The whole piece is searched, dropped bytes included, so the stop character is noticed
        // even when the buffer is full. The character, and whatever followed it in the same piece,
        // stays in the buffer if it fitted.
        const bool hit = stopAtCharacter && std::memchr(target, static_cast<unsigned char>(character), got) != nullptr;
        if (target != discard)
            stored += got;
        if (hit)
            break;
    }
    if (keep)
        buffer[stored] = 0;
    return true;
}

// Sends one command and gathers its answer. True means that the command went out, not that the
// switch answered: a silent console gives true with an empty response. Callers therefore have to
// look at the text.
bool VscSwitchBase::SendCommand(const char* command, char* response, unsigned size, unsigned timeoutMs)
{
    // Terminated before anything can fail, so callers may print the response after a false return,
    // as DetectInternal does.
    if (response != nullptr && size != 0)
        response[0] = 0;
    if (command == nullptr)
        return false;
    // Held from the send to the end of the answer, so that two threads calling SendCommand cannot
    // read each other's answers.
    std::lock_guard<QRV::Generic::Mutex> guard(m_commandLock);
    if (!m_channel->SendCommand(command))
        return false;
    ReadResponse(response, size, timeoutMs, false, 0);
    return true;
}

// Same exchange as the overload without the flag. When log is set, the result is written at the
// Critical level whether it succeeded or not.
bool VscSwitchBase::SendCommand(const char* command, char* response, unsigned size, unsigned timeoutMs, bool log)
{
    const bool ok = SendCommand(command, response, size, timeoutMs);
    if (log) {
        // The %s and Hex() below both need a real string, so a missing buffer is logged as empty
        // text.
        const char* text = response != nullptr && size != 0 ? response : "";
        LOGC("[VscSwitchBase::SendCommand] >> Cmd : %s (Status %s) - Resp : %s %s\r\n", command != nullptr ? command : "",
             ok ? "OK" : "Failed", text, Hex(text).c_str());
    }
    return ok;
}

bool VscSwitchBase::SendData(const unsigned char* data, unsigned length)
{
    return m_channel->WriteData(data, length);
}

// All or nothing: the channel reports only success or failure, so the result is either length or
// 0.
unsigned VscSwitchBase::Write(const unsigned char* data, unsigned length)
{
    return m_channel->WriteData(data, length) ? length : 0;
}

unsigned VscSwitchBase::Read(unsigned char* data, unsigned length)
{
    unsigned got = length;
    return m_channel->ReadData(data, &got) ? got : 0;
}

// Returns a pointer into text, just past the first occurrence of token, so it is valid only as
// long as text is. Looking for "Qrv " in "Qrv Abc 3.14.2" gives "Abc 3.14.2"; a token that is not
// found gives null.
const char* VscSwitchBase::GetPointerAfter(const char* text, const char* token) const
{
    if (text == nullptr || token == nullptr)
        return nullptr;
    const char* found = std::strstr(text, token);
    return found != nullptr ? found + std::strlen(token) : nullptr;
}

// Compares the first three letters only, and with case: "Mar" and "March" give 3, "mar" gives 0.
// Zero also stands for null or unknown text, so it is never a valid month.
unsigned VscSwitchBase::ConvertMonthToInt(const char* text)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (text == nullptr)
        return 0;
    for (unsigned i = 0; i < 12; ++i)
        if (std::strncmp(text, months[i], 3) == 0)
            return i + 1;
    return 0;
}

// Copies what the last detection or bootloader entry stored; the switch itself is not asked. Words
// 1 to 3 hold major, minor and patch, words 5 to 7 day, month and year.
bool VscSwitchBase::GetVersion(VSC_SWITCH_VERSION* version) const
{
    if (version == nullptr)
        return false;
    *version = m_version;
    return true;
}

bool VscSwitchBase::RestoreDefaultSettings()
{
    std::vector<char> answer(AnswerSize);
    SendCommand("System restore", answer.data(), AnswerSize, 5000);
    return true;
}

// The empty command sends only a carriage return, which ends any half-typed line on the console.
// Unless the console rejects that line with "Invalid command", a second return follows, so the
// next real command starts on a fresh line.
void VscSwitchBase::ClearConsole()
{
    std::vector<char> answer(AnswerSize);
    SendCommand("", answer.data(), AnswerSize, 1000);
    if (std::strstr(answer.data(), "Invalid command") == nullptr)
        SendCommand("", answer.data(), AnswerSize, 1000);
}

void VscSwitchBase::LogBaud(const char* where, unsigned baud)
{
    LOGN_BOOT("[VscSwitchBase::%s] >> Baud %lu - Vs %lu.%lu.%lu.%lu %lu/%lu/%lu\r\n", where,
              static_cast<unsigned long>(baud), static_cast<unsigned long>(m_version.words[1]),
              static_cast<unsigned long>(m_version.words[2]), static_cast<unsigned long>(m_version.words[3]),
              static_cast<unsigned long>(m_version.words[4]), static_cast<unsigned long>(m_version.words[5]),
              static_cast<unsigned long>(m_version.words[6]), static_cast<unsigned long>(m_version.words[7]));
}

// The banner alone decides the result: true is returned even if no number follows it, and
// m_version then keeps its old words.
bool VscSwitchBase::ParseBanner(const char* answer)
{
    // "Qrv <word> major.minor.patch"
    const char* banner = GetPointerAfter(answer, "Qrv ");
    if (banner == nullptr)
        return false;
    // Skips the word between "Qrv " and the number. From "Abc 3.14.2" the scan starts at " 3.14.2"
    // and stores 3, 14 and 2; for " 3" alone, minor and patch stay 0.
    const char* blank = std::strchr(banner, ' ');
    unsigned major = 0, minor = 0, patch = 0;
    if (blank != nullptr && std::sscanf(blank, " %u.%u.%u", &major, &minor, &patch) >= 1) {
        m_version.words[1] = major;
        m_version.words[2] = minor;
        m_version.words[3] = patch;
    }
    return true;
}

bool VscSwitchBase::ParseCompileDate(const char* answer)
{
    // "Compile Date: <Mon> <day> <year>"
    const char* date = GetPointerAfter(answer, "Compile Date: ");
    char month[16] = {};
    unsigned day = 0, year = 0;
    // The width of 15 leaves room for the terminator in month. Comparing with < 1 also catches the
    // negative result that sscanf gives for empty input. A month alone is enough, and day and year
    // are then stored as 0.
    if (date == nullptr || std::sscanf(date, "%15s %u %u", month, &day, &year) < 1)
        return false;
    m_version.words[5] = day;
    m_version.words[6] = ConvertMonthToInt(month);
    m_version.words[7] = year;
    return true;
}

// Opens the channel at the given rate and looks for the banner, asking at most twice. It relies on
// m_detected having been cleared beforehand, as Detect does, because a flag that is already set
// suppresses the second attempt.
bool VscSwitchBase::DetectInternal(unsigned baud)
{
    m_channel->Open(baud);
    ClearConsole();
    // The rate selects the dialect: the console at UnmanagedBaud is asked with "V", at other rates
    // with the managed firmware's command.
    const char* query = baud == UnmanagedBaud ? "V" : "System Configuration";
    std::vector<char> answer(AnswerSize);
    bool found = false;
    for (unsigned attempt = 0; attempt < 2; ++attempt) {
        // The second query is sent only if the first one brought no banner.
        if (attempt == 1 && m_detected)
            break;
        if (!SendCommand(query, answer.data(), AnswerSize, 2000)) {
            LOGN_BOOT("[VscSwitchBase::DetectInternal] >> Error sending command %s - response : %s %s\r\n", query,
                      answer.data(), Hex(answer.data()).c_str());
            continue;
        }
        if (ParseBanner(answer.data())) {
            m_detected = true;
            found = true;
        } else {
            LOGN_BOOT("[VscSwitchBase::DetectInternal] >> Invalid response : %s %s\r\n", answer.data(),
                      Hex(answer.data()).c_str());
        }
        // The date is optional. Its absence is logged but does not change the result, which rests
        // on the banner.
        if (!ParseCompileDate(answer.data()))
            LOGN_BOOT("[VscSwitchBase::DetectInternal] >> Invalid response : %s %s\r\n", answer.data(),
                      Hex(answer.data()).c_str());
    }
    LogBaud("DetectInternal", baud);
    return found;
}

// Tries the managed image first, then the unmanaged one, and only when neither answers forces the
// bootloader, which resets the switch.
bool VscSwitchBase::Detect()
{
    // A switch that stopped answering must not read as detected from an
    // earlier run, so the flag is cleared with the others.
    m_managed = false;
    m_bootloader = false;
    m_qrvBootloader = false;
    m_detected = false;
    m_version = VSC_SWITCH_VERSION{};
    if (DetectManaged())
        m_managed = true;
    else if (DetectUnmanaged())
        m_managed = false;
    else
        SetInBootloaderMode();
    LOGN_BOOT("[VscSwitchBase::Detect] >> Is Detected %s - Is managed %s\n", m_detected ? "YES" : "NO",
              m_managed ? "YES" : "NO");
    return m_detected;
}

// A switch that has not been detected passes this check, which is how Detect gets through when
// both probes have failed.
bool VscSwitchBase::SetInBootloaderMode()
{
    if (m_detected && !m_managed)
        return false; // an unmanaged image has no bootloader entry
    return SetInBootloaderModeInternal();
}

// Resets the switch and interrupts its boot over the console, with up to three attempts. Success
// rests on the cancel message alone; the version query that follows only fills m_version.
bool VscSwitchBase::SetInBootloaderModeInternal()
{
    m_version = VSC_SWITCH_VERSION{};
    m_channel->Open(ManagedBaud);
    std::vector<char> answer(AnswerSize);
    Qrv::Device::IClock& clock = Clock();
    bool cancelled = false;
    for (unsigned attempt = 0; attempt < 3 && !cancelled; ++attempt) {
        LOGN_BOOT("[VscSwitchBase::SetInBootloaderModeInternal] >> Reset switch\r\n");
        HardwareReset();
        const std::uint32_t start = clock.NowMs();
        // Byte 3 is Ctrl-C. It is repeated for a full second right after the reset, because the
        // moment at which the boot starts listening is not known here.
        while (ElapsedMs(start, clock.NowMs()) < 1000)
            m_channel->WriteByte(3);
        // Waits for 100 ms of silence, so that the whole boot output is in the buffer before it is
        // searched.
        ReadResponse(answer.data(), AnswerSize, 100, false, 0);
        LOGN_BOOT("[VscSwitchBase::SetInBootloaderModeInternal] >> After CTRL-C : %s\r\n", answer.data());
        cancelled = std::strstr(answer.data(), "*** Booting cancelled.") != nullptr;
        // Detect returns this flag, so a cancelled boot counts as a detected switch.
        m_detected = cancelled;
    }
    if (!cancelled) {
        m_bootloader = false;
        m_managed = true;
        LogBaud("SetInBootloaderModeInternal", ManagedBaud);
        return false;
    }
    // Ends whatever the repeated Ctrl-C left on the input line; otherwise the "V" below could be
    // taken as part of it.
    ClearConsole();
    m_bootloader = true;
    m_qrvBootloader = false;
    // Starts from an empty version, so the patch word is 0 for the bootloaders given a fixed
    // version here.
    auto setVersion = [this](unsigned major, unsigned minor, unsigned day, unsigned month, unsigned year) {
        m_version = VSC_SWITCH_VERSION{};
        m_version.words[1] = major;
        m_version.words[2] = minor;
        m_version.words[5] = day;
        m_version.words[6] = month;
        m_version.words[7] = year;
    };
    // If the query cannot be sent, the bootloader is still considered entered, since the cancel
    // message was seen, and it gets a fixed version.
    if (!SendCommand("V", answer.data(), AnswerSize, 1000)) {
        setVersion(1, 0, 22, 4, 2015);
    } else {
        LOGN_BOOT("[VscSwitchBase::SetInBootloaderModeInternal] >> Version : %s\r\n", answer.data());
        const char* own = std::strchr(answer.data(), 'v');
        // Tested before the 'v' branch, so an answer holding this text gets the fixed version even
        // if it also contains a 'v'.
        if (std::strstr(answer.data(), "2m b_0_1") != nullptr) {
            setVersion(3, 8, 16, 12, 2014);
        } else if (own != nullptr) {
            unsigned major = 0, minor = 0, patch = 0;
            // Reads the numbers after the first lower-case 'v': "v1.4.2" gives 1, 4 and 2, and
            // parts that cannot be read stay 0. This is the only branch that sets m_qrvBootloader.
            std::sscanf(own + 1, "%u.%u.%u", &major, &minor, &patch);
            m_version = VSC_SWITCH_VERSION{};
            m_version.words[1] = major;
            m_version.words[2] = minor;
            m_version.words[3] = patch;
            m_qrvBootloader = true;
            m_managed = true;
            LogBaud("SetInBootloaderModeInternal", ManagedBaud);
            return true;
        } else {
            setVersion(1, 0, 13, 2, 1982);
        }
    }
    m_managed = true;
    LogBaud("SetInBootloaderModeInternal", ManagedBaud);
    return true;
}

} // namespace Qrv::HwOsManager
