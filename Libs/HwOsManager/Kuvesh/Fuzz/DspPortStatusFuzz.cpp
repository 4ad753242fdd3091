// Arbitrary buffer-status answers of the DSP serial driver, fed into the
// port manager's engine status and the serial ports' engine status: record
// counts and port numbers out of range never reach outside the ten entries.
#include <CeDspUart.h>
#include <CommandRunner.h>
#include <DeviceOps.h>
#include <IntrSer.h>
#include <Permissions.h>
#include <Sim/Board.h>
#include <Sim/SetUidIdentity.h>
#include <WzDriverApi.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The board's device operations, with the buffer-status answers replaced.
class FuzzedOps : public Sim::Board {
public:
    const std::uint8_t* answer = nullptr;
    std::size_t answerSize = 0;
    int Ioctl(int fd, unsigned long request, void* record) override
    {
        const int r = Sim::Board::Ioctl(fd, request, record);
        if (r == 0 && request == IOCTL_DSPUART_GETPORTBUFFERSTATUS && answer != nullptr) {
            const std::size_t room = 6 * sizeof(DSPUART_GETPORTBUFFERSTATUS_IOCTL);
            std::memcpy(record, answer, answerSize < room ? answerSize : room);
        }
        return r;
    }
};

struct World {
    FuzzedOps board;
    Sim::SetUidIdentity identity;
    cIntrSer* dsp = nullptr;
    cIntrSer* other = nullptr;
    std::string root;

    World()
    {
        char pattern[] = "/tmp/qrv-fuzz-dsp-XXXXXX";
        const char* root = mkdtemp(pattern);
        if (root == nullptr)
            std::abort();
        setenv("QRV_ROOT", root, 1);
        this->root = root;
        board.AttachProcessTable(std::string(root) + "/proc");
        Qrv::Device::InstallDeviceOps(&board);
        QrvPlatform::InstallCommandRunner(&board);
        Qrv::ZoltLinuxTools::InstallIdentity(&identity);
        WzDriverApi* aggregate = WzDriverApi::S_GetInstance(WZDRIVER_DSPUART);
        if (aggregate == nullptr || aggregate->GetWzDriverInterface(&GL_FeskoInterface_X) != 0)
            std::abort();
        dsp = new cIntrSer(0x92);
        other = new cIntrSer(0x95);
        if (dsp->OpenSerialPort("fuzz", 9600, 0, 1, 0, 0, 3, false) != 0 ||
            other->OpenSerialPort("fuzz", 9600, 0, 0, 0, 0, 3, false) != 0)
            std::abort();
    }
    ~World()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static World world;
    world.board.answer = data;
    world.board.answerSize = size;
    world.board.PushSerial(2, {0x20, 0x01, 0x21});
    SERIALENGINESTATUS status;
    std::memset(&status, 0, sizeof status);
    world.dsp->S_mpCeDspUart_O->GetDspSerialEngineStatus(size > 0 && (data[0] & 1) != 0, &status);
    if (cIntrSer::GetSerialEngineStatus(true, &status) == 0) {
        for (SERIALENGINESTATUSENTRY& entry : status.Entry_X) {
            if (entry.pSer_O != nullptr && entry.pSer_O != world.dsp && entry.pSer_O != world.other)
                std::abort();
            if (entry.Valid_U8 != 0)
                cIntrSer::ReadAndProcessSerialData(&entry);
        }
    }
    world.board.answer = nullptr;
    world.board.TakeSerial(2);
    return 0;
}
