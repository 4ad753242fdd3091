/*
 * Carries commands, messages, requests and bulk data between the PC and the microcode through one
 * area of the mailbox window. The link commands claim the mailbox and send, while the other calls
 * that touch the area use it directly and do nothing, or return a failure or neutral value, when
 * m_area is null. For bulk data, WrRqDt and RdRqDt merely record a pointer and a count; repeated
 * calls of WrRqDtSt and RdRqDtSt do the copying, so the caller's buffer must stay valid until its
 * count is used up. An incoming transfer has to be armed with RstRdRqDt first.
 */
#include "BrzSdti.h"
#include "LeBytes.h"

#include <HwOsBase/StableRead.h>

using namespace QRV::Ucode::Api;

// The class addresses the area by plain offsets. These asserts tie them to the record layout, so a
// changed struct stops the build instead of moving a state byte.
static_assert(sizeof(SDTI_PARAMS) == 6144);
static_assert(offsetof(SDTI_PARAMS, f1952) + offsetof(SDTI_PC_TO_HBUF_TRF, boardState) == cBrzSdti::OutStateAt);
static_assert(offsetof(SDTI_PARAMS, f4068) + offsetof(SDTI_HBUF_TO_PC_TRF, boardState) == cBrzSdti::InStateAt);
static_assert(offsetof(SDTI_PARAMS, f6120) == cBrzSdti::WatchdogAt);
static_assert(offsetof(SDTI_PARAMS, f1888) + offsetof(SDTI_COMMAND_CONTROL, dataRequestCount) ==
              cBrzSdti::RequestCountAt);

namespace {

// A message length from its size code: 0 one buffer, 1 two, n n buffers.
unsigned MessageBytes(unsigned char size)
{
    // Codes 1 and 2 both give 108 bytes; 3 gives 162.
    return size == 0 ? 54u : (size == 1 ? 108u : 54u * size);
}

} // namespace

cBrzSdti::cBrzSdti()
{
    if (HasWindow()) {
        m_area = Mailbox() + AreaOffset;
        m_out.Init(reinterpret_cast<SDTI_MESSAGE_FIFO volatile*>(m_area + OutFifoAt));
        m_in.Init(reinterpret_cast<SDTI_MESSAGE_FIFO volatile*>(m_area + InFifoAt));
    }
    LogConstruction("cBrzSdti");
}

bool cBrzSdti::SdtiDef(unsigned char n)
{
    if (!ClaimMailbox())
        return false;
    // Arguments are written after the claim, so a failed claim leaves the mailbox untouched.
    Put8(4, n);
    return SendCmd(96, false);
}

bool cBrzSdti::InNet(bool a, bool b)
{
    if (!ClaimMailbox())
        return false;
    Put8(4, a ? 1 : 0);
    Put8(5, b ? 1 : 0);
    return SendCmd(100, false);
}

bool cBrzSdti::Kill(unsigned char n)
{
    if (!ClaimMailbox())
        return false;
    Put8(4, n);
    return SendCmd(102, false);
}

int cBrzSdti::WrMsg(unsigned char a, unsigned short c, unsigned char d, unsigned char size, unsigned char* data)
{
    if (m_area == nullptr)
        return -1;
    // The second header value goes out as 0; RdMsg hands that field back as b.
    return m_out.WriteMessage(a, 0, c, d, data, MessageBytes(size)) ? 0 : -1;
}

int cBrzSdti::RdMsg(unsigned char* a, unsigned char* b, unsigned short* c, unsigned char* d, unsigned char* size,
                    unsigned char* data, unsigned char room)
{
    if (m_area == nullptr || a == nullptr || b == nullptr || c == nullptr || d == nullptr || size == nullptr)
        return -1;
    // room is a size code like size, not a byte count: 3 offers 162 bytes.
    unsigned int length = MessageBytes(room);
    if (!m_in.ReadMessage(*a, *b, *c, *d, data, length))
        return -1;
    // Back from bytes to a size code: 54 gives 0, and 108 gives 2 rather than 1, which
    // MessageBytes treats alike.
    const unsigned buffers = length / 54;
    *size = static_cast<unsigned char>(buffers == 1 ? 0 : buffers);
    return 0;
}

