#pragma once

#include "Qrv/Common/Messaging/EndPoint.h"
#include "Qrv/Common/Messaging/Message.h"

#include <gtest/gtest.h>
#include <zmq.hpp>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <QrvTest/TempFolder.h>

namespace Qrv::Common::Messaging::Testing {

using Frames = std::vector<std::string>;

// A fixture with a temporary folder for ipc:// endpoints and a context for the
// raw ZeroMQ peers that check the frames on the wire.
class MessagingTest : public ::testing::Test
{
protected:
    void SetUp() override;

    // ipc:// endpoint of a file in the temporary folder.
    EndPoint Ipc(const std::string& name) const;

    // A raw socket with a bounded receive time and no linger.
    zmq::socket_t RawSocket(zmq::socket_type type);

    QrvTest::TempFolder made{"qrvmsg-"};
    zmq::context_t rawContext;
    std::string folder;
};

// Receives one multipart message, waiting at most `timeout`; empty on timeout.
Frames ReceiveFrames(zmq::socket_t& socket, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
void SendFrames(zmq::socket_t& socket, const Frames& frames);

std::string Text(const Message& message);
std::string Bytes(std::initializer_list<unsigned char> bytes);

// The TCP endpoint a raw socket bound to tcp://127.0.0.1:* got.
std::string LastEndpoint(zmq::socket_t& socket);

// A loopback TCP endpoint that was free a moment ago.
EndPoint FreeTcpEndpoint(zmq::context_t& context);

// Builds a server on an endpoint that ZeroMQ may still be releasing in the
// background (a closed listener): retries for at most about 2 s.
template <typename Build>
auto BindWhenFree(Build build) -> decltype(build())
{
    for (int attempt = 0;; ++attempt) {
        try {
            return build();
        } catch (const std::exception&) {
            if (attempt == 200) {
                throw;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

} // namespace Qrv::Common::Messaging::Testing
