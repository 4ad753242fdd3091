// Serial port channel of the Wyx layer.
#include <Wyx/WyxTime.h>
#include <Wyx/WyxUart.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Runs a Linux serial port as a raw byte channel. The constructor opens and configures the device
// and reports the outcome in the parameter block's status; later calls check mOpened_B or the
// descriptor. In synchronous mode a write goes straight to the device. Otherwise V_WriteData
// queues the bytes and signals event 0, and the writer thread drains the queue in V_OnProcessing
// through the same WriteSynchronous. Reads run on the caller's thread and poll the driver until
// enough bytes or the timeout arrive.
constexpr unsigned int WRITER_BUFFER = 65536;
// Counted over one V_ReadData call; a successful read in between does not reset the count.
constexpr unsigned int MAX_READ_ERRORS = 32;
constexpr std::uint32_t LOOPBACK_WORD = 0x6996AA55u;

// Function-local statics are built at first use, so the format can be set even while other files'
// globals are still being initialised.
std::mutex& FormatLock()
{
    static std::mutex lock;
    return lock;
}
std::string& DeviceFormat()
{
    static std::string format = WYX_UART_DEFAULT_DEVICE_FORMAT;
    return format;
}

int WriterPriority(std::uint32_t requested)
{
    // 0 asks for the highest real-time priority; the thread layer clamps any
    // value into the range of SCHED_FIFO.
    return requested == 0 ? sched_get_priority_max(SCHED_FIFO) : static_cast<int>(requested);
}
} // namespace

// Affects only ports opened afterwards by number, since Open takes its own copy. Null restores the
// default.
void WyxUart::S_SetDeviceFormat(const char* format)
{
    std::lock_guard<std::mutex> guard(FormatLock());
    DeviceFormat() = format != nullptr ? format : WYX_UART_DEFAULT_DEVICE_FORMAT;
}

// Returns the termios code, not the rate. 0 means the rate has no entry here, which sends
// SetBaudRateValue on to a custom divisor.
unsigned int GetBaudRateConstantValue(unsigned int baudRate)
{
    switch (baudRate) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;
    }
}

WyxUart::WyxUart(WYXUARTPARAM* param) : WyxUart(param, nullptr) {}

WyxUart::WyxUart(WYXUARTPARAM* param, const char* devicePath)
    : WyxComChannel(WYX_COM_CHANNEL_SERIAL, nullptr),
      WyxThread("WyxUart", SCHED_FIFO, WriterPriority(param != nullptr ? param->ThreadPriority_U32 : 0), 0,
                WYX_INFINITE, false, 0, nullptr, false, nullptr)
{
    // The base channel is pointed at this object's own copy, so the caller's block need not
    // outlive the constructor.
    mpParam_X = &mUartParam_X.Head_X;
    if (param == nullptr)
        return;
    mUartParam_X = *param;
    // Set to failure beforehand, so each early return in Open leaves the right status without
    // setting it.
    mUartParam_X.Head_X.Status_U32 = WYX_ERR_OPEN;
    Open(devicePath);
    param->Head_X.Status_U32 = mUartParam_X.Head_X.Status_U32;
}

WyxUart::~WyxUart()
{
    // The writer uses both the descriptor and the queue, so it is stopped before either is
    // released.
    StopThread();
    if (mOpened_B) {
        close(mFd_S32);
        mFd_S32 = -1;
        mOpened_B = false;
    }
    delete mpTxBuffer_O;
    mpTxBuffer_O = nullptr;
}

