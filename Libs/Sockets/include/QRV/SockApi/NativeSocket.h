#pragma once
// Thin wrappers of the BSD socket calls (timeouts, scattered sends, error
// texts) and the endpoint strings "scheme://address:port".
#include <QRV/Generic/Memory/SgList.h>
#include <QRV/Generic/StackString.h>
#include <QRV/SockApi/Logger.h>

#include <chrono>
#include <memory>

struct sockaddr;

namespace QRV::SockApi {

using Endpoint = QRV::Generic::stack_string<32>;

class NativeSocket {
public:
    static int MakeSocket(int family, int type, int protocol);
    static int InvalidSocket() { return -1; }
    static bool IsValid(int descriptor) { return descriptor != -1; }
    static void Close(int descriptor);
    static int Connect(int descriptor, const sockaddr* address, unsigned length, ILogger* logger);
    // Timed connect of a non-blocking socket: 0 connected, -1 failed.
    static int Connect(int descriptor, const sockaddr* address, unsigned length,
                       const std::chrono::nanoseconds& timeout, ILogger* logger);
    static int Send(int descriptor, const QRV::Generic::Memory::ISgList& list, ILogger* logger);
    static int Send(int descriptor, const QRV::Generic::Memory::ISgList& list, const sockaddr* destination,
                    unsigned length, ILogger* logger);
    static int Read(int descriptor, char* buffer, unsigned size, std::chrono::nanoseconds& timeout,
                    sockaddr* sender, unsigned* senderLength, ILogger* logger);
    static int Read(int descriptor, char* buffer, unsigned size, std::chrono::nanoseconds& timeout,
                    ILogger* logger);
    // Reads until size bytes are in; the time spent is deducted from timeout.
    static int ReadExact(int descriptor, char* buffer, unsigned size, std::chrono::nanoseconds& timeout,
                         ILogger* logger);
    // Looks at up to size waiting bytes of a stream without taking them: a timed read (the
    // time spent is deducted from timeout) whose bytes stay on the connection. With waitFirst
    // and a timeout, the wait comes before the first look (a reader that has just asked for data).
    static int Peek(int descriptor, char* buffer, unsigned size, std::chrono::nanoseconds& timeout, bool waitFirst,
                    ILogger* logger);
    static QRV::Generic::stack_string<64> GetIp(const sockaddr* address);
    static int GetPort(int descriptor, ILogger* logger);
    static void Test_SendScattered(bool on);

private:
    static constexpr std::uint32_t MaxGather = 128;
    static int Gather(int descriptor, const QRV::Generic::Memory::ISgList& list, const sockaddr* destination,
                      unsigned length, ILogger* logger);
    static int Finish(int descriptor, long n, unsigned size, sockaddr* sender, unsigned* senderLength,
                      unsigned length, bool checkTruncation, ILogger* logger);
    static int TimedRead(const char* who, int descriptor, char* buffer, unsigned size,
                         std::chrono::nanoseconds& timeout, sockaddr* sender, unsigned* senderLength,
                         int flags, bool checkTruncation, ILogger* logger, bool waitFirst = false);
};

int GetErrno();
QRV::Generic::stack_string<256> GetStrErrno(int error);

Endpoint make_endpoint(const char* scheme, unsigned schemeLength, const char* address, unsigned addressLength,
                       int port);
Endpoint make_endpoint(const char* scheme, const char* address, int port);

class Parser {
public:
    static bool StartsWith(const Endpoint& endpoint, const char* prefix, unsigned length);
    // Never throws: a scheme of more than three characters, a bad address or a
    // port outside 0..65535 make it return false.
    static bool ParseEndpoint(const Endpoint& endpoint, QRV::Generic::stack_string<3>& scheme,
                              unsigned int& address, int& port);
};

class SocketInit {
public:
    SocketInit();
    ~SocketInit();
};
extern std::shared_ptr<SocketInit> GL_pSocketInit_O;

} // namespace QRV::SockApi
