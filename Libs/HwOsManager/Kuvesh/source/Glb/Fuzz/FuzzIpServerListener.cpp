// The file exchange's handler of files 27 and 28 over random sequences of
// open, read and close requests with random sizes, as the exchange calls it:
// whatever it answers, the bytes it says to serve are inside its buffers.
#include <DataSaveGrp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "QrvFuzz.h"

namespace FileXfer = QRV::Communication::FileXfer;

namespace {

struct Setup {
    std::string externalPath;
    std::unique_ptr<CDataSaveGrp> group;

    Setup()
    {
        const std::string prefix = "qrvfuzzdsg" + std::to_string(::getpid());
        ::setenv("QRV_IPC_PREFIX", prefix.c_str(), 1);
        std::string pattern = QrvFuzz::Scratch() + "/extdata-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            std::abort();
        // 3 MiB: more than the window.
        if (::ftruncate(fd, 3 * 1024 * 1024) != 0)
            std::abort();
        ::close(fd);
        externalPath = pattern;
        group = std::make_unique<CDataSaveGrp>(true);
    }
    ~Setup()
    {
        group.reset();
        Jvx::Osa::Processes::SharedMemory snmp;
        if (snmp.Open("snmp", CDataSaveGrp::SnmpSize))
            snmp.Remove();
        ::unlink(externalPath.c_str());
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

std::uint32_t Take(const std::uint8_t*& data, std::size_t& size)
{
    std::uint32_t value = 0;
    const std::size_t n = size < 4 ? size : 4;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Setup& setup = TheSetup();
    std::uint32_t servedSize = 0;
    unsigned char* served = nullptr;
    std::uint32_t position = 0;
    std::uint32_t currentFileId = 0;
    volatile unsigned char sink = 0;
    while (size > 0) {
        const std::uint32_t word = Take(data, size);
        const std::uint32_t length = Take(data, size);
        FileXfer::FileInfo info{};
        info.fileId = (word & 1) ? CDataSaveGrp::ExternalFileId : CDataSaveGrp::DataFileId;
        switch ((word >> 1) % 5) {
        case 0:
            CDataSaveGrp::SetExternalDataFileName((word & 0x10) ? setup.externalPath : std::string());
            continue;
        case 1:
            info.operation = FileXfer::OpOpenRead;
            break;
        case 2:
        case 3:
            info.operation = FileXfer::OpReadRequest;
            break;
        default:
            info.operation = FileXfer::OpClose;
            break;
        }
        // The exchange asks for reads only within an open transfer, and reads
        // and closes name the file of that transfer.
        if (info.operation == FileXfer::OpReadRequest && served == nullptr)
            continue;
        if (info.operation != FileXfer::OpOpenRead && served != nullptr)
            info.fileId = currentFileId;
        info.size = length;
        info.data = served;
        info.fileSize = servedSize;
        info.position = position;
        if (CDataSaveGrp::IpServerListener(info) != 0)
            continue;
        if (info.operation == FileXfer::OpClose) {
            served = nullptr;
            servedSize = 0;
        } else if (info.operation == FileXfer::OpOpenRead) {
            served = info.data;
            servedSize = info.fileSize;
            currentFileId = info.fileId;
            position = 0;
        } else if (info.operation == FileXfer::OpReadInPlace) {
            // In place: the bytes are at the start of the buffer, at most the window.
            if (info.size > CDataSaveGrp::WindowSize || served == nullptr)
                std::abort();
            for (std::uint32_t i = 0; i < info.size; i += 4096)
                sink = sink + served[i];
            if (info.size != 0)
                sink = sink + served[info.size - 1];
        } else if (info.operation == FileXfer::OpReadRequest && served != nullptr) {
            // Served from the buffer at the exchange's own position.
            const std::uint32_t n = length < servedSize - std::min(position, servedSize) ? length : servedSize - std::min(position, servedSize);
            if (n != 0)
                sink = sink + served[position + n - 1];
            position += n;
        }
    }
    // Each input ends its transfers, as the exchange does when a peer leaves.
    for (std::uint32_t fileId : {CDataSaveGrp::DataFileId, CDataSaveGrp::ExternalFileId}) {
        FileXfer::FileInfo close{};
        close.fileId = fileId;
        close.operation = FileXfer::OpClose;
        CDataSaveGrp::IpServerListener(close);
    }
    CDataSaveGrp::SetExternalDataFileName(std::string());
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Requests as (word, length) pairs, little-endian: bit 0 of the word the
    // file, bits 1 and up the request (0 sets the external file name, 1
    // opens, 2 and 3 read, 4 closes).
    const auto run = [](std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> requests) {
        std::vector<std::uint8_t> bytes;
        for (const auto& [word, length] : requests) {
            QrvFuzz::PutLe(bytes, word, 4);
            QrvFuzz::PutLe(bytes, length, 4);
        }
        return bytes;
    };
    seeds.Add("data-file", run({{2, 0}, {4, 4096}, {4, 70000}, {6, 0x200000}, {8, 0}}));
    seeds.Add("external-file", run({{0x11, 0}, {3, 0}, {5, 1 << 20}, {7, 3 << 20}, {9, 0}, {1, 0}, {3, 0}}));
}