void WyxUart::Open(const char* devicePath)
{
    WYXUARTPARAM& p = mUartParam_X;
    if (devicePath != nullptr) {
        // An explicit path skips both the port number check and the configured format.
        std::snprintf(mDeviceName_c, sizeof(mDeviceName_c), "%s", devicePath);
    } else {
        // Ports count from 1 while device names count from 0: port 1 is /dev/ttyS0.
        if (p.PortNumber_U32 < 1 || p.PortNumber_U32 > 4)
            return;
        std::string format;
        {
            // Copied under the lock so that the lock is not held while the device is opened.
            std::lock_guard<std::mutex> guard(FormatLock());
            format = DeviceFormat();
        }
        std::snprintf(mDeviceName_c, sizeof(mDeviceName_c), "/dev/ttyS%d", static_cast<int>(p.PortNumber_U32) - 1);
        if (format != WYX_UART_DEFAULT_DEVICE_FORMAT) {
            // Only the number goes into a configured format.
            std::string path;
            // With "/dev/ttyUSB%d" and port 2 the path becomes /dev/ttyUSB1. The format is
            // spliced, not handed to snprintf as a format, so other percent signs stay plain text.
            // Without "%d" the port stays closed.
            const auto at = format.find("%d");
            if (at == std::string::npos)
                return;
            path = format.substr(0, at) + std::to_string(p.PortNumber_U32 - 1) + format.substr(at + 2);
            std::snprintf(mDeviceName_c, sizeof(mDeviceName_c), "%s", path.c_str());
        }
    }
    // O_NOCTTY keeps the port from becoming the controlling terminal. O_NONBLOCK keeps open from
    // waiting for a carrier and makes a full device answer EAGAIN, which WriteSynchronous relies
    // on. O_CLOEXEC keeps the descriptor out of launched programs.
    mFd_S32 = open(mDeviceName_c, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (mFd_S32 == -1) {
        std::printf("Failed to open device %s: %s\n", mDeviceName_c, std::strerror(errno));
        return;
    }
    // The destructor closes the descriptor only when mOpened_B is set, so a failed Open has to
    // close it here.
    auto fail = [this] {
        close(mFd_S32);
        mFd_S32 = -1;
    };
    if (!isatty(mFd_S32)) {
        std::printf("%s is not a tty device: %s\n", mDeviceName_c, std::strerror(errno));
        fail();
        return;
    }
    termios attributes{};
    if (tcgetattr(mFd_S32, &attributes) != 0) {
        std::printf("Failed to get device %s attributes: %s\n", mDeviceName_c, std::strerror(errno));
        fail();
        return;
    }
    if (!SetBaudRateValue(&attributes, p.BaudRate_U32)) {
        std::printf("Failed to set device %s baud rate: %s\n", mDeviceName_c, std::strerror(errno));
        fail();
        return;
    }
    // Turns off translation, echo, line editing and signal characters, so that bytes pass
    // unchanged and without waiting for a newline.
    attributes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    attributes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    attributes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    attributes.c_cc[VMIN] = 1;
    attributes.c_cc[VTIME] = 0;
    // CREAD enables the receiver; CLOCAL ignores the modem status lines, so a cable without
    // carrier detect works.
    attributes.c_cflag |= CREAD | CLOCAL;
    attributes.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    // Bad settings are gathered rather than returned at once, so each one gets its message before
    // the open is abandoned.
    bool valid = true;
    if (p.EventChar_U8 != 0) {
        std::printf("Failed to set device %s event char 0x%x \n", mDeviceName_c, p.EventChar_U8);
        valid = false;
    }
    // 0 is no parity, 1 is odd and 2 is even.
    switch (p.Parity_U8) {
    case 0: attributes.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD); break;
    case 1:
        attributes.c_cflag |= PARENB | PARODD;
        attributes.c_iflag |= INPCK | ISTRIP;
        break;
    case 2:
        attributes.c_cflag |= PARENB;
        // The attributes began as the device's current ones, so an odd setting left from earlier
        // use must be cleared.
        attributes.c_cflag &= ~static_cast<tcflag_t>(PARODD);
        attributes.c_iflag |= INPCK | ISTRIP;
        break;
    default:
        std::printf("Failed to set device %s parity %d settings\n", mDeviceName_c, p.Parity_U8);
        valid = false;
    }
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    if (p.DataBits_U8 >= 5 && p.DataBits_U8 <= 8) {
        // The size is a field of several bits, so the old value is cleared before the new one is
        // merged in. DataBits 8 picks sizes[3], CS8.
        attributes.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
        attributes.c_cflag |= sizes[p.DataBits_U8 - 5];
    } else {
        std::printf("Failed to set device %s data bits %d settings\n", mDeviceName_c, p.DataBits_U8);
        valid = false;
    }
    // 0 selects one stop bit and 2 selects two; other values, 1 included, are refused.
    if (p.StopBits_U8 == 0) {
        attributes.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    } else if (p.StopBits_U8 == 2) {
        attributes.c_cflag |= CSTOPB;
    } else {
        std::printf("Failed to set device %s stop bits %d settings\n", mDeviceName_c, p.StopBits_U8);
        valid = false;
    }
    // With software flow control the driver consumes received 0x11 and 0x13 bytes, so they do not
    // reach V_ReadData. IXANY lets any received byte resume stopped output.
    if (p.XonXoff_B) {
        attributes.c_iflag |= IXON | IXOFF | IXANY;
        attributes.c_cc[VSTART] = 0x11;
        attributes.c_cc[VSTOP] = 0x13;
    }
    if (p.RtsCts_B)
        attributes.c_cflag |= CRTSCTS;
    // The attributes have not been sent to the device yet, so they are simply dropped here.
    if (!valid || p.ExtraOption_B) {
        fail();
        return;
    }
    // Throws away bytes received or queued under the old settings.
    tcflush(mFd_S32, TCIOFLUSH);
    if (tcsetattr(mFd_S32, TCSANOW, &attributes) != 0)
        std::printf("Failed to set device %s attributes: %s\n", mDeviceName_c, std::strerror(errno));

    if (!p.Synchronous_B) {
        WYXRAWCIRCULARBUFFERPARAM queue{true, p.Head_X.SndBufferSize_U32, 0, nullptr, 0};
        mpTxBuffer_O = new WyxRawCircularBuffer(&queue);
        if (p.CpuCore_U32 != 0 || p.CpuAffinityRequest_U32 != 0) {
            mThreadParam_X.CpuCore_U32 = p.CpuCore_U32;
            mThreadParam_X.CpuAffinityRequest_U32 = p.CpuAffinityRequest_U32;
            CopyParamToTracking();
        }
        // Must be set before the thread starts, because V_OnProcessing leaves its loop as soon as
        // it finds the port not open.
        mOpened_B = true;
        mTxEvent_B = mpEvent_h[0] != nullptr;
        // A failed start leaves the port open for reading, while V_WriteData refuses data because
        // no writer is running.
        if (StartThread(false, 0) != 0)
            std::printf("Failed to start the writer of device %s\n", mDeviceName_c);
    }
    mOpened_B = true;
    p.Head_X.Status_U32 = 0;
}

