#pragma once
// Datagram endpoints of the embedded boards' command protocol: one socket, one
// peer address, typed reads and writes in big-endian order.
#include <netinet/in.h>

#include <chrono>
#include <string>

namespace ZuqUtils {

class CTransport {
public:
    CTransport();
    virtual ~CTransport();
    CTransport(const CTransport&) = delete;
    CTransport& operator=(const CTransport&) = delete;

    virtual int read(void* buffer, unsigned size) = 0;
    virtual int read(unsigned char* value) = 0;
    virtual int read(unsigned short* value) = 0;
    virtual int read(unsigned int* value) = 0;
    virtual int read(unsigned long long* value) = 0;
    virtual int read(signed char* value) = 0;
    virtual int read(short* value) = 0;
    virtual int read(int* value) = 0;
    virtual int read(long long* value) = 0;
    virtual int write(const void* data, unsigned size) = 0;
    virtual int write(const std::string& text) = 0;
    virtual int write(const char* text) = 0;
    virtual int write(unsigned char value) = 0;
    virtual int write(unsigned short value) = 0;
    virtual int write(unsigned int value) = 0;
    virtual int write(unsigned long long value) = 0;
    virtual int write(signed char value) = 0;
    virtual int write(short value) = 0;
    virtual int write(int value) = 0;
    virtual int write(long long value) = 0;

    void setAnyAddr(unsigned short port);
    // -1 for a null or malformed dotted address (never taken as a broadcast).
    int setAddrByIp(const char* address, unsigned short port);
    int setAddrByHost(const char* host, unsigned int port);
    int bind();
    int getPort();
    void close();
    static unsigned getMaxRecvBufferSize();
    static unsigned getMaxSendBufferSize();
    int setOption(int level, int option, const void* value, int length);
    int getOption(int level, int option, void* value, int* length);
    int setRecvTimeout(unsigned seconds, unsigned milliseconds);
    int setSendTimeout(unsigned seconds, unsigned milliseconds);

    int getSocket() const { return m_socket; }
    const sockaddr_in& getPeer() const { return m_address; }

protected:
    int m_socket = -1;
    sockaddr_in m_address{};
    unsigned m_addressLength = sizeof(sockaddr_in);
    // Receive time-out as set; 0 = wait for ever.
    std::chrono::milliseconds m_recvTimeout{0};
};

class CTransportUdp : public CTransport {
public:
    CTransportUdp(unsigned timeoutMicroseconds, unsigned bufferSize);

    // One datagram. With a configured peer, datagrams from other hosts are
    // dropped; with the any address, the sender becomes the peer.
    int read(void* buffer, unsigned size) override;
    int read(unsigned char* value) override;
    int read(unsigned short* value) override;
    int read(unsigned int* value) override;
    int read(unsigned long long* value) override;
    int read(signed char* value) override;
    int read(short* value) override;
    int read(int* value) override;
    int read(long long* value) override;
    int write(const void* data, unsigned size) override;
    int write(const std::string& text) override;
    int write(const char* text) override;
    int write(unsigned char value) override;
    int write(unsigned short value) override;
    int write(unsigned int value) override;
    int write(unsigned long long value) override;
    int write(signed char value) override;
    int write(short value) override;
    int write(int value) override;
    int write(long long value) override;

    // Drops every datagram already waiting on the socket; returns how many.
    int drain();

private:
    template <typename T> int readInteger(T* value);
    template <typename T> int writeInteger(T value);
};

} // namespace ZuqUtils
