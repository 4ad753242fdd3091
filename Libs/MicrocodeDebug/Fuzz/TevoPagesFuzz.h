#pragma once
// The body of the network-proxy pages' fuzz target, also run by the unit
// tests.
//
// Input: byte 0 the number of keys (modulo 33), then that many key bytes
// (each picks a key of the pages' tables), then the monitoring reply: a
// command board on loopback answers the cache's refresh with exactly these
// bytes. One refresh, made here, brings them into the cache; then the screen
// (made once, on its first page again) and every page and view are drawn
// after each key, against a table-only engine of 20 nodes. Nothing may crash
// and no exception may escape. The screen's own refresh thread asks the same
// board for the same bytes every 500 ms; refreshes are serialised, so the
// cache holds this input's reply whichever comes last.
#include "TevoDataDebugScreen.h"
#include "TevoDebugEngine.h"
#include "TevoMessageDebugScreen.h"
#include "TevoNodePages.h"
#include "TevoTotalsPages.h"
#include "TevoZuqDebugScreen.h"
#include "UCodeDebugScreenTevo.h"

#include <Sim/PeerBoards/CommandBoard.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace MicrocodeFuzz {

class TevoPagesRig {
public:
    static constexpr unsigned Nodes = 20;

    TevoPagesRig() : m_board(ITevoMonitoring::ReceiveSize)
    {
        for (unsigned i = 0; i < Nodes; ++i)
            m_engine.AddNode(QRV::Tevo::Node(QRV::Tevo::NodeId("node-" + std::to_string(i)),
                                             QRV::Tevo::NetNumber(static_cast<std::uint16_t>(i + 1)),
                                             QRV::Tevo::Node::Allowed));
        m_engine.SetMyNodeId("node-3");
        m_engine.SetMasterId("node-0");
        m_board.Register(0, [this](const unsigned char*, unsigned, QRV::Generic::Memory::IWritable& reply) {
            std::lock_guard lock(m_mutex);
            if (!m_reply.empty())
                reply.Add(m_reply.data(), static_cast<std::uint32_t>(m_reply.size()));
            return true;
        });
        m_port = m_board.Start();
        m_access.engine = &m_engine;
        m_access.messagingDebug = [] { return QRV::Tevo::DataModel::ServiceInfo(); };
        m_access.resetMessagingStats = [] {};
        m_pages.emplace_back(std::make_unique<TevoDiscoveryDebugScreen>());
        m_pages.emplace_back(std::make_unique<TevoZuqDebugScreen>());
        m_pages.emplace_back(std::make_unique<TevoSyncDebugScreen>());
        m_pages.emplace_back(std::make_unique<TevoBullyDebugScreen>());
        m_pages.emplace_back(std::make_unique<TevoDataDebugScreen>());
        m_pages.emplace_back(std::make_unique<TevoMessageDebugScreen>());
        m_pages.emplace_back(std::make_unique<TevoMonitoringDebugScreen>());
        m_pages.emplace_back(std::make_unique<TevoDataAccessListDebugScreen>());
        if (m_port > 0) {
            m_scoped = std::make_unique<TevoDebug::ScopedEngineAccess>(m_access);
            m_screen = std::make_unique<CUCodeDebugScreenTevo>("tcp://127.0.0.1:" + std::to_string(m_port));
        }
    }
    ~TevoPagesRig()
    {
        m_screen.reset();
        m_scoped.reset();
    }
    TevoPagesRig(const TevoPagesRig&) = delete;
    TevoPagesRig& operator=(const TevoPagesRig&) = delete;

    // False when the rig could not run the input (no port, no exchange).
    bool Run(const std::uint8_t* data, std::size_t size)
    {
        static const unsigned keys[] = {9,      13,     27,     0x4009, 0x210D, 0x210E, 0x210F,  0x2110,
                                        0x2112, 0x2114, 'R',    ' ',    0,      TevoDebug::KeyPgUp, TevoDebug::KeyPgDn};
        if (m_port <= 0 || m_screen == nullptr)
            return false;
        const std::size_t count = size == 0 ? 0 : data[0] % 33;
        std::vector<unsigned> sequence;
        std::size_t at = size == 0 ? 0 : 1;
        for (; at < size && sequence.size() < count; ++at)
            sequence.push_back(keys[data[at] % (sizeof keys / sizeof keys[0])]);
        {
            std::lock_guard lock(m_mutex);
            m_reply.assign(data + at, data + size);
        }
        const std::size_t before = m_board.Served().size();
        (void)ITevoMonitoring::RefreshData();
        if (m_board.Served().size() == before)
            return false;
        CUCodeDebugScreenTevo& screen = *m_screen;
        for (unsigned turn = 0; turn < CUCodeDebugScreenTevo::PageCount && screen.CurrentPage() != 0; ++turn)
            screen.V_Key(TevoDebug::KeyPgDn);
        screen.V_Refresh(1);
        for (unsigned key : sequence) {
            screen.V_Key(key);
            screen.V_Refresh(0);
        }
        for (auto& page : m_pages) {
            page->RenderScreen();
            for (unsigned key : sequence) {
                page->OnKeyPressed(key);
                page->RenderScreen();
            }
        }
        return true;
    }

private:
    TevoDebug::TableEngine m_engine;
    Sim::PeerBoards::CommandBoard m_board;
    std::mutex m_mutex;
    std::vector<std::uint8_t> m_reply;
    int m_port = -1;
    TevoDebug::EngineAccess m_access;
    std::vector<std::unique_ptr<ITevoDebugScreen>> m_pages;
    std::unique_ptr<TevoDebug::ScopedEngineAccess> m_scoped;
    std::unique_ptr<CUCodeDebugScreenTevo> m_screen;
};

} // namespace MicrocodeFuzz
