#pragma once
// The driver of the VSC switch's serial console: commands and their text
// answers, the detection of what runs on the switch (managed firmware at
// 115,200 baud, an unmanaged image at 9,600 baud, or its bootloader) with
// its version and build date, and the forced entry into the bootloader by a
// hardware reset and a burst of Ctrl-C. Waits read the device clock.
#include "Switch/VscSwitchComChannel.h"

#include <QRV/Generic/Threading.h>

#include <cstdarg>
#include <cstdint>
#include <memory>

namespace Qrv::HwOsManager {

class IVscSwitchLogger {
public:
    enum Level { Debug = 0, Normal = 1, Critical = 2 };
    virtual ~IVscSwitchLogger() = default;
    virtual void Log(bool boot, Level level, const char* format, ...) __attribute__((format(printf, 4, 5))) = 0;
    virtual void Logv(bool boot, Level level, const char* format, va_list arguments) = 0;
};

// Leading word (0), major, minor, patch, fourth number, day, month, year.
struct VSC_SWITCH_VERSION {
    std::uint32_t words[8];
};

class VscSwitchBase {
public:
    static constexpr unsigned ManagedBaud = 115200;
    static constexpr unsigned UnmanagedBaud = 9600;
    static constexpr unsigned AnswerSize = 4096;

    explicit VscSwitchBase(std::unique_ptr<IVscSwitchComChannel> channel);
    virtual ~VscSwitchBase();
    VscSwitchBase(const VscSwitchBase&) = delete;
    VscSwitchBase& operator=(const VscSwitchBase&) = delete;

    virtual bool Detect();
    virtual void HardwareReset() = 0;

    void SetLogger(std::unique_ptr<IVscSwitchLogger> logger);
    IVscSwitchComChannel& Channel() { return *m_channel; }

    // One command and its answer, under the command lock; true when the
    // command was written.
    bool SendCommand(const char* command, char* response, unsigned size, unsigned timeoutMs);
    bool SendCommand(const char* command, char* response, unsigned size, unsigned timeoutMs, bool log);
    // Collects what arrives until the line stays quiet for timeoutMs (or
    // the stop character came). At most size - 1 bytes are stored and the
    // text is terminated; without a buffer the bytes are dropped.
    bool ReadResponse(char* buffer, unsigned size, unsigned timeoutMs, bool stopAtCharacter, char character);
    bool SendData(const unsigned char* data, unsigned length);
    unsigned Write(const unsigned char* data, unsigned length);
    unsigned Read(unsigned char* data, unsigned length);

    bool DetectManaged() { return DetectInternal(ManagedBaud); }
    bool DetectUnmanaged() { return DetectInternal(UnmanagedBaud); }
    bool SetInBootloaderMode();

    bool IsManaged() const { return m_managed; }
    bool IsBootloader() const { return m_bootloader; }
    bool IsDetected() const { return m_detected; }
    bool IsQrvBootloader() const { return m_bootloader && m_qrvBootloader; }
    bool GetVersion(VSC_SWITCH_VERSION* version) const;
    bool RestoreDefaultSettings();

    const char* GetPointerAfter(const char* text, const char* token) const;
    static unsigned ConvertMonthToInt(const char* text);

    void LOGN(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LOGC(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LOGN_BOOT(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LOGC_BOOT(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LOGD(const char*, ...) {}
    void LOGD_BOOT(const char*, ...) {}

protected:
    bool DetectInternal(unsigned baud);
    // Reads the version banner of an answer; true when "Qrv " was found.
    bool ParseBanner(const char* answer);
    // Reads "Compile Date: Mon d yyyy" into the version; false without it.
    bool ParseCompileDate(const char* answer);
    void ClearConsole();
    void LogBaud(const char* where, unsigned baud);
    void Logv(bool boot, IVscSwitchLogger::Level level, const char* format, va_list arguments);

    std::unique_ptr<IVscSwitchComChannel> m_channel;
    std::unique_ptr<IVscSwitchLogger> m_logger;
    QRV::Generic::Mutex m_commandLock;
    bool m_managed = false;
    bool m_bootloader = false;
    bool m_detected = false;
    bool m_qrvBootloader = false;
    VSC_SWITCH_VERSION m_version{};

private:
    bool SetInBootloaderModeInternal();
};

} // namespace Qrv::HwOsManager
