/*
 * Sends numbered commands to the storage unit through a socket client and turns the answers into
 * typed records. Queries pass the caller's record straight to ApiSender::Send, while commands that
 * only change something go through Status, which reads a single number and takes 0 as success.
 * Send clears the record, serializes the request, waits for the answer and deserializes it. The
 * client, the default timeout and the logger live in one State per sender, so they are shared by
 * all commands of a Cmd object.
 */
#include <QRV/STRV/Api/Cmd.h>

#include <QRV/Generic/Memory/SgList.h>
#include <QRV/SockApi/Cmd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace QRV::STRV::Api {

// Reads a leading decimal number and ignores what follows it: "12abc" gives 12. Text without
// digits and numbers beyond 64 bits, such as 18446744073709551616, return false and leave value
// untouched.
bool ParseUnsigned(const Helpers::SerializedStream& stream, unsigned long long& value)
{
    const std::string text = stream.ToString(); // stops at an embedded NUL for strtoull
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoull reports overflow through errno and never clears it on success, so an ERANGE left by
    // an earlier call would make a good number look out of range.
    errno = 0;
    const unsigned long long v = std::strtoull(begin, &end, 10);
    if (end == begin || errno == ERANGE)
        return false;
    value = v;
    return true;
}

namespace Common::Connection {

struct ApiSender::State {
    explicit State(unsigned bufferSize) : client(bufferSize) {}

    QRV::SockApi::CmdClient client;
    unsigned int defaultTimeout = DefaultTimeoutMs;
    // Created together with the client and kept for its whole life; SetLogger only exchanges the
    // sink behind it, so the client need not be told about a new sink.
    std::shared_ptr<SockApiLogger<ILogger>> logger = std::make_shared<SockApiLogger<ILogger>>();
};

ApiSender::ApiSender(const std::string& endpoint, unsigned int bufferSize) : m_state(std::make_unique<State>(bufferSize))
{
    // The logger is installed before connecting, so it is already in place for the first attempt.
    m_state->client.SetLogger(m_state->logger);
    m_state->client.Connect(QRV::SockApi::Endpoint(endpoint)); // result shows at the first Send
}

ApiSender::~ApiSender()
{
    // Detaches the logger while the client still exists, then gives up this reference before the
    // State and its client are destroyed.
    m_state->client.SetLogger(nullptr);
    m_state->logger.reset();
}

bool ApiSender::Connect(const std::string& endpoint) { return m_state->client.Connect(QRV::SockApi::Endpoint(endpoint)); }

void ApiSender::Close() { m_state->client.Close(); }

unsigned int ApiSender::GetDefaultTimeout() const { return m_state->defaultTimeout; }

void ApiSender::SetDefaultTimeout(unsigned int ms) { m_state->defaultTimeout = ms; }

void ApiSender::SetLogger(std::shared_ptr<ILogger> sink) { m_state->logger->SetSink(std::move(sink)); }

// Returns false both when no answer arrives and when the answer cannot be read as the given
// record, so a caller cannot tell the two apart from the result.
bool ApiSender::Send(unsigned int command, const Helpers::ISerializable& request, Helpers::ISerializable& reply,
                     unsigned int timeoutMs)
{
    // Clearing first means that a failed exchange does not leave the values of an earlier reply in
    // the caller's record.
    reply.Clear();
    // The list below is built from this stream's pointer and size, so the stream has to stay alive
    // until SendSynchronous returns.
    const Helpers::SerializedStream out = request.Serialize();
    QRV::Generic::Memory::SgList<1> list;
    list.Add(QRV::Generic::Memory::Descriptor(out.data(), out.size()));
    // Milliseconds become nanoseconds. The widening comes before the multiplication because 5000
    // ms is already 5,000,000,000 ns, more than 32 bits hold.
    const std::chrono::nanoseconds timeout(static_cast<std::int64_t>(timeoutMs) * 1000000);
    const QRV::Generic::Memory::Descriptor answer = m_state->client.SendSynchronous(command, list, timeout);
    // Only a null pointer counts as no answer; an empty answer with a valid pointer still goes to
    // Deserialize, which decides.
    if (!answer.GetPointer())
        return false;
    return reply.Deserialize(Helpers::SerializedStream(answer.GetPointer(), answer.GetSize()));
}

bool ApiSender::Send(unsigned int command, const Helpers::ISerializable& request, Helpers::ISerializable& reply)
{
    return Send(command, request, reply, m_state->defaultTimeout);
}

} // namespace Common::Connection

