/*
 * Gives the control side three kinds of unit, each as an inert base class and a derived class that
 * also inherits from cBrzBase and overrides some of the base's virtuals. A call through the base
 * reaches the derived override where there is one and an empty body otherwise. State comes back
 * through Infos(), which hands out the volatile record pointer held by the base. The derived
 * classes keep an 8-bit unit number beside an inclusive MaxUnit, because the number's type alone
 * does not keep it in range.
 */
#pragma once
// Logical players and physical video and audio outputs. Each is a microcode
// module behind an interface whose operations do nothing: the control
// application holds units through the interfaces, and an interface object
// alone stands for a unit with no hardware behind it.
#include "BrzBase.h"

#include <QRV/Generic/StrongType.h>
#include <UcodeApiChannelRecords.h>

#include <cstdint>

// Only a tag, so it needs no definition here: it makes the machine id a type of its own, apart
// from other strong types over unsigned int.
struct _WzMachineId;
using WzMachineId = QRV::Generic::StrongType<unsigned int, _WzMachineId>;

// Timecode embedding and regeneration selectors, passed through to the microcode.
enum eTcEmbed : std::uint32_t {};
// Neither enum names a value. The fixed underlying type makes each 32-bit number valid, and two
// separate types stop an embed selector from being passed where a regeneration selector is
// expected.
enum eTcRegent : std::uint32_t {};

// There are no pure virtuals, so the class can be instantiated as it stands. Its commands return
// void: a caller holding this type cannot learn from the call whether anything was sent.
class cBrzPlyVrt {
public:
    cBrzPlyVrt();
    // Virtual so that deleting a unit through this interface also runs the derived class's
    // destructor.
    virtual ~cBrzPlyVrt() = default;
    virtual void SetupDownconvertOsdAndGraphicOverlay(int) {}
    // -1 cannot clash with a real player, whose override returns an unsigned 8-bit number, 0 to
    // 255.
    virtual int GetNum() { return -1; }
    virtual void PlayTo(unsigned char*, unsigned char, unsigned char, unsigned char) {}
    virtual void PlayToPh(unsigned char*, unsigned char) {}
    virtual void PlayToDsp(unsigned char, unsigned char) {}
    virtual void PlayToDspOnAir(unsigned char, unsigned char*, unsigned char*) {}
    virtual void PlayToDspCache(unsigned char, unsigned char*, unsigned char*) {}
    virtual void PlayAudioOnly(int) {}
    virtual void SetCueStop(unsigned int, unsigned short, unsigned short) {}
    virtual void SpcMd(unsigned char) {}
    virtual void Speed(short, unsigned short) {}
    virtual void Live(const WzMachineId&, unsigned short, unsigned int, unsigned int) {}
    virtual void RegentTc(unsigned int, unsigned char, unsigned int, unsigned char, unsigned int) {}
    virtual void JumpPriority(const WzMachineId&, unsigned short, unsigned int, unsigned char, unsigned int,
                              unsigned short, unsigned int, unsigned int, unsigned char, unsigned char, unsigned char,
                              unsigned char, unsigned char, short, unsigned short, unsigned int, unsigned char,
                              unsigned int, unsigned char, unsigned int, unsigned char)
    {
    }
    virtual void DefNextSeq(const WzMachineId&, unsigned short, unsigned int, unsigned char, unsigned int,
                            unsigned short, unsigned int, unsigned int, unsigned char, unsigned char, unsigned char)
    {
    }
    virtual void DefPrevSeq(const WzMachineId&, unsigned short, unsigned int, unsigned char, unsigned int,
                            unsigned short, unsigned int, unsigned int, unsigned char, unsigned char, unsigned char)
    {
    }
    virtual void JumpSyncPriority(unsigned char, const WzMachineId&, unsigned short, unsigned int, unsigned char, int,
                                  unsigned int, unsigned int, unsigned int, unsigned char, unsigned char,
                                  unsigned char, unsigned char, unsigned char, unsigned int, unsigned char,
                                  unsigned int, unsigned char, unsigned int, unsigned char)
    {
    }
    virtual void Priority(unsigned char, unsigned char) {}
    virtual void Limit(unsigned int, unsigned int, unsigned char, unsigned char) {}
    virtual void Step(unsigned int, unsigned short, unsigned char, bool) {}
    virtual void ShutDown() {}
    virtual void Phase(unsigned char, short, short) {}
    virtual void Interp(unsigned char, unsigned char) {}
    virtual void E2E(unsigned char) {}
    virtual void SwitchToInternalRecPlay(unsigned char) {}
    virtual void Mute(unsigned char) {}
    virtual void Stop() {}
    virtual void TcConfig(eTcEmbed, eTcEmbed, unsigned char, bool, unsigned char, unsigned char) {}
    virtual void SMPTE334MConfig(PLAYER_SMPTE334M_CONF_COMMAND_PARAMS*) {}
    virtual void ScaleAudioChannels(unsigned int*) {}
    // cBrzPly declares no override for this getter or the next, so both give 0 for a player too,
    // which a caller cannot tell from a timecode of zero.
    virtual unsigned int getTimeCodeLTC() { return 0; }
    virtual unsigned int getTimeCodeVITC() { return 0; }

