#include "ParameterStore/ConfigIO.h"
#include <FileRelease.h>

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
    File file(std::fopen(path, "rbe"));
    return file != nullptr;
}

// Position in the bytes of a line file that are in memory; null `next`
// when the file ended before the bytes asked for.
struct Cursor
{
    const std::uint8_t* next;
    const std::uint8_t* end;
};

// Sequential reader of a line file through one buffer that holds a whole
// ordinary file; longer payloads are skipped with a seek. The cursor is kept
// by the caller, in registers, and passed by value.
class Reader
{
public:
    explicit Reader(int fd) : fd_(fd), buffer_(ThreadBuffer()) {}
    ~Reader()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    Cursor Start() const { return {buffer_, buffer_}; }

    // The cursor with at least `count` bytes (at most BufferSize) ahead.
    Cursor Fill(Cursor at, std::size_t count)
    {
        Cursor const filled = FillUpTo(at, count);
        if (static_cast<std::size_t>(filled.end - filled.next) < count)
            return {nullptr, nullptr};
        return filled;
    }

    // The cursor with `count` bytes (at most BufferSize) ahead, or with
    // fewer when the file ends before.
    Cursor FillUpTo(Cursor at, std::size_t count)
    {
        std::size_t held = static_cast<std::size_t>(at.end - at.next);
        std::memmove(buffer_, at.next, held);
        while (held < count) {
            ssize_t const got = ::read(fd_, buffer_ + held, BufferSize - held);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            held += static_cast<std::size_t>(got);
        }
        return {buffer_, buffer_ + held};
    }

    // The cursor `count` bytes further; null when the file ends before.
    Cursor SkipBeyond(Cursor at, std::uint64_t count)
    {
        count -= static_cast<std::uint64_t>(at.end - at.next);
        off_t const here = ::lseek(fd_, 0, SEEK_CUR);
        struct stat info;
        if (here < 0 || ::fstat(fd_, &info) != 0 || static_cast<std::uint64_t>(info.st_size - here) < count ||
            ::lseek(fd_, static_cast<off_t>(count), SEEK_CUR) < 0)
            return {nullptr, nullptr};
        return Start();
    }

    static constexpr std::size_t BufferSize = 128 * 1024;

private:
    // One buffer per thread, kept for the next load: a load never runs
    // inside another on the same thread. Not cleared: only bytes read are
    // used.
    static std::uint8_t* ThreadBuffer()
    {
        thread_local std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[BufferSize]);
        return buffer.get();
    }

    int fd_;
    std::uint8_t* buffer_;
};

// `count` bytes at the cursor, which moves past them; null at the end.
inline const std::uint8_t* Take(Reader& file, Cursor& at, std::size_t count)
{
    if (static_cast<std::size_t>(at.end - at.next) < count) {
        at = file.Fill(at, count);
        if (at.next == nullptr)
            return nullptr;
    }
    const std::uint8_t* bytes = at.next;
    at.next += count;
    return bytes;
}

// Up to `count` bytes at the cursor, which moves past them; `got` tells how
// many there were (fewer only when the file ends inside them).
inline const std::uint8_t* TakeSome(Reader& file, Cursor& at, std::size_t count, std::size_t& got)
{
    if (static_cast<std::size_t>(at.end - at.next) < count)
        at = file.FillUpTo(at, count);
    got = std::min(count, static_cast<std::size_t>(at.end - at.next));
    const std::uint8_t* bytes = at.next;
    at.next += got;
    return bytes;
}

// Moves the cursor past `count` bytes; false at the end.
inline bool Skip(Reader& file, Cursor& at, std::uint64_t count)
{
    if (count <= static_cast<std::uint64_t>(at.end - at.next)) {
        at.next += count;
        return true;
    }
    at = file.SkipBeyond(at, count);
    return at.next != nullptr;
}

void Raise(std::uint32_t& level, const PARAMDESCRIPTOR& row)
{
    level = std::max(level, row.securityLevel);
}

