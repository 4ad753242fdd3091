// Disk and RAID bandwidth: the table of measured disk bandwidths and the
// bandwidth the RAID can expect from the disks fitted.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "ParameterStore/Config.h"
#include "QRV/Generic/StringHelpers.h"

namespace {

// A signed 32-bit number as the standard conversion reads it (leading blanks
// and a sign, the longest valid prefix); false when no number starts the
// field or it is outside the type.
bool ReadInteger(const std::string& field, std::int32_t& value)
{
    const char* begin = field.c_str();
    char* end = nullptr;
    errno = 0;
    long const read = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || read < INT32_MIN || read > INT32_MAX)
        return false;
    value = static_cast<std::int32_t>(read);
    return true;
}

// A finite 32-bit floating-point number, read in the same way.
bool ReadBandwidth(const std::string& field, float& value)
{
    const char* begin = field.c_str();
    char* end = nullptr;
    errno = 0;
    float const read = std::strtof(begin, &end);
    if (end == begin || errno == ERANGE || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

} // namespace

std::vector<sDiskBwInfo> GetDiskBwInfoFromFile(const std::string& path)
{
    std::vector<sDiskBwInfo> rows;
    std::vector<std::string> const lines = QRV::Generic::SplitLines(QRV::Generic::ReadTextFile(path));
    for (std::size_t l = 1; l < lines.size(); ++l) {
        // A line ended by CR LF reads as the same line ended by LF.
        std::string line = lines[l];
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields = QRV::Generic::Split(line, ',');
        if (fields.size() < 4)
            continue;
        for (std::string& field : fields)
            field = QRV::Generic::Trim(field);
        sDiskBwInfo row;
        row.model = fields[0];
        if (!ReadInteger(fields[1], row.sizeKey) || !ReadInteger(fields[2], row.secondKey) ||
            !ReadInteger(fields[3], row.thirdKey))
            continue;
        if (fields.size() >= 5 && !ReadBandwidth(fields[4], row.bandwidth))
            continue;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::int32_t CConfig::ComputeRaidBandwidth(const std::string& path, std::uint32_t secondKey, std::uint32_t thirdKey,
                                           std::uint32_t size, const std::vector<std::string>& models) const
{
    std::vector<sDiskBwInfo> const rows = GetDiskBwInfoFromFile(path);
    if (models.empty())
        return DefaultRaidBandwidth;
    auto const sizeKey = static_cast<std::int64_t>(size >> 20);
    float best = std::numeric_limits<float>::max();
    bool found = false;
    for (const std::string& listed : models) {
        std::string const model = QRV::Generic::Trim(listed);
        for (const sDiskBwInfo& row : rows) {
            if (row.sizeKey == sizeKey && static_cast<std::int64_t>(row.secondKey) == std::int64_t{secondKey} &&
                static_cast<std::int64_t>(row.thirdKey) == std::int64_t{thirdKey} && row.model == model) {
                best = std::min(best, row.bandwidth);
                found = true;
                break;
            }
        }
    }
    if (!found)
        return DefaultRaidBandwidth;
    // Truncated toward zero, held within the result's range.
    if (best >= 2147483648.0f)
        return INT32_MAX;
    if (best <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<std::int32_t>(best);
}
