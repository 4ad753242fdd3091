#pragma once
// The command channel to the storage unit's management service: one request
// record out as a ticketed command, one reply record back. Structured records
// travel as KLV streams, scalars and status replies as decimal text.
#include <QRV/STRV/Data/Collection.h>
#include <QRV/STRV/Data/Disk.h>
#include <QRV/STRV/Data/FirmwareUpdate.h>
#include <QRV/STRV/Data/Orchestrator.h>
#include <QRV/STRV/Data/Partition.h>
#include <QRV/STRV/Data/Records.h>
#include <QRV/STRV/Helpers/Serializer.h>
#include <QRV/SockApi/Logger.h>

#include <memory>
#include <string>
#include <type_traits>

namespace QRV::STRV::Api {

// The number rule of scalar replies: the text as strtoull reads it (leading
// blanks and a sign allowed, text after the digits ignored). False when no
// digit starts the text or the value passes 64 bits.
bool ParseUnsigned(const Helpers::SerializedStream& stream, unsigned long long& value);

// One scalar argument or reply: u32, bool or text.
template <typename T>
class OneArgument : public Helpers::ISerializable {
    static_assert(std::is_same_v<T, unsigned int> || std::is_same_v<T, bool> || std::is_same_v<T, std::string>,
                  "scalar arguments are u32, bool or text");

public:
    OneArgument() = default;
    explicit OneArgument(T value) : m_value(std::move(value)) {}

    const T& Get() const { return m_value; }
    void Set(T value) { m_value = std::move(value); }

    Helpers::SerializedStream Serialize() const override
    {
        if constexpr (std::is_same_v<T, std::string>)
            return Helpers::SerializedStream(m_value);
        else if constexpr (std::is_same_v<T, bool>)
            return Helpers::SerializedStream(std::string(m_value ? "1" : "0"));
        else
            return Helpers::SerializedStream(std::to_string(m_value));
    }
    bool Deserialize(const Helpers::SerializedStream& stream) override
    {
        if constexpr (std::is_same_v<T, std::string>) {
            m_value = stream.ToString();
            return true;
        } else {
            unsigned long long v = 0;
            if (!ParseUnsigned(stream, v)) {
                Clear();
                return false;
            }
            if constexpr (std::is_same_v<T, bool>) {
                m_value = v != 0;
            } else {
                if (v > 0xFFFFFFFFull)
                    return false; // kept as it was
                m_value = static_cast<unsigned int>(v);
            }
            return true;
        }
    }
    void Clear() override { m_value = T(); }

private:
    T m_value{};
};

// An empty request; any reply is accepted.
class NoArgument : public Helpers::ISerializable {
public:
    Helpers::SerializedStream Serialize() const override { return {}; }
    bool Deserialize(const Helpers::SerializedStream&) override { return true; }
    void Clear() override {}
};

namespace Common {

namespace Connection {

// A sink that an embedding application may give the channel for its log lines.
class ILogger {
public:
    virtual ~ILogger() = default;
    virtual void Log(const std::string& text) = 0;
};

} // namespace Connection

// Passes the socket layer's lines on to the sink; without one they are dropped.
template <typename Sink>
class SockApiLogger : public QRV::SockApi::ILogger {
public:
    void DoLog(level, const QRV::Generic::stack_string<256>& message) override
    {
        if (m_sink)
            m_sink->Log(std::string(message.c_str()));
    }
    level GetLevel() const override { return m_level; }
    void SetSink(std::shared_ptr<Sink> sink) { m_sink = std::move(sink); }

private:
    std::shared_ptr<Sink> m_sink;
    level m_level = error;
};

namespace Connection {

class ApiSender {
public:
    static constexpr unsigned DefaultTimeoutMs = 5000;

    // Connects at once; an unreachable unit shows at the first Send. An endpoint
    // longer than 32 characters throws std::length_error.
    ApiSender(const std::string& endpoint, unsigned int bufferSize);
    ~ApiSender();
    ApiSender(const ApiSender&) = delete;
    ApiSender& operator=(const ApiSender&) = delete;

