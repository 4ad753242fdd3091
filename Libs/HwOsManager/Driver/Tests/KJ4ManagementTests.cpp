// The codec board's management access over the simulated port bus and over
// a mapped I/O window: registers, the polled UARTs, the power supply, the
// identity record and the shared RAM bytes.
#include "DeviceFixture.h"

#include <KJ4Management.h>

#include <HwOsBase/ComRam.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace KJ4ManagementTestsCases {

namespace {

using namespace QRV::WZ::Hardware::KJ4Helpers::KJ4Management;
using Gen = Sim::Board::Generation;
using Management = KJ4Registers<IOBus::KJ4Management>;
using Switch = KJ4Registers<IOBus::SwitchManagement>;
using Psu = QB10xPsu<QB10xPsuComChannel<QB10xPsuUart<32u>>>;

class KJ4Test : public DeviceTest::BoardFixture {
protected:
    void TearDown() override
    {
        ShutdownKJ4Helper();
        GL_pBaseIsaIoAccess_U8 = nullptr;
        BoardFixture::TearDown();
    }
};

TEST_F(KJ4Test, RegistersOnThePortBusAndInTheIoWindow)
{
    // Older board: the ports themselves.
    board.KJ4Bus().registers[0x10] = 0x5C;
    EXPECT_EQ(Management::read(0x10), 0x5C);
    Management::read(0x22);
    ASSERT_EQ(board.PortWrites().size(), 2u);
    EXPECT_EQ(board.PortWrites()[1], (std::pair<std::uint16_t, std::uint8_t>{0x351, 0x22}));
    Switch::write(0x107, 0x99); // the index is the low byte
    EXPECT_EQ(board.SwitchBus().registers[0x07], 0x99);
    EXPECT_EQ(board.PortWrites().back(), (std::pair<std::uint16_t, std::uint8_t>{0x352, 0x99}));

    // PCIe board: bytes of the mapped window, no port instruction.
    board.SetGeneration(Gen::Pcie);
    ASSERT_EQ(InitKJ4Helper(board.IoWindow(), reinterpret_cast<volatile unsigned char*>(board.Comram())), 0);
    EXPECT_EQ(GL_pBaseIsaIoAccess_U8, board.IoWindow());
    board.ClearPortWrites();
    board.IoWindow()[0x350] = 0x77;
    EXPECT_EQ(Management::read(0x22), 0x77);
    EXPECT_EQ(board.IoWindow()[0x351], 0x22);
    EXPECT_TRUE(board.PortWrites().empty());
}

TEST_F(KJ4Test, PowerSupplyStartAndComponentActivation)
{
    Psu psu;
    Sim::UartModel& uart = board.KJ4Bus().uart;
    EXPECT_EQ(uart.configuration, (std::vector<std::uint8_t>{220, 50}));
    EXPECT_EQ(uart.control, (std::vector<std::uint8_t>{0x40, 0x81}));
    EXPECT_EQ(uart.sent, (std::vector<std::uint8_t>{0x1B, 0x47}));
    EXPECT_EQ(uart.txControlWrites, 2u); // register 35 at start, then before the transmission
    uart.sent.clear();
    EXPECT_TRUE(psu.ComponentsActivate(31));
    EXPECT_EQ(uart.sent, (std::vector<std::uint8_t>{0x3F, 0x3F, 0x3F}));
    uart.txStuck = true;
    EXPECT_FALSE(psu.ComponentsActivate(0));
}

TEST_F(KJ4Test, WriteSendsChunksAndStopsAtAFlushTimeout)
{
    KJ4Uart<IOBus::KJ4Management, 32> uart;
    std::vector<unsigned char> data(300);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i);
    board.ClearPortWrites();
    EXPECT_EQ(uart.Write(data.data(), 300), 300u);
    EXPECT_EQ(board.KJ4Bus().uart.sent, std::vector<std::uint8_t>(data.begin(), data.end()));
    // One flush wait after each chunk (128, 128, 44): the index moves to
    // the status register 34 three times, each after a run of data writes.
    std::vector<unsigned> chunks;
    unsigned run = 0;
    const auto writes = board.PortWrites();
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (writes[i] != std::pair<std::uint16_t, std::uint8_t>{0x351, 34})
            continue;
        const bool dataFollows = i + 1 < writes.size() && writes[i + 1].first == 0x350;
        if (dataFollows) {
            ++run;
        } else if (run != 0) { // a status read ends the chunk
            chunks.push_back(run);
            run = 0;
        }
    }
    EXPECT_EQ(chunks, (std::vector<unsigned>{128, 128, 44}));
    // The fake clock: a stuck transmitter fails after 1,000 ms of readings.
    board.KJ4Bus().uart.txStuck = true;
    const std::uint32_t before = clock.now;
    EXPECT_EQ(uart.Write(data.data(), 300), 0u);
    EXPECT_GE(clock.now - before, 1000u);
    EXPECT_LT(clock.now - before, 1010u);
    EXPECT_EQ(board.KJ4Bus().uart.sent.size(), 300u + 128u); // the first chunk went out
}

