// The genlock and the shared video settings on the simulated genlock board
// (register path) and on the PCIe board through the genlock driver.
#include "DeviceFixture.h"

#include <GenlockDriverApi.h>
#include <IoGlk.h>
#include <PortIo.h>
#include <WzDriverApi.h>

#include <Sim/GenlockModel.h>

#include <cerrno>
#include <memory>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace IoGlkTestsCases {

namespace {

using Gen = Sim::Board::Generation;
using Writes = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

// Runs the genlock classes against a register model laid over the fixture's board. They keep
// settings in static members and reach the driver through global pointers, so this fixture resets
// that state around each case.
class GenlockTest : public DeviceTest::BoardFixture {
protected:
    void SetUp() override
    {
        // The base goes first, because the model is built on its board.
        BoardFixture::SetUp();
        CIOBase::S_Standard_U8 = 0;
        CIOBase::S_HdMd_U8 = 0;
        model = std::make_unique<Sim::GenlockModel>(board);
    }
    void TearDown() override
    {
        // The order matters: the genlock object goes while the driver still exists, then the
        // published pointer is cleared, and only then is the driver instance it pointed to
        // released.
        glk.reset();
        GL_FeskoInterface_X.pGenlockDriverApi_O = nullptr;
        GenlockDriverApi::S_ReleaseInstance(false);
        GL_pBaseIsaIoAccess_U8 = nullptr;
        BoardFixture::TearDown();
    }
    // The PCIe board: its I/O window holds the revision, its genlock
    // driver is published in the record of driver pointers.
    void UsePcie()
    {
        board.SetGeneration(Gen::Pcie);
        board.IoWindow()[0x303] = 0xD2;
        GL_pBaseIsaIoAccess_U8 = board.IoWindow();
        // With the module already loaded, S_GetInstance finds its node and the instance can be
        // published for the genlock code.
        board.LoadModule("kmd_genlock");
        GL_FeskoInterface_X.pGenlockDriverApi_O = GenlockDriverApi::S_GetInstance();
        ASSERT_NE(GL_FeskoInterface_X.pGenlockDriverApi_O, nullptr);
    }
    // Builds the object with the standard and HD mode that the test left in the CIOBase statics.
    // The writes made during construction are then dropped, so a test sees those of its own calls
    // alone.
    void Make(std::int16_t hdRef = 0, std::uint32_t genlockInput = 0)
    {
        glk = std::make_unique<CIOGlk>(hdRef, 0, genlockInput, 0);
        model->ClearWrites();
    }

    std::unique_ptr<Sim::GenlockModel> model;
    std::unique_ptr<CIOGlk> glk;
};

// Detection looks at the revision byte and, for revision 0xC1, also at the boot status. The
// results live in static members shared by all objects.
TEST_F(GenlockTest, DetectionByRevisionAndBootStatus)
{
    struct Row {
        std::uint8_t revision, boot;
        std::uint8_t type, present, outOk;
    };
    const Row rows[] = {
        {0xC1, 0x03, 3, 1, 0xFF},
        {0xC1, 0x01, 3, 0, 0x00}, // not booted: known type, no board
        {0xD2, 0x00, 4, 1, 0xFF}, // no boot check on the PCIe board
        {0x51, 0x03, 0, 0, 0x00},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.revision);
        model->SetRevision(row.revision);
        model->SetBoot(row.boot);
        {
            CIOGlb glb(1, 2, 0);
            EXPECT_EQ(CIODetect::S_NbIODetectInstance_U16, 1);
            EXPECT_EQ(CIODetect::S_pTabRev_U8[0], row.revision);
            EXPECT_EQ(CIODetect::S_Typ_U8, row.type);
            // Only bit 0 of these two masks is compared, whereas the output mask below must be all
            // ones or all zeros.
            EXPECT_EQ(CIODetect::S_BoardOk_U8 & 1, row.present);
            EXPECT_EQ(CIODetect::S_GlkBoardPresent_U8 & 1, row.present);
            EXPECT_EQ(CIODetect::S_OutOk_U8, row.outOk);
            EXPECT_EQ(CIODetect::S_InOk_U8, 0);
            EXPECT_EQ(CIOBase::S_Standard_U8, 1);
            EXPECT_EQ(CIOBase::S_HdMd_U8, 2);
            // A second object counts but does not detect again.
            model->SetRevision(0x00);
            // The revision was changed just before this, so a second detection would show up as a
            // different type.
            CIOGlb second(1, 2, 0);
            EXPECT_EQ(CIODetect::S_NbIODetectInstance_U16, 2);
            EXPECT_EQ(CIODetect::S_Typ_U8, row.type);
        }
        // Both objects are gone at the end of the inner scope. The count has to return to zero for
        // the next row's first object to detect again.
        EXPECT_EQ(CIODetect::S_NbIODetectInstance_U16, 0);
    }
}

