#pragma once
// Package seeds for the fuzz targets that read archives: a gzip-compressed tar
// or a zip of the given members, made in memory with libarchive (the programs
// that include this link it).
#include <archive.h>
#include <archive_entry.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "QrvFuzz.h"

namespace QrvFuzz {

// An archive in memory: a gzip-compressed tar, or a zip, of the members.
inline std::vector<std::uint8_t> Archive(bool zip, const std::vector<std::pair<std::string, std::string>>& members)
{
    std::vector<std::uint8_t> bytes(1 << 20);
    std::size_t used = 0;
    archive* a = archive_write_new();
    if (zip) {
        archive_write_set_format_zip(a);
    } else {
        archive_write_add_filter_gzip(a);
        // No time in the gzip header: the same members make the same bytes.
        archive_write_set_filter_option(a, "gzip", "timestamp", nullptr);
        archive_write_set_format_pax_restricted(a);
    }
    if (archive_write_open_memory(a, bytes.data(), bytes.size(), &used) != ARCHIVE_OK)
        QrvFuzz::SeedWriter::Fail("cannot make an archive");
    for (const auto& [path, content] : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, path.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
        archive_write_header(a, entry);
        archive_write_data(a, content.data(), content.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    bytes.resize(used);
    return bytes;
}

} // namespace QrvFuzz