bool WyxUart::S_ComputeCustomDivisor(unsigned int baseRate, unsigned int rate, unsigned int* divisor,
                                     unsigned int* achieved, unsigned int* errorPercent)
{
    if (rate == 0 || baseRate == 0)
        return false;
    // Adding half the rate rounds to the nearest divisor, and 64 bits keep the sum from
    // overflowing. Base 1500000 and rate 128000 give 12, which achieves 125000.
    unsigned int d = static_cast<unsigned int>((static_cast<std::uint64_t>(baseRate) + rate / 2) / rate);
    if (d == 0)
        d = 1;
    const unsigned int actual = baseRate / d;
    unsigned int error = 0;
    if (actual > rate)
        error = static_cast<unsigned int>((static_cast<std::uint64_t>(actual) - rate) * 100 / actual);
    else
        error = static_cast<unsigned int>((static_cast<std::uint64_t>(rate) - actual) * 100 / rate);
    if (divisor != nullptr)
        *divisor = d;
    if (achieved != nullptr)
        *achieved = actual;
    if (errorPercent != nullptr)
        *errorPercent = error;
    // The band decides, not the truncated percentage: 125000 for 128000 shows an error of 2 but
    // lies below the limit of 125440 and is refused. The outputs are filled in by then, so the
    // caller can report the closest rate.
    const std::uint64_t low = static_cast<std::uint64_t>(rate) * 98 / 100;
    const std::uint64_t high = static_cast<std::uint64_t>(rate) * 102 / 100;
    return actual >= low && actual <= high;
}

