#include "ParameterStore/ConfigIO.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ParameterStore/DefaultStringValue.h"
#include "ParameterStore/InstallationSettings.h"

using namespace Qrv::Tavrolix::Configuration::Data;

namespace {

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool Exists(const char* path)
{
    File file(std::fopen(path, "rb"));
    return file != nullptr;
}

// Skips `length` bytes; false at the end of the file.
bool Skip(std::FILE* file, std::uint32_t length)
{
    return fseeko(file, static_cast<off_t>(length), SEEK_CUR) == 0;
}

void Raise(std::uint32_t& level, const PARAMDESCRIPTOR& row)
{
    level = std::max(level, row.securityLevel);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        ssize_t const written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`. On any failure the temporary file is removed and
// `path` keeps what it held.
bool ReplaceFileAtomically(const std::string& path, const std::uint8_t* bytes, std::size_t size)
{
    std::string temporary = path + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0644) == 0 && WriteAll(fd, bytes, size) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

std::string CsvLine(const PARAMDESCRIPTOR& row, const std::uint8_t* slot)
{
    std::string line(row.name, strnlen(row.name, sizeof row.name));
    switch (row.type) {
    case CFG_TYPE_INTEGER:
        line += ';';
        line += std::to_string(LoadLe32(slot));
        break;
    case CFG_TYPE_STRING:
        line += ';';
        if (Qrv::Tavrolix::Configuration::InstallationSettings::IsSecretParameter(row.id))
            line += "****";
        else
            line.append(reinterpret_cast<const char*>(slot), strnlen(reinterpret_cast<const char*>(slot), row.maximum));
        break;
    case CFG_TYPE_RAW:
        for (std::uint32_t i = 0; i < row.maximum; ++i) {
            line += ';';
            line += std::to_string(slot[i]);
        }
        break;
    default:
        break;
    }
    line += '\n';
    return line;
}

} // namespace

bool CConfigIO::IsParameterSkipped(LoadFilter filter, const PARAMDESCRIPTOR& row)
{
    return IsSkippedByLoad(filter, row);
}

CONFIGRETURNCODE CConfigIO::Load(DataAdapter& adapter, const char* path, const ParameterDefinitions& definitions,
                                 CONFIGPARAM& lastIdentifier, LoadFilter filter)
{
    if (path == nullptr || path[0] == '\0')
        return CFG_RC_NO_FILE_NAME;
    File file(std::fopen(path, "rb"));
    if (!file)
        return CFG_RC_CANNOT_OPEN;
    lastIdentifier = static_cast<CONFIGPARAM>(0);
    std::uint32_t level = 0;

    std::uint8_t head[RecordHeadSize];
    if (std::fread(head, 1, HeaderSize, file.get()) != HeaderSize)
        return CFG_RC_HEADER_UNREADABLE;
    if (LoadLe32(head) != 0)
        return CFG_RC_DAMAGED_FILE;

    bool const nameOnly = filter.mask == CFG_CATEGORY_CONFIG_NAME;
    std::uint8_t text[CFG_STRING_SLOT_SIZE];
    std::uint8_t raw[CFG_RAW_BUFFER_SIZE];
    for (;;) {
        if (std::fread(head, 1, RecordHeadSize, file.get()) != RecordHeadSize)
            break;
        std::uint32_t const id = LoadLe32(head);
        std::uint32_t const length = LoadLe32(head + 8);
        if (id > CFG_PARAM_LAST) {
            if (static_cast<std::int32_t>(id) < 0)
                return CFG_RC_DAMAGED_FILE;
            if (!Skip(file.get(), length))
                break;
            continue;
        }
        lastIdentifier = static_cast<CONFIGPARAM>(id);
        if (!definitions.IsValid(id) || IsSkippedByLoad(filter, definitions.Row(id))) {
            if (!Skip(file.get(), length))
                break;
            continue;
        }
        const PARAMDESCRIPTOR& row = definitions.Row(id);
        std::uint8_t* slot = adapter.Slot(static_cast<CONFIGPARAM>(id));
        if (row.type == CFG_TYPE_INTEGER) {
            if (length <= 4) {
                // A short record is zero-extended.
                std::uint8_t bytes[4] = {};
                if (std::fread(bytes, 1, length, file.get()) != length)
                    break;
                std::uint32_t const value = LoadLe32(bytes);
                if (value != LoadLe32(slot)) {
                    Raise(level, row);
                    StoreLe32(slot, IsInRange(row, value) ? value : row.defaultValue);
                }
            } else {
                if (!Skip(file.get(), length))
                    break;
                Raise(level, row);
                StoreLe32(slot, row.defaultValue);
            }
        } else if (row.type == CFG_TYPE_STRING) {
            auto* slotText = reinterpret_cast<char*>(slot);
            if (length <= CFG_STRING_SLOT_SIZE) {
                std::memset(text, 0, sizeof text);
                if (std::fread(text, 1, length, file.get()) != length)
                    break;
                std::uint32_t const n = std::min(row.maximum + 1, CFG_STRING_SLOT_SIZE);
                if (std::memcmp(slot, text, n) != 0)
                    Raise(level, row);
                if (std::strncmp(slotText, reinterpret_cast<const char*>(text), CFG_STRING_SLOT_SIZE) != 0) {
                    std::memset(slot, 0, n);
                    std::memcpy(slot, text, n);
                    slot[n - 1] = 0;
                }
            } else {
                if (!Skip(file.get(), length))
                    break;
                Raise(level, row);
                const char* fallback = DefaultStringValue::GetDefaultValue(row.id);
                if (std::strncmp(slotText, fallback, CFG_STRING_SLOT_SIZE) != 0) {
                    std::memset(slot, 0, CFG_STRING_SLOT_SIZE);
                    std::memcpy(slot, fallback, strnlen(fallback, std::min(row.maximum, CFG_STRING_SLOT_SIZE - 1)));
                    slot[CFG_STRING_SLOT_SIZE - 1] = 0;
                }
            }
        } else if (row.type == CFG_TYPE_RAW) {
            std::uint32_t const n = std::min(row.maximum, CFG_RAW_BUFFER_SIZE);
            std::uint32_t const taken = std::min(length, CFG_RAW_BUFFER_SIZE);
            std::memset(raw, 0, sizeof raw);
            if (std::fread(raw, 1, taken, file.get()) != taken)
                break;
            if (length > taken && !Skip(file.get(), length - taken))
                break;
            if (std::memcmp(slot, raw, n) != 0) {
                Raise(level, row);
                if (length >= n)
                    std::memcpy(slot, raw, n);
                else if (std::memcmp(slot, raw, length) != 0)
                    std::memcpy(slot, raw, length);
            } else if (length != n) {
                Raise(level, row);
            }
        } else if (!Skip(file.get(), length)) {
            break;
        }
        if (nameOnly && id == CFG_PARAM_CONFIG_NAME)
            break;
    }
    return static_cast<CONFIGRETURNCODE>(level != 0 ? CFG_RC_PROTECTED_CHANGED : CFG_RC_OK);
}

CONFIGRETURNCODE CConfigIO::Save(DataAdapter& adapter, const char* path, const ParameterDefinitions& definitions,
                                 unsigned int, bool overwrite)
{
    if (path == nullptr || path[0] == '\0')
        return CFG_RC_NO_FILE_NAME;
    if (!overwrite && Exists(path))
        return CFG_RC_FILE_EXISTS;

    std::vector<std::uint8_t> bytes(SavedFileSize);
    std::uint8_t* out = bytes.data();
    StoreLe32(out, 0);
    out += HeaderSize;
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r) {
        const PARAMDESCRIPTOR& row = definitions.descriptors[r];
        std::uint32_t const size = row.type == CFG_TYPE_INTEGER  ? 4u
                                   : row.type == CFG_TYPE_STRING ? CFG_STRING_SLOT_SIZE
                                                                 : row.maximum;
        StoreLe32(out, row.id);
        StoreLe32(out + 4, r);
        StoreLe32(out + 8, size);
        out += RecordHeadSize;
        std::memcpy(out, adapter.data->blob + definitions.valueOffset[r], size);
        if (row.type == CFG_TYPE_STRING)
            out[CFG_STRING_SLOT_SIZE - 1] = 0;
        out += size;
    }
    if (!ReplaceFileAtomically(path, bytes.data(), static_cast<std::size_t>(out - bytes.data())))
        return CFG_RC_CANNOT_CREATE;
    return CFG_RC_OK;
}

CONFIGRETURNCODE CConfigIO::ExportParametersToCsv(DataAdapter& adapter, std::ofstream& stream,
                                                  const ParameterDefinitions& definitions, unsigned int)
{
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r) {
        const PARAMDESCRIPTOR& row = definitions.descriptors[r];
        stream << CsvLine(row, adapter.data->blob + definitions.valueOffset[r]);
    }
    return CFG_RC_OK;
}

CONFIGRETURNCODE CConfigIO::ExportToCsv(DataAdapter& adapter, const std::string& path,
                                        const ParameterDefinitions& definitions, unsigned int count)
{
    if (path.empty())
        return CFG_RC_NO_FILE_NAME;
    std::string temporary = path + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return CFG_RC_CANNOT_CREATE;
    ::close(fd);
    bool ok;
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        stream << "ParameterID;Value\n";
        ExportParametersToCsv(adapter, stream, definitions, count);
        stream.close();
        ok = !stream.fail();
    }
    if (ok) {
        fd = ::open(temporary.c_str(), O_RDONLY);
        ok = fd >= 0 && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ok = (::close(fd) == 0) && ok;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0)
        return CFG_RC_OK;
    ::unlink(temporary.c_str());
    return CFG_RC_CANNOT_CREATE;
}

std::string CConfigIO::ReplaceExtension(const std::string& text, const std::string& from, const std::string& to)
{
    std::size_t const position = text.find(from);
    if (position == std::string::npos)
        return text + to;
    return text.substr(0, position) + to;
}

CONFIGRETURNCODE CConfigIO::ConvertToCsv(const std::string& path, const ParameterDefinitions& definitions)
{
    auto data = CreateData();
    DataAdapter adapter(&definitions, data.get());
    CONFIGPARAM last = static_cast<CONFIGPARAM>(0);
    LoadFilter const everything{CFG_CATEGORY_FULL_MASK, CFG_LOAD_ALL | CFG_LOAD_SERVER_SCOPE};
    CONFIGRETURNCODE const code = Load(adapter, path.c_str(), definitions, last, everything);
    if (code != CFG_RC_OK && code != CFG_RC_PROTECTED_CHANGED)
        return code;
    return ExportToCsv(adapter, ReplaceExtension(path, ".lin", ".csv"), definitions, CFG_PARAM_COUNT);
}