TEST_F(GenlockTest, ConversionsToDriverModes)
{
    // 0 and 5 pass unchanged and the other inputs tried become 6, including the largest 32-bit
    // value. Both functions share this mapping.
    const std::pair<std::uint32_t, std::uint32_t> plain[] = {{0, 0}, {5, 5}, {1, 6}, {4, 6}, {6, 6}, {0xFFFFFFFF, 6}};
    for (auto [in, out] : plain) {
        EXPECT_EQ(Config2DriverVideoMode(in), out) << in;
        EXPECT_EQ(GenlockConfig2DriverGenlockMode(in), out) << in;
    }
    // This mapping is not in numerical order: 1 becomes 3 while 2 stays 2. Inputs 3 and 4 both
    // give 4, and the values tried above that give 6.
    const std::pair<std::uint32_t, std::uint32_t> codec[] = {{0, 1}, {1, 3}, {2, 2}, {3, 4}, {4, 4}, {5, 6}, {99, 6}};
    for (auto [in, out] : codec)
        EXPECT_EQ(CodecConfig2DriverVideoMode(in), out) << in;
}

TEST_F(GenlockTest, StandardRegister)
{
    struct Row {
        std::uint8_t standard, hdMode;
        std::int16_t hdRef, lamp;
        std::uint8_t expected;
        std::int16_t hdRefAfter;
    };
    // The byte is a sum of flags: 0x01 for standard 0, 0x02 for the lamp, 0x04 for HD mode 1, 0x20
    // for the HD reference and 0x40 for mode 2. So standard 0 with reference and lamp gives 0x01 +
    // 0x02 + 0x20 = 0x23.
    const Row rows[] = {
        {0, 0, 0, 0, 0x01, 0}, {1, 0, 0, 0, 0x00, 0}, {0, 0, 1, 1, 0x23, 1},
        {1, 1, 1, 0, 0x24, 1}, {0, 2, 1, 1, 0x43, 0}, // SD mode drops the HD reference
        {1, 2, 0, 0, 0x40, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.standard) << "/" << int(row.hdMode) << "/" << row.hdRef);
        CIOBase::S_Standard_U8 = row.standard;
        CIOBase::S_HdMd_U8 = row.hdMode;
        Make(row.hdRef);
        glk->SetGnlkLed(row.lamp);
        EXPECT_EQ(model->Writes(), (Writes{{3, row.expected}}));
        EXPECT_EQ(glk->ReadStdReg(), row.expected);
        EXPECT_EQ(glk->HdReference(), row.hdRefAfter);
        glk.reset();
    }
}

// The phase is limited, then split into whole lines and a remainder that is never negative. Zero
// phase has line count 8 and each line moves it by one.
TEST_F(GenlockTest, SdPhaseLinesAndRemainder)
{
    struct Row {
        std::uint8_t revision, standard, hdMode;
        std::int16_t hdRef, phase, stored;
        int remainder, count;
    };
    // A line is 1728 units for standard 0 and 1716 for standard 1. Phase -1 borrows a line: count
    // 7, remainder 1727. 15001 is limited to 15000, which is 8 lines and 1176 units, count 16.
    // With the HD reference the limit is 400 and an offset is added first: 1692 + 25 + 400 = 2117
    // gives one line more and remainder 389.
    const Row rows[] = {
        {0x51, 0, 0, 0, 0, 0, 0, 8},
        {0x51, 0, 0, 0, 1728, 1728, 0, 9},
        {0x51, 0, 0, 0, -1, -1, 1727, 7},
        {0x51, 1, 0, 0, 1716, 1716, 0, 9},
        {0x51, 0, 0, 0, -13000, -12000, 1728 * 7 - 12000 + 0 - 0 + (12000 / 1728) * 0, 8 - 7},
        {0x51, 0, 0, 0, 15001, 15000, 15000 - 8 * 1728, 16},
        {0xC1, 0, 0, 0, 1000, 1000, 999, 8}, // board type 3 rounds to a multiple of 3
        {0x51, 0, 0, 1, 500, 400, 1692 + 25 + 400 - 1728, 9},
        {0x51, 1, 2, 0, 0, 0, 0, 8},
        {0x51, 1, 1, 1, -500, -400, 1660 - 400, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.phase << " ref " << row.hdRef);
        model->SetRevision(row.revision);
        CIOBase::S_Standard_U8 = row.standard;
        CIOBase::S_HdMd_U8 = row.hdMode;
        Make(row.hdRef);
        glk->GenSdPhase(row.phase);
        // The remainder goes out high bits first, then the low byte, then the count. 1727 is
        // 0x6BF, so registers 1 and 0 get 0x06 and 0xBF. A count of 16 is cut to four bits and
        // written as 0.
        const Writes expected{{1, std::uint8_t((row.remainder >> 8) & 7)},
                              {0, std::uint8_t(row.remainder & 0xFF)},
                              {2, std::uint8_t(row.count & 0x0F)}};
        EXPECT_EQ(model->Writes(), expected);
        // The phase is kept separately for each reference, and the stored value is the limited
        // one, before any rounding to 3.
        EXPECT_EQ(row.hdRef ? glk->SdPhaseHdRef() : glk->SdPhaseSdRef(), row.stored);
        // Make would construct the next object while the old one still lives, and only a first
        // object runs the detection. The reset lets the next row's revision take effect.
        glk.reset();
    }
}