// Takes a string or raw record (or skips a record of another type) into its
// slot; returns the cursor after it, null when the file ends inside it. A
// payload that is skipped, and the part of a raw payload that was read, are
// applied even when the file ends inside them; then the load ends.
Cursor LoadTextOrRaw(Reader& file, Cursor at, const PARAMDESCRIPTOR& row, std::uint8_t* slot, std::uint32_t length,
                   std::uint32_t& level, std::uint8_t (&text)[CFG_STRING_SLOT_SIZE],
                   std::uint8_t (&raw)[CFG_RAW_BUFFER_SIZE])
{
    if (row.type == CFG_TYPE_STRING) {
        auto* slotText = reinterpret_cast<char*>(slot);
        if (length <= CFG_STRING_SLOT_SIZE) {
            const std::uint8_t* payload = Take(file, at, length);
            if (payload == nullptr)
                return {nullptr, nullptr};
            std::memset(text, 0, sizeof text);
            std::memcpy(text, payload, length);
            std::uint32_t const n = std::min(row.maximum + 1, CFG_STRING_SLOT_SIZE);
            if (std::memcmp(slot, text, n) != 0)
                Raise(level, row);
            if (std::strncmp(slotText, reinterpret_cast<const char*>(text), CFG_STRING_SLOT_SIZE) != 0) {
                std::memset(slot, 0, n);
                std::memcpy(slot, text, n);
                slot[n - 1] = 0;
            }
            return at;
        }
        bool const whole = Skip(file, at, length);
        Raise(level, row);
        const char* fallback = DefaultStringValue::GetDefaultValue(row.id);
        if (std::strncmp(slotText, fallback, CFG_STRING_SLOT_SIZE) != 0) {
            std::memset(slot, 0, CFG_STRING_SLOT_SIZE);
            std::memcpy(slot, fallback, strnlen(fallback, std::min(row.maximum, CFG_STRING_SLOT_SIZE - 1)));
            slot[CFG_STRING_SLOT_SIZE - 1] = 0;
        }
        return whole ? at : Cursor{nullptr, nullptr};
    }
    if (row.type != CFG_TYPE_RAW)
        return Skip(file, at, length) ? at : Cursor{nullptr, nullptr};
    std::uint32_t const n = std::min(row.maximum, CFG_RAW_BUFFER_SIZE);
    std::uint32_t const taken = std::min(length, CFG_RAW_BUFFER_SIZE);
    std::size_t got = 0;
    const std::uint8_t* payload = TakeSome(file, at, taken, got);
    std::memset(raw, 0, sizeof raw);
    std::memcpy(raw, payload, got);
    bool whole = got == taken;
    if (whole && length > taken)
        whole = Skip(file, at, length - taken);
    if (std::memcmp(slot, raw, n) != 0) {
        Raise(level, row);
        if (length >= n)
            std::memcpy(slot, raw, n);
        else if (std::memcmp(slot, raw, length) != 0)
            std::memcpy(slot, raw, length);
    } else if (length != n) {
        Raise(level, row);
    }
    return whole ? at : Cursor{nullptr, nullptr};
}

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and
// renames it over `path` (the old file freed off the caller's thread). On any
// failure the temporary file is removed and `path` keeps what it held.
bool ReplaceFileAtomically(const std::string& path, const std::uint8_t* bytes, std::size_t size)
{
    return QrvPlatform::FileRelease::Save(path, bytes, size);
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

// The parameter lines of the CSV form, every row of the table.
std::string CsvLines(CConfigIO::DataAdapter& adapter, const CConfigIO::ParameterDefinitions& definitions)
{
    std::string lines;
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r) {
        const PARAMDESCRIPTOR& row = definitions.descriptors[r];
        lines += CsvLine(row, adapter.data->blob + definitions.valueOffset[r]);
    }
    return lines;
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
    int const fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return CFG_RC_CANNOT_OPEN;
    Reader file(fd);
    Cursor at = file.Start();
    lastIdentifier = static_cast<CONFIGPARAM>(0);
    std::uint32_t last = 0;
    std::uint32_t level = 0;

    const std::uint8_t* header = Take(file, at, HeaderSize);
    if (header == nullptr)
        return CFG_RC_HEADER_UNREADABLE;
    if (LoadLe32(header) != 0)
        return CFG_RC_DAMAGED_FILE;

    bool const nameOnly = filter.mask == CFG_CATEGORY_CONFIG_NAME;
    // Locals, so that the stores into the blob do not make the compiler
    // reload them for every record.
    std::uint8_t* const blob = adapter.data->blob;
    const std::int32_t* const rowOfParameter = definitions.rowOfParameter;
    const auto* const rowInfo = definitions.rowInfo;
    LoadFilter const selection = filter;
    std::int32_t expectedRow = 0;
    constexpr std::uint32_t PrefetchRows = 32;
    std::uint8_t text[CFG_STRING_SLOT_SIZE];
    std::uint8_t raw[CFG_RAW_BUFFER_SIZE];
    for (;;) {
        // The common record of a saved file: a 4-byte integer of the row
        // after the previous one, whole in the buffer.
        if (at.end - at.next >= static_cast<std::ptrdiff_t>(RecordHeadSize + 4) &&
            static_cast<std::uint32_t>(expectedRow) < CFG_PARAM_COUNT) {
            const std::uint8_t* record = at.next;
            std::uint32_t const id = LoadLe32(record);
            auto const& info = rowInfo[expectedRow];
            // The slots are read in blob order: ask for them ahead.
            if (static_cast<std::uint32_t>(expectedRow) + PrefetchRows < CFG_PARAM_COUNT)
                __builtin_prefetch(blob + rowInfo[expectedRow + PrefetchRows].offset);
            if (info.id == id && LoadLe32(record + 8) == 4 && info.type == CFG_TYPE_INTEGER &&
                !IsSkippedByLoad(selection, info.categoryMask, info.serverScope != 0)) {
                std::uint8_t* slot = blob + info.offset;
                std::uint32_t const value = LoadLe32(record + RecordHeadSize);
                if (value != LoadLe32(slot)) {
                    const PARAMDESCRIPTOR& row = definitions.descriptors[expectedRow];
                    Raise(level, row);
                    StoreLe32(slot, IsInRange(row, value) ? value : row.defaultValue);
                }
                at.next = record + RecordHeadSize + 4;
                last = id;
                ++expectedRow;
                continue;  // an integer is never the configuration name
            }
        }
        const std::uint8_t* head = Take(file, at, RecordHeadSize);
        if (head == nullptr)
            break;
        std::uint32_t const id = LoadLe32(head);
        std::uint32_t const length = LoadLe32(head + 8);
        if (id > CFG_PARAM_LAST) {
            if (static_cast<std::int32_t>(id) < 0) {
                lastIdentifier = static_cast<CONFIGPARAM>(last);
                return CFG_RC_DAMAGED_FILE;
            }
            if (!Skip(file, at, length))
                break;
            continue;
        }
        last = id;
        // A saved file holds the rows in table order: try the row after the
        // previous one before the lookup.
        std::int32_t r = expectedRow;
        if (static_cast<std::uint32_t>(r) >= CFG_PARAM_COUNT || rowInfo[r].id != id)
            r = rowOfParameter[id];
        expectedRow = r + 1;
        if (r < 0) {
            if (!Skip(file, at, length))
                break;
            continue;
        }
        auto const info = rowInfo[r];
        if (IsSkippedByLoad(selection, info.categoryMask, info.serverScope != 0)) {
            if (!Skip(file, at, length))
                break;
            continue;
        }
        std::uint8_t* slot = blob + info.offset;
        if (info.type == CFG_TYPE_INTEGER && length <= 4) {
            // The common record: read without touching the descriptor row
            // unless the value changes. A short record is zero-extended.
            const std::uint8_t* payload = Take(file, at, length);
            if (payload == nullptr)
                break;
            std::uint32_t value;
            if (length == 4) {
                value = LoadLe32(payload);
            } else {
                std::uint8_t bytes[4] = {};
                for (std::uint32_t i = 0; i < length; ++i)
                    bytes[i] = payload[i];
                value = LoadLe32(bytes);
            }
            if (value != LoadLe32(slot)) {
                const PARAMDESCRIPTOR& row = definitions.descriptors[r];
                Raise(level, row);
                StoreLe32(slot, IsInRange(row, value) ? value : row.defaultValue);
            }
        } else if (info.type == CFG_TYPE_INTEGER) {
            // Too long for an integer: the default, whether or not the file
            // still holds the whole payload.
            const PARAMDESCRIPTOR& row = definitions.descriptors[r];
            Raise(level, row);
            StoreLe32(slot, row.defaultValue);
            if (!Skip(file, at, length))
                break;
        } else {
            const PARAMDESCRIPTOR& row = definitions.descriptors[r];
            at = LoadTextOrRaw(file, at, row, slot, length, level, text, raw);
            if (at.next == nullptr)
                break;
        }
        if (nameOnly && id == CFG_PARAM_CONFIG_NAME)
            break;
    }
    lastIdentifier = static_cast<CONFIGPARAM>(last);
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
    stream << CsvLines(adapter, definitions);
    return CFG_RC_OK;
}

CONFIGRETURNCODE CConfigIO::ExportToCsv(DataAdapter& adapter, const std::string& path,
                                        const ParameterDefinitions& definitions, unsigned int)
{
    if (path.empty())
        return CFG_RC_NO_FILE_NAME;
    const std::string text = "ParameterID;Value\n" + CsvLines(adapter, definitions);
    return QrvPlatform::FileRelease::Save(path, text.data(), text.size()) ? CFG_RC_OK : CFG_RC_CANNOT_CREATE;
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
