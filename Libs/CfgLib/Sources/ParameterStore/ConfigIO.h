#pragma once
// Configuration line files and their CSV export.
//
// Line file, little-endian: a u32 header (0), then records of a 12-byte head
// (identifier, row, payload length) and the payload: 4 bytes for an integer,
// the 128-byte slot for a string, the value's size for a raw value. Saves are
// atomic: a temporary file beside the target, flushed to disk, then renamed.

#include <cstdint>
#include <fstream>
#include <string>

#include "ParameterStore/ConfigModel.h"

class CConfigIO
{
public:
    using DataAdapter = CConfigModel::DataAdapter;
    using ParameterDefinitions = CConfigModel::DefinitionsTable;

    static constexpr std::uint32_t HeaderSize = 4;
    static constexpr std::uint32_t RecordHeadSize = 12;
    static constexpr std::uint32_t SavedFileSize = 91684;

    // 0 or 1 (a parameter of security level 1 changed) on success, else an
    // error code; lastIdentifier ends as the last identifier up to 25617 read.
    static CONFIGRETURNCODE Load(DataAdapter& adapter, const char* path, const ParameterDefinitions& definitions,
                                 CONFIGPARAM& lastIdentifier, LoadFilter filter);
    static bool IsParameterSkipped(LoadFilter filter, const PARAMDESCRIPTOR& row);
    // Writes every row of the table; `count` is not consulted.
    static CONFIGRETURNCODE Save(DataAdapter& adapter, const char* path, const ParameterDefinitions& definitions,
                                 unsigned int count, bool overwrite);
    static CONFIGRETURNCODE ExportParametersToCsv(DataAdapter& adapter, std::ofstream& stream,
                                                  const ParameterDefinitions& definitions, unsigned int count);
    static CONFIGRETURNCODE ExportToCsv(DataAdapter& adapter, const std::string& path,
                                        const ParameterDefinitions& definitions, unsigned int count);
    // `text` with the first occurrence of `from` and all after it replaced by
    // `to`; `to` appended when `from` does not occur.
    static std::string ReplaceExtension(const std::string& text, const std::string& from, const std::string& to);
    // Writes the CSV form of a line file beside it (".lin" becomes ".csv").
    static CONFIGRETURNCODE ConvertToCsv(const std::string& path, const ParameterDefinitions& definitions);
};
