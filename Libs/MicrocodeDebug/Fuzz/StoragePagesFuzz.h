#pragma once
// The body of the storage-unit pages' fuzz target, also run by the unit
// tests: a command board on loopback answers the snapshot's refresh commands
// with replies cut from the input, then every page and view of the screen
// draws after a key sequence taken from the input.
//
// Input: byte 0 the number of keys k (at most 63), then k key bytes (an index
// into the keys the pages take), then 56 bytes of the microcode's debug
// record, then the replies to the version, drives, partitions, log-channel
// and orchestrator commands in that order, each a 16-bit length (big-endian;
// 0xFFFF: the command fails) and its bytes; missing bytes are empty replies.
#include "IYQ4DebugScreen.h"
#include "YQ4DebugScreen.h"

#include <QRV/STRV/Api/Cmd.h>
#include <QRV/STRV/Api/System.h>
#include <Sim/PeerBoards/CommandBoard.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace MicrocodeFuzz {

class StoragePagesRig {
public:
    static constexpr unsigned Commands[5] = {0, 4, 5, 10, 14};
    static constexpr unsigned Keys[] = {0,      9,      27,     32,     '+',    '-',    'R',    'D',    'T',
                                        0x4009, 0x4020, 0x210D, 0x210E, 0x210F, 0x2110, 0x2112, 0x2114, 274,
                                        276,    'x',    13,     0x304C};

    StoragePagesRig()
    {
        for (unsigned id : Commands)
            m_board.Register(static_cast<int>(id), [this, id](const unsigned char*, unsigned, auto& reply) {
                std::lock_guard lock(m_lock);
                const auto it = m_replies.find(id);
                if (it == m_replies.end())
                    return true;
                if (!it->second.ok)
                    return false;
                return it->second.bytes.empty() ||
                       reply.Add(it->second.bytes.data(), static_cast<std::uint32_t>(it->second.bytes.size()));
            });
        m_port = m_board.Start("tcp://127.0.0.1:0");
        m_system = std::make_unique<QRV::STRV::Api::Management::System>("tcp://127.0.0.1:" + std::to_string(m_port));
        m_system->GetChannel().SetDefaultTimeout(1000);
        IYQ4DebugScreen::BindSnapshot(m_system.get());
        unsigned char* const savedIn = CUCodeDebugScreen::S_mpDebugInfosFromWZ_U8;
        CUCodeDebugScreen::S_mpDebugInfosFromWZ_U8 = m_debug.data();
        m_screen = std::make_unique<YQ4DebugScreen>("tcp://169.254.0.3:7000");
        CUCodeDebugScreen::S_mpDebugInfosFromWZ_U8 = savedIn;
    }
    ~StoragePagesRig()
    {
        m_screen.reset();
        IYQ4DebugScreen::BindSnapshot(nullptr);
        m_system.reset();
        m_board.Stop();
    }
    StoragePagesRig(const StoragePagesRig&) = delete;
    StoragePagesRig& operator=(const StoragePagesRig&) = delete;

    bool Started() const { return m_port > 0; }

    // Nothing may escape; false when something did.
    bool Run(const std::uint8_t* data, std::size_t size)
    {
        try {
            std::size_t at = 0;
            const std::size_t keyCount = size > 0 ? data[0] % 64 : 0;
            at = 1;
            std::vector<unsigned> keys;
            for (std::size_t i = 0; i < keyCount && at < size; ++i, ++at)
                keys.push_back(Keys[data[at] % (sizeof Keys / sizeof Keys[0])]);
            m_debug.fill(0);
            for (std::size_t i = 0; i < 56 && at < size; ++i, ++at)
                m_debug[i] = data[at];
            {
                std::lock_guard lock(m_lock);
                m_replies.clear();
                for (unsigned id : Commands) {
                    Reply reply;
                    if (at + 1 < size) {
                        const unsigned length = (static_cast<unsigned>(data[at]) << 8) | data[at + 1];
                        at += 2;
                        if (length == 0xFFFF) {
                            reply.ok = false;
                        } else {
                            const std::size_t n = std::min<std::size_t>(length, size - at);
                            reply.bytes.assign(data + at, data + at + n);
                            at += n;
                        }
                    }
                    m_replies[id] = std::move(reply);
                }
            }
            m_system->Clear();
            m_system->RefreshData();
            m_system->RefreshLogInfo();

            for (unsigned key : keys) {
                m_screen->V_Key(key);
                m_screen->V_Refresh(0);
            }
            for (unsigned page = 0; page < YQ4DebugScreen::PageCount; ++page) {
                for (unsigned view = 0; view < 5; ++view) {
                    m_screen->V_Refresh(view == 0 ? 1 : 0);
                    m_screen->V_Key(0x2110); // the next view, where the page has views
                }
                m_screen->V_Key(YQ4DebugScreen::KeyPageDown);
            }
            return true;
        } catch (...) {
            return false;
        }
    }

private:
    struct Reply {
        bool ok = true;
        std::vector<std::uint8_t> bytes;
    };

    Sim::PeerBoards::CommandBoard m_board;
    int m_port = -1;
    std::mutex m_lock;
    std::map<unsigned, Reply> m_replies;
    std::unique_ptr<QRV::STRV::Api::Management::System> m_system;
    std::array<unsigned char, 1240> m_debug{};
    std::unique_ptr<YQ4DebugScreen> m_screen;
};

} // namespace MicrocodeFuzz
