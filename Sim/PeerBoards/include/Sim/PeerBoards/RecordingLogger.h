/*
 * Gathers the texts logged through two logger interfaces into one list, in order of arrival; the
 * calls that add, read, count or clear lines share one mutex, so they may come from different
 * threads.
 */
#pragma once
// A logger of the socket library that keeps every text it is given.
#include <QRV/Generic/Logger.h>
#include <QRV/SockApi/Logger.h>

#include <mutex>
#include <string>
#include <vector>

namespace Sim::PeerBoards {

class RecordingLogger : public QRV::SockApi::ILogger, public QRV::Generic::ILogger {
public:
    explicit RecordingLogger(int level = 0) : m_level(level) {}

    void DoLog(QRV::SockApi::ILogger::level, const QRV::Generic::stack_string<256>& text) override
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(text.str());
    }
    void DoLog(QRV::Generic::ILogger::level, const QRV::Generic::stack_string<256>& text) override
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(text.str());
    }
    QRV::SockApi::ILogger::level GetLevel() const override
    {
        return static_cast<QRV::SockApi::ILogger::level>(m_level);
    }

    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(m_mutex);
        // The copy is made before the lock is released, so later logging does not change the
        // caller's list.
        return m_lines;
    }
    // Number of lines that contain the text.
    int Count(const std::string& part) const
    {
        std::lock_guard lock(m_mutex);
        int n = 0;
        // A line counts once however often it holds the text: "ab" in "ab ab" adds 1.
        for (const auto& line : m_lines)
            n += line.find(part) != std::string::npos;
        return n;
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    // Only reported by GetLevel; neither DoLog filters by it.
    int m_level;
};

} // namespace Sim::PeerBoards