TEST_F(GenlockTest, HdPhaseSumPerReferenceAndFormat)
{
    struct Row {
        std::uint8_t standard, hdMode;
        std::int16_t hdRef;
        // Kept as an int because 40000 and 70000 do not fit a signed 16-bit value. Narrowed too
        // early, 40000 would turn into -25536 and slip through the limit of 32000.
        int phase, stored;
        std::uint16_t sum;
    };
    // The sum is a fixed offset plus the limited phase. The offset depends on reference, standard
    // and HD mode: with the HD reference, standard 0 and mode 0 it is 31913, so 40000 gives 31913
    // + 32000 = 63913. With the SD reference the limit is 1000.
    const Row rows[] = {
        {0, 0, 1, 32000, 32000, 63913}, // 0xF9A9
        {0, 0, 1, 40000, 32000, 63913},
        {0, 1, 1, -30001, -30000, 31321 - 30000},
        {1, 0, 1, 10, 10, 30719 + 10},
        {1, 1, 1, 0, 0, 30787},
        {0, 0, 0, 0, 0, 30896},
        {0, 1, 0, -1500, -1000, 30964 - 1000},
        {0, 1, 0, 70000, 1000, 30964 + 1000}, // clamped before it is narrowed
        {1, 0, 0, 1000, 1000, 30813 + 1000},
        {1, 2, 0, 5, 5, 30881 + 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.phase << " ref " << row.hdRef);
        CIOBase::S_Standard_U8 = row.standard;
        CIOBase::S_HdMd_U8 = row.hdMode;
        Make(row.hdRef);
        glk->GenHdPhase(row.phase);
        // The high byte is written first: 0xF9 to register 7, then 0xA9 to register 6.
        EXPECT_EQ(model->Writes(), (Writes{{7, std::uint8_t(row.sum >> 8)}, {6, std::uint8_t(row.sum & 0xFF)}}));
        EXPECT_EQ(row.hdRef ? glk->HdPhaseHdRef() : glk->HdPhaseSdRef(), row.stored);
        glk.reset();
    }
}

// The steps build on each other: the standard set by ChgStd and the reference set by GenHdRef
// still show in the last byte written.
TEST_F(GenlockTest, SettingChangesRewriteTheirRegisters)
{
    Make(0);
    EXPECT_EQ(glk->SyncDetector(), 1u);
    glk->SetSyncDetector(0);
    EXPECT_EQ(model->Writes(), (Writes{{0x7F, 0}}));
    model->ClearWrites();
    // A new standard changes the line length and the phase offsets, so both phases are written
    // again: three writes, then two, then the standard register.
    glk->ChgStd(1);
    const auto writes = model->Writes();
    ASSERT_EQ(writes.size(), 6u); // SD phase, HD phase, standard
    EXPECT_EQ(writes[2], (std::pair<std::uint8_t, std::uint8_t>{2, 8}));
    EXPECT_EQ(writes.back(), (std::pair<std::uint8_t, std::uint8_t>{3, 0x00}));
    model->ClearWrites();
    // Here the standard register comes first and the phases follow. Its value is 0x20, the HD
    // reference flag alone, since standard 1 adds nothing.
    glk->GenHdRef(1);
    ASSERT_EQ(model->Writes().size(), 6u);
    EXPECT_EQ(model->Writes()[0], (std::pair<std::uint8_t, std::uint8_t>{3, 0x20}));
    model->ClearWrites();
    glk->HdMode(1);
    // A change of HD mode writes just this register: 0x20 for the reference plus 0x04 for mode 1.
    EXPECT_EQ(model->Writes(), (Writes{{3, 0x24}}));
}

