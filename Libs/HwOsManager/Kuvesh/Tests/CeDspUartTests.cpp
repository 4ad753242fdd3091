// The DSP serial port manager over the simulated board: its status words,
// the driver's set-up record, reads and writes in part with the counts they
// report, and the engine status against driver answers out of range.
#include "SerialFixture.h"

#include <DspUartDriverApi.h>

#include <gtest/gtest.h>

#include <cstring>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace CeDspUartTestsCases {

namespace {

using SerialTest::SerialFixture;

// Adds nothing to the shared fixture; it gives these cases a suite name of their own, while the
// manager, the simulated board and the driver hooks come from the base.
class CeDspUartTest : public SerialFixture {};

// One table calls the manager row by row and compares the status words alone. Its rows lean on the
// state prepared before the loop: port 1 is open, port 3 never is, and set-up requests fail from
// there on.
TEST_F(CeDspUartTest, StatusWords)
{
    // A manager built over a null front end, beside the fixture's working one, for the rows named
    // "without front end".
    CeDspUart none(nullptr);
    unsigned a = 7, b = 7, len = 1;
    unsigned char byte = 0;
    SERIALENGINESTATUS status{};
    // Has to come before the injected failure below. "open twice" and "set-up refused" expect the
    // same word, 0xC0000208, so only a port that is really open makes the first of them
    // meaningful.
    ASSERT_EQ(manager->OpenPort(1, 38400, 8, 1, 'O', 1, 0, 0, 0), 0u);
    // Stays in force for the whole table. Port 6 still opens with 0 in the last row, so that open
    // does not depend on this request succeeding.
    board.FailIoctl(IOCTL_DSPUART_SETUPDEVICE, EIO);
    struct Case {
        const char* what;
        // Each row holds a lambda of its own type behind one call signature. Building the table
        // runs none of them; they run in the loop, on locals captured by reference.
        std::function<std::uint32_t()> call;
        std::uint32_t status;
    };
    // The same mistake does not give the same word everywhere. Port 8 is 0xC0002001 for open,
    // close, read, write and buffer status but 0xC0000101 for the wait; a missing front end is
    // 0xC0000202 for open, close, read and write but 0xC0000003 for the engine status and the
    // wait.
    const Case cases[] = {
        {"open port 8", [&] { return manager->OpenPort(8, 9600, 8, 1, 'N', 0, 0, 0, 0); }, 0xC0002001},
        {"close port 8", [&] { return manager->ClosePort(8); }, 0xC0002001},
        {"write port 8", [&] { return manager->WriteData(8, 0, 1, &byte); }, 0xC0002001},
        {"read port 8", [&] { return manager->ReadData(8, 0, &len, &byte); }, 0xC0002001},
        {"rx status port 8", [&] { return manager->GetRxBufferStatus(8, false, &a, &b); }, 0xC0002001},
        {"tx status port 8", [&] { return manager->GetTxBufferStatus(8, &a, &b); }, 0xC0002001},
        {"rx status null", [&] { return manager->GetRxBufferStatus(0, false, nullptr, &b); }, 0xC0002001},
        {"tx status null", [&] { return manager->GetTxBufferStatus(0, &a, nullptr); }, 0xC0002001},
        {"wait port 8", [&] { return manager->WaitForSerialInterrupt(8, 0); }, 0xC0000101},
        {"engine null record", [&] { return manager->GetDspSerialEngineStatus(false, nullptr); }, 0xC0000101},
        {"open without front end", [&] { return none.OpenPort(0, 9600, 8, 1, 'N', 0, 0, 0, 0); }, 0xC0000202},
        {"close without front end", [&] { return none.ClosePort(0); }, 0xC0000202},
        {"write without front end", [&] { return none.WriteData(0, 0, 1, &byte); }, 0xC0000202},
        {"read without front end", [&] { return none.ReadData(0, 0, &len, &byte); }, 0xC0000202},
        {"engine without front end", [&] { return none.GetDspSerialEngineStatus(false, &status); }, 0xC0000003},
        {"wait without front end", [&] { return none.WaitForSerialInterrupt(0, 0); }, 0xC0000003},
        {"open twice", [&] { return manager->OpenPort(1, 9600, 8, 1, 'N', 0, 0, 0, 0); }, 0xC0000208},
        {"set-up refused", [&] { return manager->OpenPort(2, 9600, 8, 1, 'N', 0, 0, 0, 0); }, 0xC0000208},
        {"close not open", [&] { return manager->ClosePort(3); }, 0xC0000208},
        {"write not open", [&] { return manager->WriteData(3, 0, 1, &byte); }, 0xC0000208},
        {"read not open", [&] { return manager->ReadData(3, 0, &len, &byte); }, 0xC0000208},
        // Without the remote-access server ports 6 and 7 have no way out.
        {"write port 6 without link", [&] { return manager->WriteData(6, 0, 1, &byte); }, 0xC0002001},
        {"read port 7 without link", [&] { return manager->ReadData(7, 0, &len, &byte); }, 0xC0002001},
        {"tx status port 6 without link", [&] { return manager->GetTxBufferStatus(6, &a, &b); }, 0xC0002001},
        {"open port 6", [&] { return manager->OpenPort(6, 9600, 8, 1, 'N', 0, 0, 0, 0); }, 0},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the row's text tells which call
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.status) << c.what;
    EXPECT_TRUE(manager->IsDspPortOpened(6)); // only marked open
    // The refused set-up must not leave port 2 marked open.
    EXPECT_FALSE(manager->IsDspPortOpened(2));
    EXPECT_FALSE(manager->IsDspPortOpened(9));
    // A port number out of range gives null, so a caller has to test the pointer before reading
    // the record.
    EXPECT_EQ(manager->GetDspUartParam(8), nullptr);
    // Error number 0 takes the injected failure away again.
    board.FailIoctl(IOCTL_DSPUART_SETUPDEVICE, 0);
}

// Follows one open to both places that keep its settings: the record handed to the driver, checked
// by byte offset, and the manager's own port record, checked by member.
TEST_F(CeDspUartTest, SetUpRecordAndPortRecord)
{
    ASSERT_EQ(manager->OpenPort(4, 38400, 8, 1, 'E', 1, 1, 3, 12), 0u);
    std::uint8_t raw[24];
    // The copy to raw bytes pins the layout itself, which member names would hide: a field that
    // moves breaks the test even if the code still compiles. Bytes 9 to 11 are not checked.
    std::memcpy(raw, &board.SerialSetup(4), sizeof raw);
    std::uint32_t word = 0;
    // Copied rather than cast, because a byte array need not be aligned for a 32-bit read. The
    // word is taken in the host's byte order.
    std::memcpy(&word, raw, 4);
    EXPECT_EQ(word, 38400u);
    EXPECT_EQ(raw[4], 'E');
    EXPECT_EQ(raw[5], 8);
    EXPECT_EQ(raw[6], 1);
    EXPECT_EQ(raw[7], 1);
    EXPECT_EQ(raw[8], 1); // slave
    std::memcpy(&word, raw + 12, 4);
    EXPECT_EQ(word, 1u); // event
    std::memcpy(&word, raw + 16, 4);
    EXPECT_EQ(word, 3u);
    std::memcpy(&word, raw + 20, 4);
    EXPECT_EQ(word, 12u);
    const CEDSPUARTPORT* p = manager->GetDspUartParam(4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Open_U8, 1);
    EXPECT_EQ(p->Param_X.BaudRate_U32, 38400u);
    EXPECT_EQ(p->Param_X.Parity_U8, 'E');
    EXPECT_EQ(p->Param_X.Mode_U32, 3u);
    EXPECT_EQ(manager->ClosePort(4), 0u);
    // The record can still be fetched after the close; its open flag tells the two states apart.
    EXPECT_EQ(manager->GetDspUartParam(4)->Open_U8, 0);
}

// A read that gets fewer bytes than asked says how many came; a write the
// ring cannot take reports it; the port record keeps the last results.
TEST_F(CeDspUartTest, PartialReadsAndWritesReportTheirCounts)
{
    ASSERT_EQ(manager->OpenPort(0, 9600, 8, 1, 'N', 0, 0, 0, 0), 0u);
    board.PushSerial(0, {1, 2, 3});
    unsigned char in[8] = {};
    // The length goes in as the bytes wanted and comes back as the bytes delivered, here 5 in and
    // 3 out. It is set again before each read, or the last count would become the next request.
    unsigned length = 5;
    EXPECT_EQ(manager->ReadData(0, 0, &length, in), 0xC0000217u);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(in[0], 1);
    EXPECT_EQ(in[2], 3);
    length = 4;
    // An empty buffer gives the same word as a short read, so only the length of 0 tells them
    // apart.
    EXPECT_EQ(manager->ReadData(0, 0, &length, in), 0xC0000217u);
    EXPECT_EQ(length, 0u);
    board.PushSerial(0, {9, 8});
    length = 2;
    EXPECT_EQ(manager->ReadData(0, 0, &length, in), 0u);
    EXPECT_EQ(length, 2u);
    // Three reads were made, returning 3, 0 and 2 bytes. The counter counts calls, short ones
    // included, and the result field holds the byte count of the last one.
    EXPECT_EQ(manager->GetDspUartParam(0)->NbRead_U32, 3u);
    EXPECT_EQ(manager->GetDspUartParam(0)->ReadResult_S32, 2);

    // Fills the transmit ring up to its last 4 bytes, so that the 10-byte write below cannot fit.
    std::vector<unsigned char> out(Sim::Board::SerialRingCapacity - 4, 0x55);
    EXPECT_EQ(manager->WriteData(0, 0, static_cast<unsigned>(out.size()), out.data()), 0u);
    unsigned freeBytes = 0, capacity = 0;
    EXPECT_EQ(manager->GetTxBufferStatus(0, &freeBytes, &capacity), 0u);
    EXPECT_EQ(freeBytes, 4u);
    EXPECT_EQ(capacity, Sim::Board::SerialRingCapacity);
    EXPECT_EQ(manager->WriteData(0, 0, 10, out.data()), 0xC0000218u);
    EXPECT_EQ(manager->GetDspUartParam(0)->LastWriteOk_U8, 0);
    // The refused write still counts: the record keeps the 10 bytes asked for, and the write
    // counter stands at 2.
    EXPECT_EQ(manager->GetDspUartParam(0)->WriteAsked_U32, 10u);
    EXPECT_EQ(manager->GetDspUartParam(0)->NbWrite_U32, 2u);
    // Starts at 9 so that the 1 expected below must come from the call. The five bytes pushed
    // earlier have all been read, which leaves just the new one waiting.
    unsigned waiting = 9, size = 0;
    board.PushSerial(0, {7});
    EXPECT_EQ(manager->GetRxBufferStatus(0, true, &waiting, &size), 0u);
    EXPECT_EQ(waiting, 1u);
    EXPECT_EQ(size, 1024u);
}

// No port is opened in this case, so a valid entry says that the driver reported the port, not
// that it is open.
TEST_F(CeDspUartTest, EngineStatusOfTheLocalPorts)
{
    board.PushSerial(1, {1, 2});
    board.PushSerial(5, {3});
    SERIALENGINESTATUS status;
    // The 0xAB fill makes leftovers visible: the zero flags of entries 6 and 7 and the null
    // pointer must have been written by the call.
    std::memset(&status, 0xAB, sizeof status);
    ASSERT_EQ(manager->GetDspSerialEngineStatus(true, &status), 0u);
    for (unsigned port = 0; port < 6; ++port)
        EXPECT_EQ(status.Entry_X[port].Valid_U8, 1) << port;
    EXPECT_EQ(status.Entry_X[1].NbBytes_U32, 2u);
    EXPECT_EQ(status.Entry_X[5].NbBytes_U32, 1u);
    EXPECT_EQ(status.Entry_X[6].Valid_U8, 0);
    EXPECT_EQ(status.Entry_X[7].Valid_U8, 0);
    EXPECT_EQ(status.Entry_X[0].pSer_O, nullptr);
    board.FailIoctl(IOCTL_DSPUART_GETPORTBUFFERSTATUS, EIO);
    EXPECT_NE(manager->GetDspSerialEngineStatus(true, &status), 0u);
    board.FailIoctl(IOCTL_DSPUART_GETPORTBUFFERSTATUS, 0);
}

// The driver's answer is outside input: a count above six records and port
// numbers above 7 never reach beyond the ten entries.
TEST_F(CeDspUartTest, EngineStatusWithDriverAnswersOutOfRange)
{
    struct Case {
        const char* what;
        std::uint32_t count;
        std::uint32_t ports[6];
        // Bit e stands for entry e: 0x3F expects entries 0 to 5, 0x20 entry 5 alone.
        std::uint32_t validMask; // entries 0..9 expected valid
    };
    // With ports 8 and 9 first, the four records for port 0 still count, hence 0x01. With a count
    // of 2 only 0xFFFFFFFF and 3 are looked at, hence 0x08, and the zeros behind them do not make
    // entry 0 valid.
    const Case cases[] = {
        {"count 200", 200, {0, 1, 2, 3, 4, 5}, 0x3F},
        {"count 0xFFFFFFFF", 0xFFFFFFFFu, {5, 5, 5, 5, 5, 5}, 0x20},
        {"ports 8 and 9", 6, {8, 9, 0, 0, 0, 0}, 0x01},
        {"port 0xFFFFFFFF", 2, {0xFFFFFFFFu, 3, 0, 0, 0, 0}, 0x08},
        {"count 0", 0, {1, 2, 3, 4, 5, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Overwrites all six records with the row's answer. The count is repeated in each of them,
        // so the result does not depend on which record it is read from.
        ops.mangle = [&c](DSPUART_GETPORTBUFFERSTATUS_IOCTL* r) {
            for (int i = 0; i < 6; ++i) {
                r[i].NbRecord_U32 = c.count;
                r[i].Port_U32 = c.ports[i];
                r[i].RxFifoLevel_U32 = 10 + static_cast<std::uint32_t>(i);
            }
        };
        SERIALENGINESTATUS status;
        std::memset(&status, 0, sizeof status);
        // Bad numbers in the answer do not fail the call; the records concerned are passed over
        // and the status stays 0.
        ASSERT_EQ(manager->GetDspSerialEngineStatus(false, &status), 0u);
        // Runs over the whole table, so a stray write to an entry above 7 would show as well.
        for (unsigned e = 0; e < SERIALENGINE_NB_ENTRY; ++e)
            EXPECT_EQ(status.Entry_X[e].Valid_U8 != 0, ((c.validMask >> e) & 1u) != 0) << e;
    }
    // The hook refers to a row of the local table, so it is removed before that table goes out of
    // scope.
    ops.mangle = nullptr;
}

TEST_F(CeDspUartTest, WaitForSerialInterrupt)
{
    EXPECT_NE(manager->WaitForSerialInterrupt(2, 1), 0u); // nothing came
    // The byte is there before the wait begins, and the wait must still see it.
    board.PushSerial(2, {1});
    EXPECT_EQ(manager->WaitForSerialInterrupt(2, 1000), 0u);
    EXPECT_NE(manager->WaitForSerialInterrupt(6, 1), 0u); // no driver node
}

} // namespace

}  // namespace CeDspUartTestsCases
}  // namespace
