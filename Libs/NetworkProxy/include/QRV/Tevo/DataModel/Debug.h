/*
 * Carries protocol state as three independent value records, each pairing a small enumeration with
 * one further item. Values are set directly or filled by ReadKLV, and static functions turn the
 * enumerations into text without needing a record. The enumerations have a fixed 8-bit base, so a
 * byte outside the listed names can still be held and must be expected when switching on it. The
 * two state records start at an unlisted 0, whereas the filter record starts at a real mode.
 */
#pragma once
// State of the three protocols the proxy runs between the machines, for one
// machine: database synchronisation, master election and data-access filter.
// Each record reads true only when both of its items were read.
#include <QRV/Generic/StackString.h>
#include <QRV/Tevo/RecordSupport.h>

#include <cstdint>
#include <string>

namespace QRV::Tevo::DataModel {

namespace Keys {
// The keys are hashed from their text at compile time. The text defines the key and the constant's
// name does not, so a rename is harmless while an edit inside the quotes changes the data format.
inline constexpr std::uint32_t GlobalRef = QRV::Generic::Hash::Crc32("GlobalRef");
inline constexpr std::uint32_t MyState = QRV::Generic::Hash::Crc32("MyState");
inline constexpr std::uint32_t State = QRV::Generic::Hash::Crc32("State");
inline constexpr std::uint32_t Master = QRV::Generic::Hash::Crc32("Master");
// This text and the next are in lower case, unlike their neighbours. The hash depends on the exact
// bytes, so capitalising them would give different keys.
inline constexpr std::uint32_t Mode = QRV::Generic::Hash::Crc32("mode");
inline constexpr std::uint32_t Bitmap = QRV::Generic::Hash::Crc32("bitmap");
} // namespace Keys

// Synchronisation state of one machine's database, with the reference number that goes with it.
class TevoSyncDebug : public QRV::Generic::Serialization::IKLVSerializable {
public:
    // The listed states start at 1, which leaves 0 free to mean that no state has been set.
    enum State : std::uint8_t {
        OutOfSync = 1,
        WaitingShallowSync = 2,
        ShallowSynced = 3,
        WaitingToBeSynced = 4,
        Synchronized = 5,
    };

    TevoSyncDebug() = default;
    TevoSyncDebug(const TevoSyncDebug&) = default;
    TevoSyncDebug& operator=(const TevoSyncDebug&) = default;
    ~TevoSyncDebug() override;

    std::uint32_t GetGlobalReference() const noexcept { return m_globalReference; }
    State GetState() const noexcept { return m_state; }
    void SetGlobalReference(unsigned int v) noexcept { m_globalReference = v; }
    void SetState(State v) noexcept { m_state = v; }

    // "Synchronized (5)", "Unknown (0)", ...
    static std::string StateToString(State state);

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    std::uint32_t m_globalReference = 0;
    // Matches no enumerator, so a fresh record prints as unknown instead of claiming a state.
    State m_state = State(0);
};

// Election state of one machine and the id of the master it reports. Its State is a separate type
// from the one in TevoSyncDebug, and the same number means something else there.
class BullyDebug : public QRV::Generic::Serialization::IKLVSerializable {
public:
    enum State : std::uint8_t { Initialized = 1, Electing = 2, Waiting = 3, Elected = 4 };

    BullyDebug() = default;
    BullyDebug(State state, const QRV::Generic::stack_string<16>& master) : m_state(state), m_master(master) {}
    BullyDebug(const BullyDebug&) = default;
    BullyDebug& operator=(const BullyDebug&) = default;
    ~BullyDebug() override;

    State GetState() const noexcept { return m_state; }
    const QRV::Generic::stack_string<16>& GetMaster() const noexcept { return m_master; }
    void SetState(State v) noexcept { m_state = v; }
    void SetMaster(const QRV::Generic::stack_string<16>& v) noexcept { m_master = v; }

    static std::string StateToString(State state);

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    // Again 0 is outside the enumeration. The master id can be empty independently of the state,
    // as the setters do not link the two.
    State m_state = State(0);
    QRV::Generic::stack_string<16> m_master;
};

// The filtering mode and the set of machines it applies to.
class TevoDataAccessListDebug : public QRV::Generic::Serialization::IKLVSerializable {
public:
    // Here 0 is a listed mode, so a default record cannot be told apart from one that reports no
    // filtering.
    enum Mode : std::uint8_t { NoFiltering = 0, BlackList = 1, WhiteList = 2 };

    TevoDataAccessListDebug() = default;
    TevoDataAccessListDebug(const TevoDataAccessListDebug&) = default;
    TevoDataAccessListDebug& operator=(const TevoDataAccessListDebug&) = default;
    ~TevoDataAccessListDebug() override;

    Mode GetFilteringMode() const noexcept { return m_mode; }
    // Bit n-1 stands for the machine of network number n (1 to 64).
    std::uint64_t GetMachineBitmap() const noexcept { return m_bitmap; }
    void SetFilteringMode(Mode v) noexcept { m_mode = v; }
    // Machines 1 and 3 set bits 0 and 2, which makes the value 5; machine 64 uses the top bit.
    // Setting the bitmap leaves the mode unchanged, and the reverse.
    void SetMachineBitmap(unsigned long long v) noexcept { m_bitmap = v; }

    // "Black list", "White list", anything else "No filtering".
    static std::string ModeToString(Mode mode);

    bool WriteKLV(QRV::Generic::Serialization::KLVWriter& writer) const override;
    bool ReadKLV(const QRV::Generic::Serialization::KLVReader& reader) override;

private:
    Mode m_mode = NoFiltering;
    std::uint64_t m_bitmap = 0;
};

// Both operands are constant references and the functions are noexcept, so an implementation must
// not let an exception out.
bool operator==(const TevoSyncDebug& a, const TevoSyncDebug& b) noexcept;
bool operator<(const TevoSyncDebug& a, const TevoSyncDebug& b) noexcept;
bool operator==(const BullyDebug& a, const BullyDebug& b) noexcept;
bool operator<(const BullyDebug& a, const BullyDebug& b) noexcept;
bool operator==(const TevoDataAccessListDebug& a, const TevoDataAccessListDebug& b) noexcept;
bool operator<(const TevoDataAccessListDebug& a, const TevoDataAccessListDebug& b) noexcept;
QRV_TEVO_ORDER_FROM_LESS(TevoSyncDebug)
QRV_TEVO_ORDER_FROM_LESS(BullyDebug)
QRV_TEVO_ORDER_FROM_LESS(TevoDataAccessListDebug)

} // namespace QRV::Tevo::DataModel