    // Volatile makes the compiler perform each read through the pointer instead of reusing an
    // earlier value. It does not make several fields one consistent snapshot. The method is const,
    // yet the record it gives can be written.
    volatile LOGICAL_PLAY_CHANNEL_INFOS* Infos() const { return m_infos; }
    // Static, so there is one record for the whole class and not one per player.
    static LOGICAL_PLAY_CHANNEL_INFOS LgPlyPrmRam;

protected:
    // Has no initializer here, so a constructor must set it before Infos() is used. Protected
    // access lets a derived class point it at another record.
    volatile LOGICAL_PLAY_CHANNEL_INFOS* m_infos;
};

class cBrzPhVrt {
public:
    cBrzPhVrt();
    virtual ~cBrzPhVrt() = default;
    virtual void CfgAudioEmbOut(unsigned char) {}
    virtual void EnableOsd(int, int, int) {}

    volatile PHYSICAL_VIDEO_CHANNEL_INFOS* Infos() const { return m_infos; }
    static PHYSICAL_VIDEO_CHANNEL_INFOS PhPrmRam;

protected:
    volatile PHYSICAL_VIDEO_CHANNEL_INFOS* m_infos;
};

class cBrzPhAVrt {
public:
    cBrzPhAVrt();
    virtual ~cBrzPhAVrt() = default;
    virtual void Mute(unsigned char) {}

    volatile PHYSICAL_AUDIO_CHANNEL_INFOS* Infos() const { return m_infos; }
    static PHYSICAL_AUDIO_CHANNEL_INFOS PhAPrmRam;

protected:
    volatile PHYSICAL_AUDIO_CHANNEL_INFOS* m_infos;
};

// With two polymorphic bases, the cBrzPlyVrt and cBrzBase parts lie at different addresses.
// Convert between them with C++ casts, never through void*, or the pointer is not adjusted.
class cBrzPly : public cBrzPlyVrt, public cBrzBase {
public:
    // Inclusive: units run from 0 to 23, so a table indexed by unit needs 24 entries.
    static constexpr unsigned MaxUnit = 23;
    static constexpr unsigned MaxOutputs = 4;
    // Matches the end of the recorder blocks in cBrzRec: twelve blocks of 14 bytes from 0x548 end
    // at 0x548 + 168 = 0x5F0.
    static constexpr std::size_t InfosOffset = 0x5F0;
    static constexpr unsigned TraceChannel = 274;

    explicit cBrzPly(unsigned char n);

    // The override keyword matters on these declarations: if a parameter type drifts from the
    // interface, the build fails instead of calls through the interface quietly reaching the empty
    // body.
    void SetupDownconvertOsdAndGraphicOverlay(int on) override;
    int GetNum() override { return m_num; }
    void PlayTo(unsigned char* outputs, unsigned char count, unsigned char a, unsigned char b) override;
    void PlayToPh(unsigned char* outputs, unsigned char count) override;
    void PlayToDsp(unsigned char a, unsigned char b) override;
    void PlayToDspOnAir(unsigned char count, unsigned char* ids, unsigned char* quads) override;
    void PlayToDspCache(unsigned char count, unsigned char* ids, unsigned char* quads) override;
    void PlayAudioOnly(int on) override;
    void SetCueStop(unsigned int a, unsigned short b, unsigned short c) override;
    void SpcMd(unsigned char mode) override;
    void Speed(short num, unsigned short den) override;
    void Live(const WzMachineId& mach, unsigned short seq, unsigned int ess, unsigned int nnFld) override;
    void RegentTc(unsigned int a, unsigned char b, unsigned int c, unsigned char d, unsigned int e) override;
    // The first eleven parameters have the types and order of DefNextSeq and DefPrevSeq; ten more
    // follow. Nearly all are plain integers that convert into each other, so swapped arguments
    // still compile: check calls by position.
    void JumpPriority(const WzMachineId& mach, unsigned short seq, unsigned int p2, unsigned char isTrain,
                      unsigned int field, unsigned short p5, unsigned int p6, unsigned int p7, unsigned char p8,
                      unsigned char p9, unsigned char p10, unsigned char p11, unsigned char p12, short p13,
                      unsigned short p14, unsigned int p15, unsigned char p16, unsigned int p17, unsigned char p18,
                      unsigned int p19, unsigned char p20) override;
    void DefNextSeq(const WzMachineId& mach, unsigned short seq, unsigned int p2, unsigned char isTrain,
                    unsigned int field, unsigned short p5, unsigned int p6, unsigned int p7, unsigned char p8,
                    unsigned char p9, unsigned char p10) override;
    void DefPrevSeq(const WzMachineId& mach, unsigned short seq, unsigned int p2, unsigned char isTrain,
                    unsigned int field, unsigned short p5, unsigned int p6, unsigned int p7, unsigned char p8,
                    unsigned char p9, unsigned char p10) override;
    // Not JumpPriority with one byte in front: field is signed here, p5 is 32 bits wide instead of
    // 16, and the pair of 16-bit values after p12 is absent. Arguments cannot be copied across by
    // position.
    void JumpSyncPriority(unsigned char p0, const WzMachineId& mach, unsigned short seq, unsigned int p2,
                          unsigned char isTrain, int field, unsigned int p5, unsigned int p6, unsigned int p7,
                          unsigned char p8, unsigned char p9, unsigned char p10, unsigned char p11, unsigned char p12,
                          unsigned int p13, unsigned char p14, unsigned int p15, unsigned char p16, unsigned int p17,
                          unsigned char p18) override;
    void Priority(unsigned char prior, unsigned char sdtiPrior) override;
    void Limit(unsigned int in, unsigned int out, unsigned char type, unsigned char bfap) override;
    void Step(unsigned int step, unsigned short dec, unsigned char dir, bool intg) override;
    void ShutDown() override;
    void Phase(unsigned char a, short b, short c) override;
    void Interp(unsigned char a, unsigned char b) override;
    void E2E(unsigned char v) override;
    void SwitchToInternalRecPlay(unsigned char v) override;
    void Mute(unsigned char m) override;
    void Stop() override;
    void TcConfig(eTcEmbed e1, eTcEmbed e2, unsigned char a, bool b, unsigned char c, unsigned char d) override;
    void SMPTE334MConfig(PLAYER_SMPTE334M_CONF_COMMAND_PARAMS* p) override;
    // The pointer carries no element count, so the array's length is an agreement between the
    // caller and the body. The member m_gains holds 32 words.
    void ScaleAudioChannels(unsigned int* gains) override;
    void ItSendMdlCmd() override {}

