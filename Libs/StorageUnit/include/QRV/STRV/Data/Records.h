/*
 * Four independent value types that carry small facts as KLV records. An object starts with zeros,
 * false flags and an empty string, is filled by its constructor, by DoDeserialize or, except for
 * SystemReady, by setters, and is then read through const getters. The constructors and setters
 * store what they are given without checking ranges.
 */
#pragma once
// The small records of the storage unit: version, features, readiness and the
// requested layout of a partition.
#include <QRV/STRV/Data/Collection.h>

#include <cstdint>
#include <iosfwd>
#include <string>

namespace QRV::STRV::Data {

// An object made without arguments is 0.0.0 with an empty revision, so IsCompatible holds for it
// only against another major 0. By the same test 2.1.0 and 2.7.3 match, while 2.7.3 and 3.0.0 do
// not.
class Version : public Helpers::ISerializableWithParams<Version> {
public:
    Version() = default;
    Version(unsigned int major, unsigned int minor, unsigned int patch, const std::string& revision)
        : m_major(major), m_minor(minor), m_patch(patch), m_revision(revision)
    {
    }

    std::uint32_t GetMajor() const { return m_major; }
    std::uint32_t GetMinor() const { return m_minor; }
    std::uint32_t GetPatch() const { return m_patch; }
    const std::string& GetRevision() const { return m_revision; }
    void SetMajor(std::uint32_t v) { m_major = v; }
    void SetMinor(std::uint32_t v) { m_minor = v; }
    void SetPatch(std::uint32_t v) { m_patch = v; }
    void SetRevision(const std::string& v) { m_revision = v; }

    // Same major: minor, patch and revision are not compared.
    bool IsCompatible(const Version& other) const { return m_major == other.m_major; }

    void Clear() override;
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);

private:
    std::uint32_t m_major = 0;
    std::uint32_t m_minor = 0;
    std::uint32_t m_patch = 0;
    std::string m_revision;
};

class Features : public Helpers::ISerializableWithParams<Features> {
public:
    Features() = default;
    bool IsTestVersion() const { return m_testVersion; }
    void SetTestVersion(bool on) { m_testVersion = on; }

    // Resets the flag by name, so a field added to this class must be reset here as well, or a
    // reused object keeps its old value.
    void Clear() override { m_testVersion = false; }
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);

private:
    bool m_testVersion = false;
};

class SystemReady : public Helpers::ISerializableWithParams<SystemReady> {
public:
    SystemReady() = default;
    // The flags are stored as given and do not exclude each other, so both can be true. There are
    // no setters: to change one flag alone, build a new object.
    SystemReady(bool ready, bool multipleViableSystem) : m_ready(ready), m_multiple(multipleViableSystem) {}
    bool IsReady() const { return m_ready; }
    bool IsMultipleViableSystem() const { return m_multiple; }

    void Clear() override;
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);

private:
    bool m_ready = false;
    bool m_multiple = false;
};

class PartitionConfig : public Helpers::ISerializableWithParams<PartitionConfig> {
public:
    PartitionConfig() = default;
    // Takes five unsigned values in a row, so swapped arguments still compile. PartitionConfig(1,
    // 6, 2, 4, 8) gives id 1, raidMaxSize 6, parity 2, block size 4 and 8 trays at most.
    PartitionConfig(unsigned int id, unsigned int raidMaxSize, unsigned int raidParity, unsigned int blockSize,
                    unsigned int maxNumberOfTrays)
        : m_id(id), m_raidMaxSize(raidMaxSize), m_raidParity(raidParity), m_blockSize(blockSize),
          m_maxNumberOfTrays(maxNumberOfTrays)
    {
    }

    std::uint32_t GetId() const { return m_id; }
    std::uint32_t GetRaidMaxSize() const { return m_raidMaxSize; }
    std::uint32_t GetRaidParity() const { return m_raidParity; }
    std::uint32_t GetBlockSize() const { return m_blockSize; }
    std::uint32_t GetMaxNumberOfTrays() const { return m_maxNumberOfTrays; }
    void SetId(std::uint32_t v) { m_id = v; }
    void SetRaidMaxSize(std::uint32_t v) { m_raidMaxSize = v; }
    void SetRaidParity(std::uint32_t v) { m_raidParity = v; }
    void SetBlockSize(std::uint32_t v) { m_blockSize = v; }
    void SetMaxNumberOfTrays(std::uint32_t v) { m_maxNumberOfTrays = v; }

    void Clear() override;
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);

private:
    // A default-made config also has id 0, so an id of 0 does not tell whether the config was
    // filled.
    std::uint32_t m_id = 0;
    std::uint32_t m_raidMaxSize = 0;
    std::uint32_t m_raidParity = 0;
    std::uint32_t m_blockSize = 0;
    std::uint32_t m_maxNumberOfTrays = 0;
};

// "  ID 1 : 8 x (4+1) 8 MB", no line end.
std::ostream& operator<<(std::ostream& os, const PartitionConfig& config);

} // namespace QRV::STRV::Data