namespace Management {

Cmd::Cmd(const std::string& endpoint) : m_sender(endpoint, BufferSize) {}

// True needs both a readable answer and a status of 0. A refusal by the unit and a failed exchange
// both come back as false.
bool Cmd::Status(unsigned int command, const Helpers::ISerializable& request, unsigned int timeoutMs)
{
    OneArgument<unsigned int> status;
    return m_sender.Send(command, request, status, timeoutMs) && status.Get() == 0;
}

bool Cmd::Status(unsigned int command, const Helpers::ISerializable& request)
{
    // The default is looked up on each call, so a changed default applies from the next command
    // on.
    return Status(command, request, m_sender.GetDefaultTimeout());
}

bool Cmd::GetVersion(Data::Version& version) { return m_sender.Send(IdGetVersion, NoArgument(), version); }
bool Cmd::GetFeatures(Data::Features& features) { return m_sender.Send(IdGetFeatures, NoArgument(), features); }
bool Cmd::SetFeatures(const Data::Features& features) { return Status(IdSetFeatures, features); }
bool Cmd::SetConfiguration(const Data::Collection<Data::PartitionConfig>& config)
{
    return Status(IdSetConfiguration, config);
}
bool Cmd::GetDisksInfo(Data::Collection<Data::DiskImpl::Disk>& disks)
{
    return m_sender.Send(IdGetDisksInfo, NoArgument(), disks);
}
bool Cmd::GetPartitionsInfo(Data::Collection<Data::Partition>& partitions)
{
    return m_sender.Send(IdGetPartitionsInfo, NoArgument(), partitions);
}
bool Cmd::DEBUG_Disconnect(std::string drive) { return Status(IdDisconnect, OneArgument<std::string>(std::move(drive))); }
bool Cmd::DEBUG_Reconnect(std::string drive) { return Status(IdReconnect, OneArgument<std::string>(std::move(drive))); }
bool Cmd::DEBUG_MarkBdsOfPartitionAsWritten(unsigned int partition)
{
    return Status(IdMarkBdsOfPartitionAsWritten, OneArgument<unsigned int>(partition));
}
bool Cmd::DEBUG_GetLogChannels(Data::Collection<Data::LogChannel>& channels)
{
    return m_sender.Send(IdGetLogChannels, NoArgument(), channels);
}
bool Cmd::DEBUG_SetLogChannels(Data::Collection<Data::LogChannel> channels) { return Status(IdSetLogChannels, channels); }
bool Cmd::DEBUG_SetLogChannel(Data::LogChannel channel)
{
    // Sends a collection of one entry under the same command id as the full list.
    return DEBUG_SetLogChannels(Data::Collection<Data::LogChannel>({std::move(channel)}));
}
bool Cmd::DEBUG_EnableAutoRebuild(bool on) { return Status(IdEnableAutoRebuild, OneArgument<bool>(on)); }
bool Cmd::GetSystemReady(Data::SystemReady& ready) { return m_sender.Send(IdGetSystemReady, NoArgument(), ready); }
bool Cmd::GetOrchestratorInfo(Data::OrchestratorImpl::Orchestrator& orchestrator)
{
    return m_sender.Send(IdGetOrchestratorInfo, NoArgument(), orchestrator);
}
bool Cmd::DEBUG_SetTimeout(unsigned int timeout) { return Status(IdSetTimeout, OneArgument<unsigned int>(timeout)); }
// Uses its own fixed timeout, so SetDefaultTimeout has no influence on a firmware update.
bool Cmd::UpdateFirmware(const Data::FirmwareUpdate& update) { return Status(IdUpdateFirmware, update, FirmwareTimeoutMs); }
bool Cmd::DEBUG_ResetStats() { return Status(IdResetStats, NoArgument()); }
bool Cmd::DEBUG_AllowUDSProcessing(bool on) { return Status(IdAllowUDSProcessing, OneArgument<bool>(on)); }

} // namespace Management
} // namespace QRV::STRV::Api
