/*
 * Keeps built-in texts in a constant table that pairs a parameter identifier with a string literal
 * and finds them by a linear scan. The FTP password default takes another path: it is asked of
 * InstallationSettings before the table is searched. An identifier matched by neither ends in an
 * empty literal.
 */
#include "ParameterStore/DefaultStringValue.h"

#include <string>

#include "ParameterStore/InstallationSettings.h"

namespace {

struct DefaultText
{
    CONFIGPARAM id;
    const char* text;
};

// The REC names carry trailing blanks up to one common width, so REC10 has one blank fewer than
// REC9.
constexpr DefaultText Texts[] = {
    {CFG_PARAM_NAME_PGM_1, "PGM1"},
    {CFG_PARAM_NAME_PGM_2, "PGM2"},
    {CFG_PARAM_NAME_PGM_3, "PGM3"},
    {CFG_PARAM_NAME_PGM_4, "PGM4"},
    {CFG_PARAM_NAME_PGM_5, "PGM5"},
    {CFG_PARAM_NAME_PGM_6, "PGM6"},
    {CFG_PARAM_NAME_REC_1, "REC1                    "},
    {CFG_PARAM_NAME_REC_2, "REC2                    "},
    {CFG_PARAM_NAME_REC_3, "REC3                    "},
    {CFG_PARAM_NAME_REC_4, "REC4                    "},
    {CFG_PARAM_NAME_REC_5, "REC5                    "},
    {CFG_PARAM_NAME_REC_6, "REC6                    "},
    {CFG_PARAM_NAME_REC_7, "REC7                    "},
    {CFG_PARAM_NAME_REC_8, "REC8                    "},
    {CFG_PARAM_NAME_REC_9, "REC9                    "},
    {CFG_PARAM_NAME_REC_10, "REC10                   "},
    {CFG_PARAM_NAME_REC_11, "REC11                   "},
    {CFG_PARAM_NAME_REC_12, "REC12                   "},
    {CFG_PARAM_NAME_EXT_1, "EXT1"},
    {CFG_PARAM_NAME_EXT_2, "EXT2"},
    {CFG_PARAM_EDIT_REC1_CLIP_SEED_NAME, "EditRxxx"},
    {CFG_PARAM_EDIT_REC2_CLIP_SEED_NAME, "EditRxxx"},
    {CFG_PARAM_EDIT_REC1_CLIP_SEED_VARID, "WZnnPLyyEditR           "},
    {CFG_PARAM_EDIT_REC2_CLIP_SEED_VARID, "WZnnPLyyEditR           "},
    {CFG_PARAM_EDIT_REC1_RENAME_PLAYLIST, "EditPLyy    "},
    {CFG_PARAM_EDIT_REC2_RENAME_PLAYLIST, "EditPLyy    "},
    {CFG_PARAM_EDIT_REC1_CLIP_NAME_DIR_CUT, "xxxxxxxx"},
    {CFG_PARAM_EDIT_REC2_CLIP_NAME_DIR_CUT, "xxxxxxxx"},
    {DEPRECATED_CFG_PARAM_EDIT_FTP_USER, "qrv"},
};

} // namespace

const char* DefaultStringValue::GetDefaultValue(CONFIGPARAM id)
{
    // This text comes from a string object, not a literal, so the pointer is good only while that
    // string lives unchanged.
    if (id == DEPRECATED_CFG_PARAM_EDIT_FTP_PSWD)
        return Qrv::Tavrolix::Configuration::InstallationSettings::FtpPasswordDefault().c_str();
    // The first matching row wins; a second row with the same identifier would have no effect.
    for (const DefaultText& entry : Texts)
        if (entry.id == id)
            return entry.text;
    return "";
}
