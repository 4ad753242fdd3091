#pragma once
// The microcode's audio routing and levels, set through the audio control
// block in the shared RAM. One process-wide copy holds the routing tables,
// signal types, sample-rate converter switches, codec types and gains; the
// audio output module sends what changed once per field with a small
// handshake, and the peak codes the microcode publishes in the same block are
// decoded once per frame.
#include "BrzBase.h"

#include <cstddef>
#include <cstdint>

class CBrzAudioControl : public cBrzBase {
public:
    static constexpr std::size_t BlockOffset = 0x2004;
    static constexpr std::size_t PeaksOffset = 0xB00; // in the block
    static constexpr unsigned HandshakeBudgetUs = 1000;

    // Layout of the copy.
    static constexpr std::size_t CodeAt = 0, BitsAt = 1, SimAt = 2, SignalTypesAt = 386, AesAt = 436, SomAt = 444,
                                 CodecTypesAt = 1140, InputGainsAt = 1156, OutputGainsAt = 1500, PeaksAt = 1848,
                                 ControlSize = 2384;
    static constexpr unsigned SimBytes = 384, SignalTypeBits = 400, SignalTypeBytes = 50, AesChips = 8,
                              SomBytes = 696, CodecTypes = 16, InputGains = 344, OutputGains = 348, MaxPeaks = 536;
    // Request bits of block byte 1.
    static constexpr std::uint8_t RequestSim = 0x01, RequestSom = 0x02, RequestInputGains = 0x04,
                                  RequestOutputGains = 0x08, RequestAes = 0x10;

    CBrzAudioControl();
    void MdlBgTask() override;

    // Table definitions on the copy; none sends anything. With a code above
    // 96 the routing tables hold 16-bit entries: 192 inputs and 348 outputs.
    static void DefSim(unsigned int index, unsigned int v);
    static void DefAllSim(unsigned char* t, unsigned int n);
    static void DefAllSim(unsigned short* t, unsigned int n);
    static void DefAllSim(unsigned int* t, unsigned int n);
    static void DefAllInputSignalsType(unsigned char* t, unsigned int n);
    static void DefInputGain(unsigned int pos, unsigned char g);
    static void DefAllInputGain(unsigned char* t, unsigned int n);
    static void DefAESChipsSRC(int on);
    static void DefAESChipSRC(unsigned int chip, int on);
    static void DefSom(unsigned int index, unsigned int v);
    static void DefAllSom(unsigned char* t, unsigned int n);
    static void DefAllSom(unsigned short* t, unsigned int n);
    static void DefAllSom(unsigned int* t, unsigned int n);
    static void DefAllAESOutputCodecType(unsigned char* t, unsigned int n);
    static void DefOutputGain(unsigned int pos, unsigned char g);
    static void DefAllOutputGain(unsigned char* t, unsigned int n);
    static void SetSim() { S_mSetSimRequired_B = true; }
    static void SetSom() { S_mSetSomRequired_B = true; }
    static void SetInputGain() { S_mSetInputGainsRequired_B = true; }
    static void SetOutputGain() { S_mSetOutputGainsRequired_B = true; }
    static void SetAESChipsSRC() { S_mSetAesConfigRequired_B = true; }
    static void S_SetNbBuffers(unsigned int code) { S_mControl_X[CodeAt] = static_cast<std::uint8_t>(code); }
    static unsigned char* S_GetpRawAudioPeaks() { return S_mControl_X + PeaksAt; }

    // Decodes the peak codes once per frame (the field stamp of the log
    // server moved by two); false when nothing was decoded.
    bool GrabAudioPeaks();
    // The decoding itself: block code set and no request pending.
    bool DecodePeaks();
    // One peak code as a level 0 to 255.
    static std::uint8_t DecodePeak(std::uint8_t code);

    static std::uint8_t S_mControl_X[ControlSize];
    static bool S_mAlreadyInitialized_B;
    static bool S_mSetSimRequired_B;
    static bool S_mSetSomRequired_B;
    static bool S_mSetInputGainsRequired_B;
    static bool S_mSetOutputGainsRequired_B;
    static bool S_mSetAesConfigRequired_B;
    // Fields whose tables were held because the microcode stayed busy past
    // the handshake budget.
    static std::uint32_t S_mHandshakeGiveUps_U32;

protected:
    volatile std::uint8_t* Block() const { return m_block; }

private:
    static bool Wide() { return S_mControl_X[CodeAt] > 96; }
    static void PutEntry(std::size_t tableAt, unsigned index, unsigned v);
    template <typename T>
    static void CopyEntries(std::size_t tableAt, unsigned byteEntries, const T* t, unsigned n);

    volatile std::uint8_t* m_block = nullptr;
};

class cBrzIn : public CBrzAudioControl {
public:
    cBrzIn();
    void ItSendMdlCmd() override {}
    unsigned char* pRawAudioPeaks216() { return S_GetpRawAudioPeaks(); }
    unsigned char* GetpRawAudioPeaks() { return S_GetpRawAudioPeaks(); }
};

class cBrzOut : public CBrzAudioControl {
public:
    cBrzOut();
    // Real-time command work: the tables that changed, one request a field.
    void ItSendMdlCmd() override;
    // Sends the close request the DSP modules prepared (command 68).
    bool CloseDsps();
    unsigned char* pRawAudioPeaks216() { return S_GetpRawAudioPeaks(); }
    unsigned char* pRawAudioPeaks() { return S_GetpRawAudioPeaks(); }

private:
    void SendRequests();
    bool m_givingUp = false; // the microcode stayed busy at the last field
};