int cBrzSdti::RqDt(unsigned char code, unsigned char* record)
{
    if (m_area == nullptr || record == nullptr)
        return -1;
    // Read as signed, a positive state means a request is still pending. 128 to 255 count as
    // negative, so a cancelled request (254, or -2) does not block the next one.
    if (static_cast<signed char>(ReadStableTo_8(At(RequestStateAt))) > 0)
        return -1;
    *At(RequestCodeAt) = code;
    // Code and record go in before the state byte turns to 1, so that the request is never
    // announced half written.
    for (unsigned i = 0; i < RecordSize; ++i)
        At(RequestRecordAt)[i] = record[i];
    *At(RequestStateAt) = 1;
    return 0;
}

unsigned char cBrzSdti::GetIncomingTransferState() const
{
    // The same byte as in RqDtSt, but unsigned and from a single read: 254 here is -2 there.
    return m_area == nullptr ? 0 : Read_8(At(RequestStateAt));
}

void cBrzSdti::CancelIncomingTransfer()
{
    if (m_area != nullptr)
        *At(RequestStateAt) = 254;
}

signed char cBrzSdti::RqDtSt() const
{
    return m_area == nullptr ? 0 : static_cast<signed char>(ReadStableTo_8(At(RequestStateAt)));
}

std::uint32_t cBrzSdti::NbRqDt() const
{
    return m_area == nullptr ? 0 : ReadStableTo_32(At(RequestCountAt));
}

void cBrzSdti::RdRqDtMsg(unsigned char* code, unsigned char* record) const
{
    if (m_area == nullptr)
        return;
    // The record starts at 4008 + 5 = 4013 and its 55 bytes end at 4068, where the incoming block
    // begins. Either pointer may be null.
    if (code != nullptr)
        *code = ReadStableTo_8(At(AnswerAt + 1));
    if (record != nullptr)
        for (unsigned i = 0; i < RecordSize; ++i)
            record[i] = At(AnswerAt + 5)[i];
}

void cBrzSdti::ResetWatchDog(int a, int b)
{
    // The low six bits stay 0x2A and the flags take the top two: a alone gives 0x6A, both give
    // 0xEA.
    if (m_area != nullptr)
        *At(WatchdogAt) = static_cast<std::uint8_t>(0x2A + (a != 0 ? 0x40 : 0) + (b != 0 ? 0x80 : 0));
}

// ---------------------------------------------------------------- outgoing

bool cBrzSdti::WrRqDt(void* src, unsigned int n)
{
    // State 2 waits for a new transfer, state 16 for more data to complete a block.
    if (m_outState != 2 && m_outState != 16)
        return false;
    m_source = static_cast<const std::uint8_t*>(src);
    // A null src ends the data: the nonzero NoData count makes the next step run, and the null
    // source tells it there is nothing to copy.
    m_available = src != nullptr ? n : NoData;
    return true;
}

bool cBrzSdti::ReSendRqDt()
{
    if (m_resend != 1 || m_outState != 2)
        return false;
    // As WrRqDt with a null source: the next step goes to state 4 and command 2, where data would
    // lead to 8 and command 4.
    m_source = nullptr;
    m_available = NoData;
    return true;
}

void cBrzSdti::CancelOutgoingTransfer()
{
    // Nothing is sent here. The next WrRqDtSt, now in state 1, brings the microcode back to its
    // start state.
    m_outState = 1;
    m_resend = 0;
}

void cBrzSdti::FillOutBlock(std::uint8_t m)
{
    // A full block starts over; a part-filled one keeps its position, so the next source continues
    // behind the last.
    if (m_outWritten == BlockSize) {
        m_outWritten = 0;
        m_outPos = 0;
    }
    if (m != 2) {
        m_outState = 1;
        return;
    }
    if (m_source == nullptr) {
        m_outState = 64;
        return;
    }
    volatile std::uint8_t* block = At(OutBlockAt);
    while (m_outWritten < BlockSize && m_available > 0) {
        block[m_outPos++] = *m_source++;
        ++m_outWritten;
        --m_available;
    }
    // With 3000 bytes, the first block takes 2048 and goes to 64; the second takes 952 and waits
    // in 16. WrRqDt with a null src then sends it with count 952.
    m_outState = m_outWritten == BlockSize ? 64 : 16;
}

