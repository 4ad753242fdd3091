/*
 * Carries one set of synchronization values from the microcode to the caller. A refresh request is
 * made for one module number and sent; separately, a reader fetches the cached record and passes
 * it value by value to the setters of a plain holder. The two share no state and neither calls the
 * other, so a caller who wants a refresh before a read has to send it first. The holder stores
 * what it is given unchecked; the range of the locking status is checked by the reader.
 */
#pragma once
// The PTP synchronization metadata a codec module keeps, and the two
// microcode requests that refresh and read its cache.
#include <cstdint>

namespace QRV::WZ::Hardware::GV4PTP {

// A fresh object reads as not locked, with all values 0 and a frame rate of 0/0, which neither
// frame rate check accepts.
class SynchronizationMetadatas {
public:
    struct defaultSystemFrameRate {
        std::int32_t numerator = 0;
        std::int32_t denominator = 0;
    };
    // Values 1 to 4 equal the raw status byte of the record, which lets the reader cast it
    // directly; renumbering them would break that.
    enum masterLockingStatus : std::uint32_t { NotLocked = 0, Status1 = 1, Status2 = 2, Status3 = 3, Status4 = 4 };

    // Both checks compare the fraction as it stands, without reducing it: 50/1 counts as the 25
    // family, but 50/2 does not, although it equals 25.
    struct checkFrameRateType {
        static bool IsFPS25(const defaultSystemFrameRate& rate)
        {
            return rate.denominator == 1 && (rate.numerator == 25 || rate.numerator == 50);
        }
        // The double rate belongs to the same family: 30000/1001 is about 29.97 and 60000/1001
        // about 59.94.
        static bool IsFPS29_97(const defaultSystemFrameRate& rate)
        {
            return rate.denominator == 1001 && (rate.numerator == 30000 || rate.numerator == 60000);
        }
    };

    void setDefaultSystemFrameRate(const defaultSystemFrameRate& v) { m_rate = v; }
    const defaultSystemFrameRate& getDefaultSystemFrameRate() const { return m_rate; }
    void setMasterLockingStatus(masterLockingStatus v) { m_locking = v; }
    masterLockingStatus getMasterLockingStatus() const { return m_locking; }
    void setTimeAddressFlags(std::uint8_t v) { m_timeAddressFlags = v; }
    std::uint8_t getTimeAddressFlags() const { return m_timeAddressFlags; }
    void setCurrentLocalOffset(std::int32_t v) { m_currentLocalOffset = v; }
    std::int32_t getCurrentLocalOffset() const { return m_currentLocalOffset; }
    void setJumpSeconds(std::int32_t v) { m_jumpSeconds = v; }
    std::int32_t getJumpSeconds() const { return m_jumpSeconds; }
    void setTimeOfNextJump(std::uint64_t v) { m_timeOfNextJump = v; }
    std::uint64_t getTimeOfNextJump() const { return m_timeOfNextJump; }
    void setTimeOfNextJam(std::uint64_t v) { m_timeOfNextJam = v; }
    std::uint64_t getTimeOfNextJam() const { return m_timeOfNextJam; }
    void setTimeOfPreviousJam(std::uint64_t v) { m_timeOfPreviousJam = v; }
    std::uint64_t getTimeOfPreviousJam() const { return m_timeOfPreviousJam; }
    void setPreviousJamLocalOffset(std::int32_t v) { m_previousJamLocalOffset = v; }
    std::int32_t getPreviousJamLocalOffset() const { return m_previousJamLocalOffset; }
    void setDaylightSaving(std::uint8_t v) { m_daylightSaving = v; }
    std::uint8_t getDaylightSaving() const { return m_daylightSaving; }
    void setLeapSecondJump(std::uint8_t v) { m_leapSecondJump = v; }
    std::uint8_t getLeapSecondJump() const { return m_leapSecondJump; }

private:
    defaultSystemFrameRate m_rate;
    masterLockingStatus m_locking = NotLocked;
    std::uint8_t m_timeAddressFlags = 0;
    std::int32_t m_currentLocalOffset = 0;
    std::int32_t m_jumpSeconds = 0;
    std::uint64_t m_timeOfNextJump = 0;
    std::uint64_t m_timeOfNextJam = 0;
    std::uint64_t m_timeOfPreviousJam = 0;
    std::int32_t m_previousJamLocalOffset = 0;
    std::uint8_t m_daylightSaving = 0;
    std::uint8_t m_leapSecondJump = 0;
};

// Asks the microcode to refresh a module's metadata cache (codec command 223).
class SynchronizationMetadatasCacheRefreshRequest {
public:
    explicit SynchronizationMetadatasCacheRefreshRequest(unsigned int module);
    ~SynchronizationMetadatasCacheRefreshRequest();
    // A copy would share the raw pointer below, and both destructors would delete it.
    SynchronizationMetadatasCacheRefreshRequest(const SynchronizationMetadatasCacheRefreshRequest&) = delete;
    SynchronizationMetadatasCacheRefreshRequest& operator=(const SynchronizationMetadatasCacheRefreshRequest&) = delete;
    // Sends for the module given at construction; it changes nothing in the object, so it may be
    // called again.
    void Send();

private:
    // Owned by this object from constructor to destructor.
    unsigned int* m_module;
};

// Reads the cache back (codec command 224).
class SynchronizationMetadatasCacheReader {
public:
    // False when the command fails or the cache holds nothing valid.
    bool Read(SynchronizationMetadatas& metadatas);
};

} // namespace QRV::WZ::Hardware::GV4PTP
