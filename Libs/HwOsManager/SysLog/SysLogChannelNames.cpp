/*
 * Maps a channel number to its base name through two constant tables. Microcode numbers index the
 * first table directly; other numbers are searched for in a list of ranges, whose entry gives
 * either a fixed name or the parts from which a numbered name is built. The log files take their
 * paths from these names, so changing an entry changes which files a channel writes.
 */
#include "SysLogChannelNames.h"

#include <cstdio>

namespace SysLog {

namespace {

// The position in this array is the channel number, so inserting or removing a name shifts the
// ones after it. The size must stay in step with the bound in IsMicrocodeChannel, which guards the
// index.
const char* const kMicrocode[56] = {
    "mc_boot", "mc_hal", "mc_oal", "mc_Switch", "mc_sysmon", "mc_general", "mc_gbe_driver", "mc_scsi",
    "mc_cache", "mc_avindex", "mc_datatrfsched", "mc_cnlmgr", "mc_datasave", "mc_systembackup",
    "mc_audio_recs", "mc_sdti", "mc_sdtiuser", "mc_cnllgrec", "mc_cnllgply", "mc_sas", "mc_priority",
    "mc_avdatareader", "mc_avdatawriter", "mc_avdatablockwriter", "mc_avfs", "mc_avfs_capacity",
    "mc_avfs_backup", "mc_avfile", "mc_avfile_activity", "mc_avfile_garbage", "mc_avfilegroup",
    "mc_fileviewer", "mc_clipping", "mc_cliphandler", "mc_copyclip", "mc_network", "mc_xdcam",
    "mc_shell", "mc_misc", "mc_dsp", "mc_vcodecmodules", "mc_editrec", "mc_workload", "mc_freeze",
    "mc_sdti_transfers", "mc_streaming", "mc_yond", "mc_rpc", "mc_frame_based_reader",
    "mc_preload_buffering", "mc_preload_from_local", "mc_preload_from_remote",
    "mc_preload_for_remote", "mc_preload_rdma", "mc_preload_engine", "mc_samples_cache"};

// One run of application channels: a single name, or a prefix followed by a
// number that counts up from `first` (printed with `digits` digits).
struct Run {
    // Both ends are included; a single channel has from equal to to.
    unsigned from;
    unsigned to;
    const char* name;
    unsigned first;
    // 0 takes the name as it is and ignores first and suffix. A positive value is the least number
    // of decimal digits, padded with zeros: 2 prints 1 as "01", and 1 still prints 10 as "10". A
    // negative value prints lower-case hexadecimal without padding.
    int digits;
    const char* suffix;
};

// The ranges follow one another from 64 to 277 with no gap or overlap. The search stops at the
// first match, so an overlapping entry would be hidden by the one above it. Extending the list
// also means changing the bound in IsApplicationChannel, which is written separately.
const Run kApplication[] = {
    {64, 64, "tvq_gbe", 0, 0, ""},
    {65, 65, "tvq_general", 0, 0, ""},
    {66, 66, "tvq_database", 0, 0, ""},
    {67, 67, "tvq_sdti_cmd", 0, 0, ""},
    {68, 68, "tvq_console", 0, 0, ""},
    {69, 74, "tvq_remote_", 0, 1, ""},
    {75, 75, "tvq_playlist", 0, 0, ""},
    {76, 76, "tvq_timeline", 0, 0, ""},
    {77, 77, "tvq_incrust", 0, 0, ""},
    {78, 95, "tvq_player_", 0, 1, ""},
    {96, 96, "tvq_recorder", 0, 0, ""},
    {97, 97, "tvq_controlmanager", 0, 0, ""},
    {98, 98, "tvq_resourcemanager", 0, 0, ""},
    {99, 99, "tvq_audio", 0, 0, ""},
    {100, 100, "tvq_video", 0, 0, ""},
    {101, 101, "tvq_p_wxnp", 0, 0, ""},
    {102, 107, "tvq_p_wxnp_usr", 1, 2, ""},
    {108, 113, "tvq_p_wxnp_port", 1, 2, ""},
    {114, 114, "tvq_p_olvq_general", 0, 0, ""},
    {115, 120, "tvq_p_olvq_play", 0, 1, ""},
    {121, 126, "tvq_p_olvq_play", 41, 1, ""},
    {127, 132, "tvq_p_olvq_rec0x", 0x91, -2, ""},
    {133, 140, "tvq_p_olvq_port", 0, 1, ""},
    {141, 146, "tvq_p_sony", 0, 1, ""},
    {147, 152, "tvq_p_editrec", 0, 1, ""},
    {153, 153, "tvq_p_vdcp_general", 0, 0, ""},
    {154, 159, "tvq_p_vdcp_port", 10, 1, ""},
    {160, 165, "tvq_p_vdcp_play", 1, 1, ""},
    {166, 171, "tvq_p_vdcp_rec", 81, 1, ""},
    {172, 177, "tvq_p_odetics", 0, 1, ""},
    {178, 183, "tvq_p_dd35_", 0, 1, ""},
    {184, 184, "tvq_anal_ltc_drv", 0, 0, ""},
    {185, 185, "tvq_assert_viewer", 0, 0, ""},
    {186, 186, "tvq_p_unittst", 0, 0, ""},
    {187, 202, "tvq_timecode_", 0, 2, ""},
    {203, 203, "tvq_genlock", 0, 0, ""},
    {204, 204, "tvq_campref", 0, 0, ""},
    {205, 205, "tvq_gbezoltconfig", 0, 0, ""},
    {206, 211, "tvq_nli_", 0, 1, ""},
    {212, 212, "tvq_remoteclipop", 0, 0, ""},
    {213, 213, "tvq_nli_copytimeline", 0, 0, ""},
    {214, 214, "tvq_minipyv", 0, 0, ""},
    {215, 215, "tvq_videodelay", 0, 0, ""},
    {216, 216, "tvq_smc", 0, 0, ""},
    {217, 217, "tvq_offsideline", 0, 0, ""},
    {218, 218, "tvq_mangbe", 0, 0, ""},
    {219, 219, "tvq_plchangeangle", 0, 0, ""},
    {220, 220, "tvq_plsort", 0, 0, ""},
    {221, 221, "tvq_p_morb", 0, 0, ""},
    {222, 222, "tvq_clipoperation", 0, 0, ""},
    {223, 223, "tvq_config", 0, 0, ""},
    {224, 224, "tvq_unused_224", 0, 0, ""},
    {225, 225, "tvq_tvqsetup", 0, 0, ""},
    {226, 226, "tvq_derush", 0, 0, ""},
    {227, 227, "tvq_snmp_agent", 0, 0, ""},
    {228, 228, "tvq_exceptions", 0, 0, ""},
    {229, 229, "tvq_commandsandevents", 0, 0, ""},
    {230, 230, "tvq_pushclip", 0, 0, ""},
    {231, 231, "tvq_memorymanager", 0, 0, ""},
    {232, 237, "tvq_vdcp_port", 10, 1, "_usr"},
    {238, 243, "tvq_sony_port", 10, 1, "_usr"},
    {244, 244, "tvq_doramzoom", 0, 0, ""},
    {245, 245, "tvq_doramservice", 0, 0, ""},
    {246, 251, "tvq_p_vdcp_rec", 0x87, -1, ""},
    {252, 257, "tvq_p_olvq_rec0x", 0x97, -2, ""},
    {258, 258, "tvq_abroll", 0, 0, ""},
    {259, 259, "tvq_p_tally", 0, 0, ""},
    {260, 260, "tvq_multiviewer", 0, 0, ""},
    {261, 261, "tvq_p_mallow", 0, 0, ""},
    {262, 262, "tvq_user_messages", 0, 0, ""},
    {263, 263, "tvq_p_morbkeepalive", 0, 0, ""},
    {264, 264, "tvq_clips_db_local", 0, 0, ""},
    {265, 265, "tvq_clips_db_network", 0, 0, ""},
    {266, 266, "tvq_recorders_obs", 0, 0, ""},
    {267, 267, "tvq_players_obs", 0, 0, ""},
    {268, 268, "tvq_nmos-interface", 0, 0, ""},
    {269, 269, "tvq_mallow", 0, 0, ""},
    {270, 270, "tvq_datasavegroup", 0, 0, ""},
    {271, 271, "tvq_sequences_db_local", 0, 0, ""},
    {272, 272, "tvq_nmos-core", 0, 0, ""},
    {273, 273, "tvq_nmos-contribution", 0, 0, ""},
    {274, 274, "tvq_avmanager", 0, 0, ""},
    {275, 275, "tvq_config_liveip", 0, 0, ""},
    {276, 276, "tvq_ptp", 0, 0, ""},
    {277, 277, "tvq_sfp_monitoring", 0, 0, ""},
};

} // namespace

bool IsMicrocodeChannel(unsigned channel)
{
    return channel <= 55;
}

bool IsApplicationChannel(unsigned channel)
{
    return channel >= 64 && channel <= 277;
}

std::string ChannelName(unsigned channel)
{
    if (IsMicrocodeChannel(channel)) {
        // The check above keeps the index within the 56 entries.
        return kMicrocode[channel];
    }
    for (const Run& run : kApplication) {
        if (channel < run.from || channel > run.to) {
            continue;
        }
        if (run.digits == 0) {
            return run.name;
        }
        // The distance from the start of the range is added to first. Channel 104 gives 1 + 2 = 3,
        // hence "tvq_p_wxnp_usr03"; channel 249 gives 0x87 + 3 = 0x8a, hence "tvq_p_vdcp_rec8a";
        // channel 233 gives 11 and, with its suffix, "tvq_vdcp_port11_usr".
        const unsigned n = run.first + (channel - run.from);
        char number[16];
        if (run.digits == -1) {
            std::snprintf(number, sizeof number, "%x", n); // hex suffix, lower case
        } else if (run.digits == -2) {
            std::snprintf(number, sizeof number, "%x", n);
        } else {
            std::snprintf(number, sizeof number, "%0*u", run.digits, n);
        }
        return std::string(run.name) + number + run.suffix;
    }
    // Reached for 56 to 63 and for numbers above 277. Callers must expect the empty text, as no
    // error is raised.
    return std::string();
}

} // namespace SysLog