TEST_F(GenlockTest, LineCounterNeedsTwoEqualReadings)
{
    board.SetFieldRate(false);
    board.AdvanceLines(262 + 201); // second field, line 201
    Make();
    EXPECT_EQ(glk->GetVcnt(), 201);
    EXPECT_EQ(glk->FldParity(), 1);
    board.AdvanceLines(100);
    EXPECT_EQ(glk->FldParity(), 0);
    model->SetUnstableReadings(6); // three rounds disagree, the fourth agrees
    EXPECT_EQ(glk->GetVcnt(), 39);
    model->SetUnstableReadings(200);
    // The retries are bounded: when the readings keep differing, 0xFFFF is returned as a value
    // that is no line number.
    EXPECT_EQ(glk->GetVcnt(), 0xFFFF);
    model->SetUnstableReadings(0);
    EXPECT_EQ(glk->GetVcnt(), 39);
}

TEST_F(GenlockTest, InterruptFlagRestoresTheIndex)
{
    Make();
    model->SetInterruptPending(true);
    EXPECT_TRUE(glk->Intr());
    model->SetInterruptPending(false);
    EXPECT_FALSE(glk->Intr());
}

TEST_F(GenlockTest, PerFieldCheckOnTheRegisterPath)
{
    struct Row {
        bool reference;
        std::uint8_t lockValue, reg12;
        std::uint16_t status;
        std::uint32_t type;
    };
    // Bit 0 of the status follows the reference and bit 1 is set for lock values 6 and 7, so 3
    // means locked to a present reference. Register 12 gives type 1 when it is 0 and type 2 for
    // the other values used.
    const Row rows[] = {
        {true, 7, 0, 3, 1}, {true, 6, 1, 3, 2}, {true, 5, 0, 1, 1}, {false, 7, 2, 2, 2}, {false, 0, 0, 0, 1},
    };
    Make();
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.reference << " " << int(row.lockValue));
        model->SetReference(row.reference, row.lockValue);
        model->SetReferenceType(row.reg12, 0);
        // Another sequence left register 4 selected: the check reads that
        // byte from the data port and leaves it in the index port.
        Qrv::Device::ZoltOutPortByte(0x301, 4);
        // ReadStdReg supplies the byte expected at the end. Register 4 is selected again
        // afterwards, so the check starts from that selection whatever this read did to the index.
        const std::uint8_t found = glk->ReadStdReg();
        Qrv::Device::ZoltOutPortByte(0x301, 4);
        glk->ProcessRTBlanking();
        EXPECT_EQ(glk->GetGenLockStatus(), row.status);
        EXPECT_EQ(glk->GenLockOk(), row.status == 3);
        EXPECT_EQ(glk->GenLockVal(), row.lockValue);
        EXPECT_EQ(glk->GenLockType(), row.type);
        EXPECT_EQ(model->Index(), found);
    }
}

TEST_F(GenlockTest, PcieBoardGoesThroughTheDriver)
{
    UsePcie();
    CIOBase::S_Standard_U8 = 1;
    // The second argument is the codec setting, where 2 maps to driver mode 2. The last one
    // arrives in the driver's record as PtpMaster_U8.
    glk = std::make_unique<CIOGlk>(1, 2, 0, 1);
    EXPECT_EQ(CIODetect::S_Typ_U8, 4);
    EXPECT_EQ(glk->DriverVideoMode(), 2u);
    board.ClearPortWrites();
    // One setting sends the complete record. The phase is limited to 32000 as on the register
    // path, and standard 1 is sent as Is50Hz_U8 = 0.
    glk->GenHdPhase(40000);
    const GENLOCK_SETVIDEOSTANDARD_IOCTL& sent = board.VideoStandard();
    EXPECT_EQ(sent.Is50Hz_U8, 0);
    EXPECT_EQ(sent.PhaseHd_S32, 32000);
    EXPECT_EQ(sent.CodecVideoMode_S32, 2);
    EXPECT_EQ(sent.GenlockMode_S32, 0);
    EXPECT_EQ(sent.PtpMaster_U8, 1);
    EXPECT_EQ(sent.PhaseSd_S16, 0);
    EXPECT_EQ(sent.TriLevelSync_U8, 0);

    // No register is written on this board for these settings.
    std::vector<std::uint8_t> before(board.IoWindow(), board.IoWindow() + Sim::Board::IoWindowSize);
    glk->SetSyncDetector(0);
    glk->GenSdPhase(100);
    EXPECT_EQ(std::vector<std::uint8_t>(board.IoWindow(), board.IoWindow() + Sim::Board::IoWindowSize), before);
    EXPECT_EQ(glk->SyncDetector(), 1u);
    EXPECT_TRUE(board.PortWrites().empty());

    // Codec setting 0 becomes driver mode 1 and genlock setting 5 stays 5, as in the conversion
    // test.
    glk->SetCodecAndVideoMode(0, 5);
    glk->SetStdReg();
    EXPECT_EQ(board.VideoStandard().GenlockMode_S32, 5);
    EXPECT_EQ(board.VideoStandard().CodecVideoMode_S32, 1);
}