bool WyxUart::SetBaudRateValue(termios* attributes, unsigned int baudRate)
{
    if (baudRate == 0 || attributes == nullptr || mFd_S32 == -1)
        return false;
    const unsigned int constant = GetBaudRateConstantValue(baudRate);
    if (constant != 0) {
        // Changes only the structure in memory; the rate reaches the device with tcsetattr in
        // Open.
        if (cfsetispeed(attributes, constant) != 0 || cfsetospeed(attributes, constant) != 0) {
            std::printf("Failed to apply serial port %s constant baud rate %d: %s\n", mDeviceName_c, constant,
                        std::strerror(errno));
            return false;
        }
        return true;
    }
    serial_struct serial{};
    // Reads the driver's settings first, so that only the speed flags and the divisor change when
    // they are written back.
    if (ioctl(mFd_S32, TIOCGSERIAL, &serial) != 0)
        return false;
    unsigned int divisor = 0;
    unsigned int achieved = 0;
    unsigned int error = 0;
    if (!S_ComputeCustomDivisor(static_cast<unsigned int>(serial.baud_base), baudRate, &divisor, &achieved, &error)) {
        std::printf("Cannot set serial port speed to %d with 2%% error. Closest possible is %d with %d%% error\n",
                    baudRate, achieved, error);
        return false;
    }
    serial.flags = (serial.flags & ~ASYNC_SPD_MASK) | ASYNC_SPD_CUST;
    serial.custom_divisor = static_cast<int>(divisor);
    if (ioctl(mFd_S32, TIOCSSERIAL, &serial) != 0 || ioctl(mFd_S32, TIOCGSERIAL, &serial) != 0) {
        std::printf("Failed to configure serial port %s custom baud rate %d: %s\n", mDeviceName_c, achieved,
                    std::strerror(errno));
        return false;
    }
    // With ASYNC_SPD_CUST set, the driver takes 38400 to mean the base rate divided by
    // custom_divisor, so this code is needed whatever the real rate is.
    if (cfsetispeed(attributes, B38400) != 0 || cfsetospeed(attributes, B38400) != 0) {
        std::printf("Failed to apply serial port %s custom baud rate %d: %s\n", mDeviceName_c, achieved,
                    std::strerror(errno));
        return false;
    }
    return true;
}

