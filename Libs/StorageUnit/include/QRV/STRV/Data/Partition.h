/*
 * Holds one RAID partition as plain values: five 32-bit layout numbers, two drive lists and a tray
 * list, which travel as KLV data through DoSerialize and DoDeserialize. An object starts empty, is
 * filled by setters and Add calls or by deserializing, and is then read through getters. No inline
 * setter or Add call checks the numbers against each other or against the trays held.
 */
#pragma once
// A RAID partition the unit has built: its layout, spare and discarded drives,
// and its trays.
#include <QRV/STRV/Data/Tray.h>

#include <cstdint>
#include <iosfwd>
#include <vector>

namespace QRV::STRV::Data {

class Partition : public Helpers::ISerializableWithParams<Partition> {
public:
    Partition() = default;

    std::uint32_t GetId() const { return m_id; }
    std::uint32_t GetRaidSize() const { return m_raidSize; }
    std::uint32_t GetRaidParity() const { return m_raidParity; }
    std::uint32_t GetBlockSize() const { return m_blockSize; }
    std::uint32_t GetMaxNumberOfTrays() const { return m_maxNumberOfTrays; }
    // The list getters return references into this object, so a later Add call or Clear can
    // invalidate iterators and elements taken from them.
    const std::vector<std::uint64_t>& GetSpares() const { return m_spares; }
    const std::vector<std::uint64_t>& GetDiscarded() const { return m_discarded; }
    const std::vector<TrayImpl::Tray>& GetTrays() const { return m_trays; }

    void SetId(std::uint32_t v) { m_id = v; }
    void SetRaidSize(std::uint32_t v) { m_raidSize = v; }
    void SetRaidParity(std::uint32_t v) { m_raidParity = v; }
    void SetBlockSize(std::uint32_t v) { m_blockSize = v; }
    void SetMaxNumberOfTrays(std::uint32_t v) { m_maxNumberOfTrays = v; }
    // Appends without looking for a duplicate: adding the same wwn twice leaves two entries.
    void AddSpare(unsigned long long wwn) { m_spares.push_back(wwn); }
    void AddDiscarded(unsigned long long wwn) { m_discarded.push_back(wwn); }
    void AddTray(TrayImpl::Tray tray) { m_trays.push_back(std::move(tray)); }

    // True as soon as one tray says a mandatory drive should be disconnected.
    bool ShouldDisconnectMandatoryDrive() const;

    // Assigning a fresh object also resets a newly added field, provided it has an initialiser.
    void Clear() override { *this = Partition(); }
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);

private:
    std::uint32_t m_id = 0;
    std::uint32_t m_raidSize = 0;
    std::uint32_t m_raidParity = 0;
    std::uint32_t m_blockSize = 0;
    std::uint32_t m_maxNumberOfTrays = 0;
    std::vector<std::uint64_t> m_spares;
    std::vector<std::uint64_t> m_discarded;
    std::vector<TrayImpl::Tray> m_trays;
};

// "Partition 2 : 8 x (4+2) 4MB", no line end.
std::ostream& operator<<(std::ostream& os, const Partition& partition);

} // namespace QRV::STRV::Data
