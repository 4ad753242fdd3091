// The board's fetch of the saved tables after command 66.
#include "Sim/SaveFetch.h"
#include <pthread.h>

#include <Core/System/Os/RootedPath.h>
#include <QRV/Communication/FileXfer.h>

#include <FileRelease.h>
#include <ThreadFault.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace Sim {

namespace FileXfer = QRV::Communication::FileXfer;

namespace {

// Written to a temporary file beside it, flushed, then renamed over the
// file the last save kept, which the releasing thread frees.
bool WriteKept(const std::string& path, const std::vector<unsigned char>& bytes)
{
    // The error is not looked at; the result of the save alone decides.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return QrvPlatform::FileRelease::Save(path, bytes.data(), bytes.size());
}

} // namespace

// The observer runs on the side that saves, so it only counts the request and wakes the thread,
// which does the slow fetching.
SaveFetcher::SaveFetcher(MicrocodeGlobal& global, Settings settings) : m_global(global), m_settings(std::move(settings))
{
    m_thread = std::thread([this] { QrvPlatform::RunThreadBody("sim-savefetch", [this] { Run(); }); });
    pthread_setname_np(m_thread.native_handle(), "sim-savefetch");
    m_global.SetSaveObserver([this] {
        ++m_requests;
        std::lock_guard guard(m_lock);
        ++m_pending;
        m_changed.notify_all();
    });
}

// The observer goes first, so that no new save reaches an object being torn down. The join then
// waits for a fetch already under way, as the stop flag is only looked at between fetches.
SaveFetcher::~SaveFetcher()
{
    m_global.SetSaveObserver(nullptr);
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
        m_changed.notify_all();
    }
    m_thread.join();
}

std::string SaveFetcher::PathOf(const std::string& folder, unsigned fileId)
{
    const char* name = fileId == DataFileId ? "dtsvgrp.bin" : fileId == ExternalFileId ? "extdata.bin" : "file.bin";
    return Jvx::Os::RootedPath((folder + "/" + name).c_str());
}

// Returns an empty vector for a missing, empty, oversized or partly read file alike; callers can't
// tell these apart.
std::vector<unsigned char> SaveFetcher::ReadKept(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1, which the first test catches as well.
    if (size <= 0 || size > static_cast<std::streamoff>(MaximumFileSize))
        return {};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    if (in.gcount() != size)
        return {};
    return bytes;
}

// Waits for a total since construction, not for count further fetches. Failed fetches don't add to
// it, so waiting on one ends in a timeout and false.
bool SaveFetcher::WaitCompleted(unsigned count, unsigned timeoutMs) const
{
    std::unique_lock guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_completed.load() >= count; });
}

void SaveFetcher::Run()
{
    std::unique_lock guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [&] { return m_stop || m_pending != 0; });
        if (m_stop)
            return;
        // Requests are merged: three saves during one fetch lead to a single further fetch.
        // Completed and failed counts can therefore add up to less than the requests.
        m_pending = 0;
        const unsigned delay = m_delayMs.load();
        // Only a stop cuts the delay short. A save arriving meanwhile wakes the wait, but its
        // predicate sends it back to sleep, and the save gets a round of its own afterwards.
        if (delay != 0 && m_changed.wait_for(guard, std::chrono::milliseconds(delay), [&] { return m_stop; }))
            return;
        // The request is dropped here and counts neither as completed nor as failed.
        if (m_never.load())
            continue;
        // Released for the transfer, so that the observer, which needs this lock, does not hold up
        // a save.
        guard.unlock();
        // If the first file fails the second is not tried; if only the second fails, the first has
        // already been replaced.
        const bool done = Fetch(DataFileId) && Fetch(ExternalFileId);
        guard.lock();
        ++(done ? m_completed : m_failed);
        m_changed.notify_all();
    }
}

bool SaveFetcher::Fetch(unsigned fileId)
{
    std::unique_ptr<FileXfer::FileExchange> exchange;
    if (m_settings.bufferSize == 0)
        exchange = std::make_unique<FileXfer::FileExchange>(m_settings.timeoutMs);
    else
        exchange = std::make_unique<FileXfer::FileExchange>("tcp://127.0.0.1:0", m_settings.bufferSize,
                                                            m_settings.timeoutMs, 0);
    exchange->SetListenerThreadName("sim-savefetch");
    if (exchange->Open(m_settings.pcEndpoint, fileId, FileXfer::ReadAccess, FileXfer::Synchronous,
                       m_settings.timeoutMs) != FileXfer::Success)
        return false;
    const std::uint32_t size = exchange->GetFileSize();
    // The size is reported by the other end, so it is checked before memory is reserved for it.
    // Size 0 skips the read and keeps an empty file.
    bool ok = size <= MaximumFileSize;
    std::vector<unsigned char> bytes;
    if (ok && size != 0) {
        bytes.resize(size);
        ok = exchange->Read(bytes.data(), size, m_settings.timeoutMs) == FileXfer::Success &&
             exchange->GetLastNumberOfBytesRead() == size;
    }
    // Reached after a failed read too; only a complete read goes on to replace the kept file.
    exchange->Close();
    return ok && WriteKept(PathOf(fileId), bytes);
}

} // namespace Sim