// Returns true only once the device has accepted all bytes; on false, part of them may already
// have been sent. A size of 0 succeeds.
bool WyxUart::WriteSynchronous(const unsigned char* data, unsigned int size)
{
    if (data == nullptr || mFd_S32 == -1)
        return false;
    unsigned int done = 0;
    unsigned int waits = 0;
    while (done < size) {
        const ssize_t n = write(mFd_S32, data + done, size - done);
        if (n > 0) {
            done += static_cast<unsigned int>(n);
            // The limit applies to time without progress, so a long transfer on a slow line may
            // take longer than 5 s in total.
            waits = 0;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // The device is full: wait for room rather than spin; give up after 5 s without progress.
        pollfd p{mFd_S32, POLLOUT, 0};
        if (poll(&p, 1, 10) <= 0 && ++waits > 500)
            return false;
    }
    return true;
}

// Succeeds only if the other end, or a loopback plug, returns the same four bytes. Unread input
// would be compared in place of the echo and make it fail. The word bypasses the queue, so it has
// no fixed order relative to queued data.
unsigned int WyxUart::V_Connect(unsigned int timeout, void*, unsigned int, unsigned char*)
{
    if (!mOpened_B)
        return WYX_ERR_CONNECT;
    unsigned char word[4];
    std::memcpy(word, &LOOPBACK_WORD, sizeof(word));
    if (!WriteSynchronous(word, sizeof(word)))
        return WYX_ERR_CONNECT;
    unsigned char echo[4] = {};
    unsigned int size = sizeof(echo);
    if (V_ReadData(timeout, &size, echo) != 0 || size != 4 || std::memcmp(word, echo, 4) != 0)
        return WYX_ERR_CONNECT;
    return 0;
}

// size carries the wanted count in and the received count out, also on error or timeout, so a
// partial read is not lost. Asking for 0 bytes succeeds even on a closed port.
unsigned int WyxUart::V_ReadData(unsigned int timeout, unsigned int* size, unsigned char* buffer)
{
    if (size == nullptr)
        return WYX_ERR_READ;
    const unsigned int wanted = *size;
    if (!mOpened_B || buffer == nullptr) {
        *size = 0;
        return wanted != 0 ? WYX_ERR_READ : 0;
    }
    unsigned int done = 0;
    unsigned int errors = 0;
    const std::uint32_t start = Wyx_GetTickCount();
    while (done < wanted) {
        int waiting = 0;
        if (ioctl(mFd_S32, FIONREAD, &waiting) != 0) {
            std::printf("Failed ioctl device %s FIONREAD: %s\n", mDeviceName_c, std::strerror(errno));
            // A failed query counts as nothing waiting and not as a read error, so the timeout
            // ends the loop.
            waiting = 0;
        }
        if (waiting > 0) {
            const unsigned int chunk = std::min(static_cast<unsigned int>(waiting), wanted - done);
            const ssize_t n = read(mFd_S32, buffer + done, chunk);
            if (n < 0) {
                std::printf("Error reading device %s : %s\n", mDeviceName_c, std::strerror(errno));
                ++errors;
            } else {
                done += static_cast<unsigned int>(n);
            }
        }
        if (done == wanted)
            break;
        // A timeout of 0 means a single pass: with 10 wanted and 4 waiting, size becomes 4 and the
        // result is WYX_ERR_READ.
        if (errors >= MAX_READ_ERRORS || timeout == 0) {
            *size = done;
            return WYX_ERR_READ;
        }
        // The unsigned subtraction stays right when the tick wraps. A timeout of 0xFFFFFFFF can
        // never be exceeded and waits without limit.
        if (Wyx_GetTickCount() - start > timeout) {
            *size = done;
            return WYX_ERR_TIMEOUT;
        }
        Wyx_Sleep(1);
    }
    *size = done;
    return 0;
}

// With a queue, 0 means the bytes were accepted for sending, not that they were sent. The timeout
// is ignored.
unsigned int WyxUart::V_WriteData(unsigned int, unsigned int* size, const unsigned char* buffer)
{
    if (!mOpened_B || size == nullptr || buffer == nullptr)
        return WYX_ERR_WRITE;
    if (mpTxBuffer_O == nullptr)
        return WriteSynchronous(buffer, *size) ? 0 : WYX_ERR_WRITE;
    // Nothing queued would ever be sent without the writer.
    if (!IsThreadRunning())
        return WYX_ERR_WRITE;
    if (*size == 0)
        return 0;
    // Checks for room first, so a block that is too large is refused rather than queued in part.
    if (mpTxBuffer_O->GetNbFreeElement() < *size || mpTxBuffer_O->PushBuffer(*size, buffer) != 0)
        return WYX_ERR_WRITE;
    return SignalEvent(0) == 0 ? 0 : WYX_ERR_WRITE;
}

int WyxUart::V_OnProcessing(unsigned int)
{
    if (mpTxBuffer_O == nullptr)
        return 0;
    // The writer's own buffer, made on its thread at its first pass (a
    // thread-local one would weigh on every thread of the process).
    if (!mpWriteBuffer_O)
        mpWriteBuffer_O = std::make_unique<unsigned char[]>(WRITER_BUFFER);
    unsigned char* buffer = mpWriteBuffer_O.get();
    // Checked before each block, so a stop request waits for at most one WriteSynchronous call.
    while (mOpened_B && !IsStopRequested()) {
        unsigned int size = WRITER_BUFFER;
        if (mpTxBuffer_O->PopBuffer(&size, buffer) != 0)
            break;
        // The block has already left the queue, so its unsent bytes are not tried again.
        if (!WriteSynchronous(buffer, size))
            return -1;
    }
    return 0;
}

unsigned int WyxUart::V_GetStatus(WYXCOMCHANNELSTATUS* status)
{
    if (!mOpened_B || status == nullptr)
        return WYX_ERR_IO;
    int in = 0;
    int out = 0;
    if (ioctl(mFd_S32, FIONREAD, &in) != 0 || ioctl(mFd_S32, TIOCOUTQ, &out) != 0) {
        status->NbIn_U32 = 0;
        status->NbOut_U32 = 0;
        std::printf("Failed ioctl device %s FIONREAD or TIOCOUTQ: %s\n", mDeviceName_c, std::strerror(errno));
        return WYX_ERR_IO;
    }
    unsigned int queued = 0;
    if (mpTxBuffer_O != nullptr)
        queued = mpTxBuffer_O->IsFixedMode() ? mpTxBuffer_O->GetNbElement() : mpTxBuffer_O->GetNbByteUsed();
    status->NbIn_U32 = static_cast<std::uint32_t>(in);
    // Takes the larger count, not the sum: 100 queued and 40 in the driver give 100. It is 0 only
    // when both are empty, which V_PurgeData waits for.
    status->NbOut_U32 = std::max(queued, static_cast<unsigned int>(out));
    status->Connected_B = true;
    return 0;
}

unsigned int WyxUart::V_PurgeData(unsigned int timeout)
{
    if (!mOpened_B)
        return 0;
    const std::uint32_t start = Wyx_GetTickCount();
    WYXCOMCHANNELSTATUS status{};
    // Discards input while output drains. The body runs at least once, so even a timeout of 0
    // clears the input. Running out of time still returns 0.
    do {
        V_GetStatus(&status);
        Wyx_Sleep(0);
        tcflush(mFd_S32, TCIFLUSH);
    } while (status.NbOut_U32 != 0 && Wyx_GetTickCount() - start < timeout);
    return 0;
}

bool WyxUart::SetRtsDtrState(bool skip, unsigned char rts, unsigned char dtr)
{
    if (skip || !mOpened_B)
        return false;
    struct Line {
        unsigned char value;
        int bit;
        const char* name;
    } lines[] = {{dtr, TIOCM_DTR, "dtr"}, {rts, TIOCM_RTS, "rts"}};
    for (const Line& line : lines) {
        // 1 switches a line on, 0 switches it off, and a larger value leaves it as it is.
        if (line.value > 1)
            continue;
        int bits = line.bit;
        // These requests touch only the given bit. DTR goes first, so it stays changed if RTS then
        // fails.
        if (ioctl(mFd_S32, line.value == 1 ? TIOCMBIS : TIOCMBIC, &bits) != 0) {
            std::printf("Failed to set device %s %s %s: %s\n", mDeviceName_c, line.name, line.value == 1 ? "on" : "off",
                        std::strerror(errno));
            return false;
        }
    }
    return true;
}

// Returns 0 both when the terminator arrived and when the buffer filled up, so the caller must
// look at the end of the data to tell them apart. The terminator stays in the buffer and in the
// count, and no null is added.
unsigned int WyxUart::ReadUntilString(unsigned int timeout, unsigned int* size, unsigned char* buffer,
                                      const unsigned char* terminator)
{
    if (size == nullptr || buffer == nullptr)
        return WYX_ERR_READ;
    if (!mOpened_B) {
        *size = 0;
        return WYX_ERR_READ;
    }
    if (*size == 0)
        return WYX_ERR_READ;
    // Reads byte by byte until the terminator has arrived, the buffer is full or the time is over.
    const unsigned int capacity = *size;
    // The terminator is null-terminated text, so it cannot contain a zero byte. Null or empty
    // means reading until the buffer is full.
    const std::size_t termLength =
        terminator != nullptr ? std::strlen(reinterpret_cast<const char*>(terminator)) : 0;
    unsigned int done = 0;
    const std::uint32_t start = Wyx_GetTickCount();
    while (done < capacity) {
        unsigned int one = 1;
        const std::uint32_t elapsed = Wyx_GetTickCount() - start;
        // Each byte gets only what is left of the total: 30 ms into a timeout of 100 leaves 70. At
        // 0, V_ReadData still takes a byte that is already waiting.
        const unsigned int left = elapsed >= timeout ? 0 : timeout - elapsed;
        if (V_ReadData(left, &one, buffer + done) != 0 || one != 1) {
            *size = done;
            return WYX_ERR_TIMEOUT;
        }
        ++done;
        // Compares the newest bytes: for "OK\r\n" and terminator "\r\n" it matches at done 4, on
        // bytes 2 and 3.
        if (termLength > 0 && done >= termLength && std::memcmp(buffer + done - termLength, terminator, termLength) == 0)
            break;
    }
    *size = done;
    return 0;
}