    // The number is unsigned, so one comparison is enough: 23 passes and 24 fails.
    bool InRange() const { return m_num <= MaxUnit; }

private:
    // Writes the unit number; false for a unit beyond the microcode's range
    // or a module without a window (nothing is touched then).
    bool Begin() const;
    // Adds only the command number. The unit number comes from Begin(), which therefore has to
    // succeed first.
    bool Send(unsigned char cmd) { return SendCmd(cmd, false); }
    // The last three parameters are those of PlayToDspOnAir and PlayToDspCache; the command byte
    // in front lets one body serve more than one command.
    void PlayToDspList(unsigned char cmd, unsigned char count, unsigned char* ids, unsigned char* quads);
    // Takes the full argument list of DefNextSeq and DefPrevSeq, with the command and a name in
    // front to tell the calls apart.
    void DefSeq(unsigned char cmd, const char* name, const WzMachineId& mach, unsigned short seq, unsigned int p2,
                unsigned char isTrain, unsigned int field, unsigned short p5, unsigned int p6, unsigned int p7,
                unsigned char p8, unsigned char p9, unsigned char p10);

    std::uint8_t m_num;
    std::uint8_t m_prior = 0;
    std::uint8_t m_sdtiPrior = 0;
    std::uint32_t m_gains[32] = {};
};

// The methods returning bool are not part of cBrzPhVrt, so they can be called only by code that
// holds a cBrzPh itself.
class cBrzPh : public cBrzPhVrt, public cBrzBase {
public:
    static constexpr unsigned MaxUnit = 31;
    static constexpr std::size_t InfosOffset = 0x108;

    explicit cBrzPh(unsigned char n);
    // Stays empty for this class as well, so the call has no effect whichever type is behind the
    // interface.
    void CfgAudioEmbOut(unsigned char) override {}
    void EnableOsd(int a, int b, int c) override;
    void ItSendMdlCmd() override {}

    bool CfgAudioEmbedded(unsigned char a, unsigned char b, unsigned char c, unsigned char d, unsigned char e);
    // Overload resolution picks this form by its four arguments, two of them pointers; the form
    // above takes five single bytes.
    bool CfgAudioEmbedded(unsigned char count, unsigned char* x, unsigned char* y, unsigned char z);
    bool TcConfig(eTcEmbed e1, eTcEmbed e2, unsigned char a, bool b, unsigned char c, unsigned char d);
    bool TcRegent(eTcRegent r1, eTcRegent r2, unsigned int v);
    bool EnableEnhancedFrameSlomoMode(bool on);
    bool InRange() const { return m_num <= MaxUnit; }

private:
    bool Begin() const;
    std::uint8_t m_num;
};

class cBrzPhA : public cBrzPhAVrt, public cBrzBase {
public:
    // Inclusive again: 0 to 47 makes 48 units.
    static constexpr unsigned MaxUnit = 47;

    explicit cBrzPhA(unsigned char n);
    void Mute(unsigned char v) override;
    void ItSendMdlCmd() override {}
    std::uint32_t PendingBits() const { return m_pending; }
    std::uint8_t WaitingMute() const { return m_mute; }

private:
    std::uint8_t m_num;
    // This and the mute byte below start at 0. PendingBits() and WaitingMute() return copies, so
    // looking at them changes nothing.
    std::uint32_t m_pending = 0;
    std::uint8_t m_mute = 0;
};