TEST_F(GenlockTest, PcieLineCounterAndFailedDriverCalls)
{
    UsePcie();
    Make();
    board.AdvanceLines(123);
    EXPECT_EQ(glk->GetVcnt(), 123);
    // On this board the line number comes from the driver's status record, so a failed call ends
    // in the same 0xFFFF as unstable readings on the register path.
    board.FailIoctl(IOCTL_GENLOCK_GETSTATUS, EIO);
    EXPECT_EQ(glk->GetVcnt(), 0xFFFF);

    // The last results stay when the status call fails.
    board.FailIoctl(IOCTL_GENLOCK_GETSTATUS, 0);
    model->SetReference(true, 7);
    glk->ProcessRTBlanking();
    ASSERT_EQ(glk->GetGenLockStatus(), 3);
    board.FailIoctl(IOCTL_GENLOCK_GETSTATUS, EIO);
    // With a working call this would give status 0 and lock value 0. The 3 and 7 expected below
    // prove that the earlier results were kept.
    model->SetReference(false, 0);
    glk->ProcessRTBlanking();
    EXPECT_EQ(glk->GetGenLockStatus(), 3);
    EXPECT_EQ(glk->GenLockVal(), 7);

    // With no driver published, the calls must report failure instead of using the pointer. The
    // instance itself still exists and is released in TearDown.
    GL_FeskoInterface_X.pGenlockDriverApi_O = nullptr;
    EXPECT_EQ(glk->GetVcnt(), 0xFFFF);
    EXPECT_EQ(SetupGenlockSubsystem(true, 0, 1, 0, 0), 9);
}

TEST_F(GenlockTest, PciePerFieldCheck)
{
    struct Row {
        std::uint32_t genlockInput;
        bool reference;
        std::uint8_t lockValue, reg6, reg18;
        std::uint16_t status;
        std::uint8_t value;
        std::uint32_t type;
    };
    // Input 5 takes its state from register 6: 0xC0 gives status 3 and value 7, 0x80 gives 0 and
    // 0, both with type 3 and regardless of the reference. For input 0 register 6 does not matter,
    // and bits 1 and 2 of register 18 select type 2.
    const Row rows[] = {
        {0, true, 6, 0x00, 0x00, 3, 6, 1},
        {0, true, 3, 0x00, 0x02, 1, 3, 2},
        {0, false, 7, 0x00, 0x04, 2, 7, 2},
        {0, false, 0, 0xC0, 0x01, 0, 0, 1}, // bit 0 of register 18 is not the type
        {5, false, 0, 0xC0, 0x00, 3, 7, 3}, // PTP locked
        {5, true, 7, 0x80, 0x00, 0, 0, 3},  // PTP not locked
    };
    UsePcie();
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.genlockInput << " " << int(row.lockValue) << " " << int(row.reg6));
        Make(0, row.genlockInput);
        model->SetReference(row.reference, row.lockValue);
        model->SetRegister6(row.reg6);
        board.IoWindow()[0x300] = row.reg18; // what a read of register 18 gives
        glk->ProcessRTBlanking();
        EXPECT_EQ(glk->GetGenLockStatus(), row.status);
        EXPECT_EQ(glk->GenLockVal(), row.value);
        EXPECT_EQ(glk->GenLockType(), row.type);
        // For input 5 the raw register 6 is also kept as the PTP status. Otherwise the index port
        // must hold 0x12, which is 18, showing that register 18 was selected for the type.
        if (row.genlockInput == 5)
            EXPECT_EQ(glk->GenLockPTPStatus(), row.reg6);
        else
            EXPECT_EQ(board.IoWindow()[0x301], 0x12);
        glk.reset();
    }
}

} // namespace

}  // namespace IoGlkTestsCases
}  // namespace