std::uint16_t cBrzSdti::WrRqDtSt()
{
    if (m_area == nullptr)
        return m_outState;
    const std::uint8_t m = ReadStableTo_8(At(OutStateAt));
    // Overrides whatever state the transfer is in.
    if (m == 16) {
        m_resend = 0;
        m_outState = 1;
        OutCommand(128);
        return m_outState;
    }
    switch (m_outState) {
    case 1:
        if (m == 1) {
            // Clears what an earlier transfer left, which state 2 would otherwise take for new
            // data.
            m_source = nullptr;
            m_available = 0;
            m_outState = 2;
        } else if (m == 128) {
            OutCommand(1);
        } else if (m != 0) {
            OutCommand(128);
        }
        break;
    case 2:
        if (m_available != 0)
            m_outState = m_source != nullptr ? 8 : 4;
        break;
    case 4:
        if (m == 1)
            OutCommand(2);
        else
            m_outState = 1;
        break;
    case 8:
        if (m == 1) {
            OutCommand(4);
        } else {
            // Marks the block as full so that FillOutBlock starts it at position 0.
            m_outWritten = BlockSize;
            m_outState = 32;
        }
        break;
    case 16:
        if (m_available != 0)
            FillOutBlock(m);
        break;
    case 32:
        FillOutBlock(m);
        break;
    case 64:
        if (m == 2) {
            // The count must be in place before command 8 announces the block.
            BrzBytes::Store32(At(OutCountAt), m_outWritten);
            OutCommand(8);
        } else if (m == 8) {
            m_outState = 128;
        } else if (m == 128) {
            // NoData still standing means the data had been ended with a null source; this is what
            // allows ReSendRqDt.
            if (m_available == NoData)
                m_resend = 1;
            m_outState = 1;
        } else if (m != 4) {
            m_outState = 1;
        }
        break;
    case 128:
        if (m == 8)
            OutCommand(16);
        else
            m_outState = m_available != 0 ? 32 : 16;
        break;
    default:
        break;
    }
    return m_outState;
}

// ---------------------------------------------------------------- incoming

void cBrzSdti::RdRqDt(void* dst, unsigned int n)
{
    if (m_inState != 4)
        return;
    m_destination = static_cast<std::uint8_t*>(dst);
    m_room = n;
}

std::uint16_t cBrzSdti::RdRqDtSt()
{
    if (m_area == nullptr)
        return m_inState;
    const signed char m = static_cast<signed char>(ReadStableTo_8(At(InStateAt)));
    // m is signed, so state 128 arrives as -128; the constant needs the same cast to match it.
    constexpr signed char Offered = static_cast<signed char>(128);
    auto copy = [this] {
        if (m_destination == nullptr) {
            m_inState = 1;
            return;
        }
        // m_room outlives the block: with room for 3000 bytes, the first block leaves 952, which
        // the next one fills without another RdRqDt.
        const volatile std::uint8_t* block = At(InBlockAt);
        while (m_inRead < BlockSize && m_room > 0) {
            *m_destination++ = block[m_inPos++];
            ++m_inRead;
            --m_room;
        }
        // The owner's room is what it wants of the transfer: used up within a
        // block, that block is the transfer's last, read like a whole one.
        m_inState = m_inRead == BlockSize || (m_room == 0 && m_inRead != 0) ? 16 : 4;
    };
    switch (m_inState) {
    case 2:
        if (m == 16 || m == Offered)
            InCommand(1);
        else if (m == 0)
            m_inState = 32;
        break;
    case 4:
        if (m_room != 0)
            copy();
        break;
    case 8:
        copy();
        break;
    case 16:
        if (m == 16)
            m_inState = 1;
        else if (m == Offered)
            m_inState = 64;
        else if (m == 0)
            InCommand(64);
        break;
    case 32:
        if (m == 16) {
            m_inState = 1;
        } else if (m == Offered) {
            // Drops room left from an earlier transfer, so the first block waits in state 4 for
            // RdRqDt.
            m_room = 0;
            m_inState = 64;
        } else if (m == 0) {
            InCommand(32);
        }
        break;
    case 64:
        if (m == 16) {
            m_inState = 1;
        } else if (m == Offered) {
            InCommand(1);
        } else if (m == 0) {
            m_inRead = 0;
            m_inPos = 0;
            m_inState = m_room != 0 ? 8 : 4;
        }
        break;
    // State 1 ends here and stays until RstRdRqDt, unlike the outgoing side, which restarts from 1
    // by itself.
    default:
        break;
    }
    return m_inState;
}
