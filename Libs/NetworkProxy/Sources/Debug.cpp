/*
 * Serializes, orders and describes in text three debug records: synchronization state, election
 * state and access filtering. Enumerations travel as single bytes and are cast back on reading
 * without a range check, so a value outside the enumeration can be stored, and the text functions
 * handle that case. Readers try each item and return false if one is missing, keeping the old
 * value of an enumeration that could not be read.
 */
#include <QRV/Tevo/DataModel/Debug.h>

#include <tuple>

namespace QRV::Tevo::DataModel {

using QRV::Generic::Serialization::KLVReader;
using QRV::Generic::Serialization::KLVWriter;
using QRV::Generic::Serialization::NumericKey;

TevoSyncDebug::~TevoSyncDebug() = default;
BullyDebug::~BullyDebug() = default;
TevoDataAccessListDebug::~TevoDataAccessListDebug() = default;

namespace {
// Appends the number to the name, so the text identifies the raw value as well: "Unknown" with 9
// becomes "Unknown (9)".
std::string Named(const char* name, std::uint8_t value)
{
    return std::string(name) + " (" + std::to_string(unsigned(value)) + ")";
}
} // namespace

std::string TevoSyncDebug::StateToString(State state)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a state added later. Values outside the enumeration leave the switch and are shown as
    // unknown with their number.
    switch (state) {
    case OutOfSync: return Named("Out of sync", state);
    case WaitingShallowSync: return Named("Waiting shallow sync", state);
    case ShallowSynced: return Named("Shallow synced", state);
    case WaitingToBeSynced: return Named("Waiting to be synced", state);
    case Synchronized: return Named("Synchronized", state);
    }
    return Named("Unknown", state);
}

std::string BullyDebug::StateToString(State state)
{
    // Follows the same pattern as the synchronization states: an unlisted value keeps its number
    // in the text.
    switch (state) {
    case Initialized: return Named("Initialized", state);
    case Electing: return Named("Electing", state);
    case Waiting: return Named("Waiting", state);
    case Elected: return Named("Elected", state);
    }
    return Named("Unknown", state);
}

std::string TevoDataAccessListDebug::ModeToString(Mode mode)
{
    switch (mode) {
    case BlackList: return "Black list";
    case WhiteList: return "White list";
    // Covers every value other than the two lists, including an out-of-range byte from a record;
    // unlike the state texts, it does not show the number.
    default: return "No filtering";
    }
}

bool TevoSyncDebug::WriteKLV(KLVWriter& writer) const
{
    return writer.AddItem(NumericKey(Keys::GlobalRef), m_globalReference) &&
           writer.AddItem(NumericKey(Keys::MyState), static_cast<std::uint8_t>(m_state));
}

bool TevoSyncDebug::ReadKLV(const KLVReader& reader)
{
    bool ok = reader.ReadItem(NumericKey(Keys::GlobalRef), m_globalReference);
    // Read into a separate byte, so m_state changes only when the item was read; the variable is
    // not used otherwise.
    std::uint8_t state;
    if (reader.ReadItem(NumericKey(Keys::MyState), state))
        m_state = State(state);
    else
        ok = false;
    return ok;
}

bool BullyDebug::WriteKLV(KLVWriter& writer) const
{
    return writer.AddItem(NumericKey(Keys::State), static_cast<std::uint8_t>(m_state)) &&
           writer.AddItem(NumericKey(Keys::Master), m_master);
}

bool BullyDebug::ReadKLV(const KLVReader& reader)
{
    // Each item clears ok on its own, so a missing state does not stop the master from being read.
    bool ok = true;
    std::uint8_t state;
    if (reader.ReadItem(NumericKey(Keys::State), state))
        m_state = State(state);
    else
        ok = false;
    // Placing the read before && ok makes it run whatever happened to the state.
    ok = reader.ReadItem(NumericKey(Keys::Master), m_master) && ok;
    return ok;
}

bool TevoDataAccessListDebug::WriteKLV(KLVWriter& writer) const
{
    return writer.AddItem(NumericKey(Keys::Mode), static_cast<std::uint8_t>(m_mode)) &&
           writer.AddItem(NumericKey(Keys::Bitmap), m_bitmap);
}

bool TevoDataAccessListDebug::ReadKLV(const KLVReader& reader)
{
    bool ok = true;
    std::uint8_t mode;
    // A missing mode keeps the current one, and the bitmap is read all the same.
    if (reader.ReadItem(NumericKey(Keys::Mode), mode))
        m_mode = Mode(mode);
    else
        ok = false;
    ok = reader.ReadItem(NumericKey(Keys::Bitmap), m_bitmap) && ok;
    return ok;
}

bool operator==(const TevoSyncDebug& a, const TevoSyncDebug& b) noexcept
{
    return a.GetGlobalReference() == b.GetGlobalReference() && a.GetState() == b.GetState();
}

bool operator<(const TevoSyncDebug& a, const TevoSyncDebug& b) noexcept
{
    // The reference decides first; states are then ordered by their byte value, which also gives
    // out-of-range states a definite place.
    return std::make_tuple(a.GetGlobalReference(), std::uint8_t(a.GetState())) <
           std::make_tuple(b.GetGlobalReference(), std::uint8_t(b.GetState()));
}

bool operator==(const BullyDebug& a, const BullyDebug& b) noexcept
{
    return a.GetState() == b.GetState() && a.GetMaster() == b.GetMaster();
}

bool operator<(const BullyDebug& a, const BullyDebug& b) noexcept
{
    // The state ranks before the master here, so records of the same state sort together, ordered
    // by master.
    if (a.GetState() != b.GetState())
        return std::uint8_t(a.GetState()) < std::uint8_t(b.GetState());
    return a.GetMaster() < b.GetMaster();
}

bool operator==(const TevoDataAccessListDebug& a, const TevoDataAccessListDebug& b) noexcept
{
    return a.GetFilteringMode() == b.GetFilteringMode() && a.GetMachineBitmap() == b.GetMachineBitmap();
}

bool operator<(const TevoDataAccessListDebug& a, const TevoDataAccessListDebug& b) noexcept
{
    // Mode first, then bitmap: these are the two fields equality compares, so the order and
    // equality agree.
    return std::make_tuple(std::uint8_t(a.GetFilteringMode()), a.GetMachineBitmap()) <
           std::make_tuple(std::uint8_t(b.GetFilteringMode()), b.GetMachineBitmap());
}

} // namespace QRV::Tevo::DataModel
