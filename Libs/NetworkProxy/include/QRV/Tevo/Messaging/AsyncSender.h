#pragma once
// Sends commands to one peer over a ticketed command client without making
// the caller wait: Send copies the payload into a pooled buffer, queues it and
// wakes the driving thread, which writes, reads the replies and reports every
// command exactly once to the response callback (accepted with the reply's
// data, or failed). No retries.
#include <QRV/Generic/Memory/Descriptor.h>
#include <QRV/Generic/Memory/SgList.h>
#include <QRV/Generic/Profiler/Profiler.h>
#include <QRV/Generic/StrongType.h>
#include <QRV/SockApi/ISocket.h>
#include <QRV/SockApi/Logger.h>
#include <QRV/Tevo/Clock.h>
#include <QRV/Tevo/DataModel/Bandwidth.h>
#include <QRV/Tevo/Messaging/Records.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace QRV::Tevo::Messaging {

struct _Ticket {};
using Ticket = QRV::Generic::StrongType<std::uint32_t, _Ticket>;

class AsyncSender : public QRV::SockApi::ISocketForwarder {
public:
    using ResponseCallback = std::function<void(bool accepted, Ticket ticket, CmdId command,
                                                const QRV::Generic::Memory::Descriptor& reply)>;
    using RttStat = QRV::Generic::Stat<std::chrono::nanoseconds>;
    static constexpr unsigned ReceiveSize = 524288;

    AsyncSender();
    ~AsyncSender() override;
    AsyncSender(const AsyncSender&) = delete;
    AsyncSender& operator=(const AsyncSender&) = delete;

    bool Connect(const QRV::SockApi::Endpoint& endpoint);
    QRV::SockApi::Endpoint GetEndpoint() const;
    // An empty callback detaches the current one. Always true.
    bool RegisterResponseCallback(ResponseCallback callback);
    void SetLogger(std::shared_ptr<QRV::SockApi::ILogger> logger);
    void SetClock(NowFunction now);

    // Any thread. The ticket is set even when the call fails.
    bool Send(CmdId command, const QRV::Generic::Memory::ISgList& payload, const std::chrono::nanoseconds& timeout,
              Ticket& ticket);

    // The driving thread.
    bool ProcessTx();
    bool ProcessRx();
    // The driving thread, while it is awake and sure to come back to the queue before it
    // sleeps or returns to its caller: from AwakeUntilQueueSeen to QueueSeen, a Send into an
    // empty queue marks it for this thread instead of signalling the wake-up event (a datagram
    // sent, received and drained for a thread that is not asleep). QueueSeen ends it and says
    // whether a Send marked the queue meanwhile; WriteQueued then writes what is queued, as
    // ProcessTx does, without draining the wake-up event (nothing was signalled). Outside
    // these calls, and for a sender driven by ProcessByPolling, every Send signals as before.
    void AwakeUntilQueueSeen();
    bool QueueMarked() const;
    bool QueueSeen();
    bool WriteQueued();
    // Which of the sender's descriptors a poller saw: its wake-up (what is queued is to be
    // written) or its connection (replies are to be read).
    bool IsWakeUp(int descriptor) const;
    bool IsConnection(int descriptor) const;
    void CheckTimeout();
    void ProcessByPolling();
    // Writes what is queued, closes the connection, fails what is in flight.
    void Close();

    // Any thread.
    unsigned GetNbInQueue() const;
    DataModel::Bandwidth GetBandwidth() const;
    RttStat GetRttStats() const;
    void ResetStats();
    std::uint32_t GetNbConsecutiveFailure() const;
    void ResetFailures();

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace QRV::Tevo::Messaging