TEST_F(KJ4Test, SwitchUartDropsAnOverflow)
{
    Sim::UartModel& uart = board.SwitchBus().uart;
    unsigned char data[10] = {};
    uart.received = {1, 2, 3, 4};
    uart.overflow = true;
    KJ4SwitchUart raw;
    EXPECT_EQ(raw.Read(data, 10, 100), 0u);
    EXPECT_TRUE(uart.received.empty());
    EXPECT_FALSE(uart.overflow);
    EXPECT_EQ(uart.control, (std::vector<std::uint8_t>{0x40, 0x81}));
}

TEST_F(KJ4Test, IdentityRecordCopiesAndAssigns)
{
    KJ4Infos infos(4, 2, 0xA5, 7, 9);
    KJ4Infos copy(infos);
    KJ4Infos other(0, 0, 0, 0, 0);
    other = infos;
    for (const KJ4Infos* i : {&infos, &copy, &other}) {
        EXPECT_EQ(i->BoardID(), 4);
        EXPECT_EQ(i->PCBVersion(), 2);
        EXPECT_EQ(i->JumpersState(), 0xA5);
        EXPECT_EQ(i->ComponentsVersion(), 7);
        EXPECT_EQ(i->RBFVersion(), 9);
    }
}

TEST_F(KJ4Test, SharedRamBytesWithAWindowFromTheCaller)
{
    ASSERT_EQ(InitKJ4Helper(nullptr, reinterpret_cast<volatile unsigned char*>(board.Comram())), 0);
    KJ4ComRAM comram;
    EXPECT_EQ(comram.Bound(), 32768u);
    comram.write(1, 0x80);
    EXPECT_EQ(comram.read(1), 0x80); // the wake-up probe sees the status byte
    EXPECT_EQ(comram.read(0x8000), 0);
    comram.write(0x8000, 1); // ignored
    EXPECT_EQ(GL_pBaseIsaIoAccess_U8, nullptr);
}

TEST_F(KJ4Test, MappingItselfAndItsErrors)
{
    EXPECT_EQ(InitKJ4Helper(nullptr, nullptr), 24); // no node
    EXPECT_EQ(GL_pComramBaseAddress_U8, nullptr);
    board.LoadModule("kmd_comram");
    ASSERT_EQ(InitKJ4Helper(nullptr, nullptr), 0);
    EXPECT_EQ(reinterpret_cast<volatile void*>(GL_pComramBaseAddress_U8), reinterpret_cast<void*>(board.Comram()));
    EXPECT_EQ(KJ4ComRAM().Bound(), 0x8000u);
    EXPECT_EQ(board.OpenCount(), 0u); // the node is closed again
    ShutdownKJ4Helper();
    EXPECT_EQ(GL_pComramBaseAddress_U8, nullptr);
    board.FailMmap(true);
    EXPECT_EQ(InitKJ4Helper(nullptr, nullptr), 18);
}

TEST(PortAccess, RealOperationsNeverRunAnUngrantedPortInstruction)
{
    DeviceTest::RecordingLog log;
    Qrv::Device::InstallLogSink(&log);
    Qrv::Device::RealDeviceOps real;
    EXPECT_EQ(real.InB(0x350), 0xFF);
    real.OutB(0x351, 0x22); // dropped
    EXPECT_EQ(log.lines.size(), 1u); // one line, not one per access
    Qrv::Device::InstallLogSink(nullptr);
}

TEST(PortAccess, RealOperationsOnRegularFilesUnderTheRoot)
{
    const QrvTest::TempFolder folder("qrv-realops-");
    ASSERT_FALSE(folder.Path().empty());
    const std::string& root = folder.Path();
    std::filesystem::create_directories(root + "/dev");
    {
        std::ofstream node(root + "/dev/comram0", std::ios::binary);
        node << std::string(32768, '\0');
    }
    setenv("QRV_ROOT", root.c_str(), 1);
    Qrv::Device::RealDeviceOps real;
    EXPECT_EQ(real.Access("/dev/comram0", F_OK), 0);
    EXPECT_EQ(real.Access("/dev/genlock0", F_OK), -1);
    const int fd = real.Open("/dev/comram0", O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(real.Lseek(fd, 0x7FFF, SEEK_SET), 0x7FFF);
    EXPECT_EQ(real.Write(fd, "\x01", 1), 1);
    COMRAM_GETDEVICECONFIG_IOCTL config{};
    errno = 0;
    EXPECT_EQ(real.Ioctl(fd, IOCTL_COMRAM_GETDEVICECONFIG, &config), -1);
    EXPECT_EQ(errno, ENOTTY);
    void* window = real.Mmap(32768, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(window, MAP_FAILED);
    EXPECT_EQ(static_cast<std::uint8_t*>(window)[0x7FFF], 1);
    EXPECT_EQ(real.Munmap(window, 32768), 0);
    EXPECT_EQ(real.Close(fd), 0);
    unsetenv("QRV_ROOT");
}

} // namespace

}  // namespace KJ4ManagementTestsCases
}  // namespace