    bool Connect(const std::string& endpoint);
    void Close();
    unsigned int GetDefaultTimeout() const;
    void SetDefaultTimeout(unsigned int ms);
    void SetLogger(std::shared_ptr<ILogger> sink);

    // Clears the reply, sends the request and decodes the reply into it. False
    // (reply left cleared) when nothing usable came back in time.
    bool Send(unsigned int command, const Helpers::ISerializable& request, Helpers::ISerializable& reply,
              unsigned int timeoutMs);
    bool Send(unsigned int command, const Helpers::ISerializable& request, Helpers::ISerializable& reply);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace Connection
} // namespace Common

namespace Management {

// One method per command of the management service; each gives true on
// success (a decoded record, or status 0).
class Cmd {
public:
    static constexpr unsigned BufferSize = 1u << 20;
    static constexpr unsigned FirmwareTimeoutMs = 300000;

    enum Id : unsigned {
        IdGetVersion = 0,
        IdGetFeatures = 1,
        IdSetFeatures = 2,
        IdSetConfiguration = 3,
        IdGetDisksInfo = 4,
        IdGetPartitionsInfo = 5,
        IdDisconnect = 7,
        IdReconnect = 8,
        IdMarkBdsOfPartitionAsWritten = 9,
        IdGetLogChannels = 10,
        IdSetLogChannels = 11,
        IdEnableAutoRebuild = 12,
        IdGetSystemReady = 13,
        IdGetOrchestratorInfo = 14,
        IdSetTimeout = 15,
        IdUpdateFirmware = 16,
        IdResetStats = 17,
        IdAllowUDSProcessing = 18,
    };

    explicit Cmd(const std::string& endpoint);

    bool GetVersion(Data::Version& version);
    bool GetFeatures(Data::Features& features);
    bool SetFeatures(const Data::Features& features);
    bool SetConfiguration(const Data::Collection<Data::PartitionConfig>& config);
    bool GetDisksInfo(Data::Collection<Data::DiskImpl::Disk>& disks);
    bool GetPartitionsInfo(Data::Collection<Data::Partition>& partitions);
    bool DEBUG_Disconnect(std::string drive);
    bool DEBUG_Reconnect(std::string drive);
    bool DEBUG_MarkBdsOfPartitionAsWritten(unsigned int partition);
    bool DEBUG_GetLogChannels(Data::Collection<Data::LogChannel>& channels);
    bool DEBUG_SetLogChannels(Data::Collection<Data::LogChannel> channels);
    bool DEBUG_SetLogChannel(Data::LogChannel channel);
    bool DEBUG_EnableAutoRebuild(bool on);
    bool GetSystemReady(Data::SystemReady& ready);
    bool GetOrchestratorInfo(Data::OrchestratorImpl::Orchestrator& orchestrator);
    bool DEBUG_SetTimeout(unsigned int timeout);
    bool UpdateFirmware(const Data::FirmwareUpdate& update);
    bool DEBUG_ResetStats();
    bool DEBUG_AllowUDSProcessing(bool on);

    // Closes the connection; the next command reconnects.
    void Close() { m_sender.Close(); }
    // The reply time-out of every command but the firmware update (5,000 ms).
    unsigned int GetDefaultTimeout() const { return m_sender.GetDefaultTimeout(); }
    void SetDefaultTimeout(unsigned int ms) { m_sender.SetDefaultTimeout(ms); }
    void SetLogger(std::shared_ptr<Common::Connection::ILogger> sink) { m_sender.SetLogger(std::move(sink)); }

private:
    bool Status(unsigned int command, const Helpers::ISerializable& request, unsigned int timeoutMs);
    bool Status(unsigned int command, const Helpers::ISerializable& request);

    Common::Connection::ApiSender m_sender;
};

} // namespace Management
} // namespace QRV::STRV::Api
