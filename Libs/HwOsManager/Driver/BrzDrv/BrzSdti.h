#pragma once
// The PC side of the microcode's SDTI link between servers: the link set-up
// commands, short messages through two FIFOs in the SDTI area, a data
// request with its answer record, a watchdog byte, and bulk transfers in
// 2,048-byte blocks both ways, each a state machine the owner steps and that
// meets the microcode through a state byte (the microcode's) and a command
// byte (the PC's). No step ever waits: a step that has to wait returns with
// its state unchanged and the owner calls it again.
#include "BrzBase.h"
#include "ComRamFifo.h"

#include <UcodeApiAudioSdtiRecords.h>

#include <cstddef>
#include <cstdint>

class cBrzSdti : public cBrzBase {
public:
    static constexpr std::size_t AreaOffset = 0x4CE4;
    static constexpr std::size_t OutFifoAt = 0, InFifoAt = 944, RequestStateAt = 1888, RequestCodeAt = 1889,
                                 RequestRecordAt = 1890, RequestCountAt = 1948, OutBlockAt = 1952,
                                 OutStateAt = 4000, OutCommandAt = 4001, OutCountAt = 4004, AnswerAt = 4008,
                                 InBlockAt = 4068, InStateAt = 6116, InCommandAt = 6117, WatchdogAt = 6120;
    static constexpr unsigned BlockSize = 2048;
    static constexpr unsigned RecordSize = 55;
    static constexpr std::uint32_t NoData = 0xFFFFFFFFu;

    cBrzSdti();
    void ItSendMdlCmd() override {}

    bool SdtiDef(unsigned char n);
    bool InNet(bool a, bool b);
    bool Kill(unsigned char n);

    int WrMsg(unsigned char a, unsigned short c, unsigned char d, unsigned char size, unsigned char* data);
    int RdMsg(unsigned char* a, unsigned char* b, unsigned short* c, unsigned char* d, unsigned char* size,
              unsigned char* data, unsigned char room);
    unsigned GetNbOutMsgFree() const { return m_out.GetLastFree(); }
    unsigned GetNbInMsg() const { return m_in.GetUsed(); }

    int RqDt(unsigned char code, unsigned char* record);
    unsigned char GetIncomingTransferState() const;
    void CancelIncomingTransfer();
    signed char RqDtSt() const;
    std::uint32_t NbRqDt() const;
    void RdRqDtMsg(unsigned char* code, unsigned char* record) const;

    void ResetWatchDog(int a, int b);

    // Outgoing transfer (PC to microcode).
    bool WrRqDt(void* src, unsigned int n);
    bool ReSendRqDt();
    void CancelOutgoingTransfer();
    std::uint16_t GetOutgoingTransferState() const { return m_outState; }
    std::uint16_t WrRqDtSt();
    bool ResendRequested() const { return m_resend != 0; }

    // Incoming transfer (microcode to PC).
    void RstRdRqDt() { m_inState = 2; }
    void RdRqDt(void* dst, unsigned int n);
    std::uint16_t GetIncomingBlockState() const { return m_inState; }
    std::uint16_t RdRqDtSt();

private:
    volatile std::uint8_t* At(std::size_t offset) const { return m_area + offset; }
    void OutCommand(std::uint8_t v) const { *At(OutCommandAt) = v; }
    void InCommand(std::uint8_t v) const { *At(InCommandAt) = v; }
    void FillOutBlock(std::uint8_t m);

    volatile std::uint8_t* m_area = nullptr;
    QRV::Ucode::Api::Sdti::ComRamFifo m_out;
    QRV::Ucode::Api::Sdti::ComRamFifo m_in;

    std::uint16_t m_outState = 1;
    std::size_t m_outPos = 0; // in the outgoing block
    std::uint32_t m_outWritten = 0;
    const std::uint8_t* m_source = nullptr;
    std::uint32_t m_available = 0;
    std::uint8_t m_resend = 0;

    std::uint16_t m_inState = 1;
    std::size_t m_inPos = 0; // in the incoming block
    std::uint32_t m_inRead = 0;
    std::uint8_t* m_destination = nullptr;
    std::uint32_t m_room = 0;
};
