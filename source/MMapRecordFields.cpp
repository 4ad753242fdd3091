// The field table of the microcode API records, and the record overloads of
// MMapSerializer built from it.
//
// Each line names the record's fields in image order with the offset of each
// in the image. At compile time every field is checked against its record:
// its offset must be the one given, the fields must follow one another without
// a gap, and they must cover the whole record. From the field types the table
// derives the runs of multi-byte values that packing turns around.
#include "MMapLayout.h"
#include "MMapSerializer.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>
#include <type_traits>

namespace {

using MMapLayout::Layout;
using MMapLayout::Run;

// Declared but never defined, so a nested or indexed record without a row in the table below stops
// the compile on an incomplete type. Each row specialises it with a Walk that reports the record's
// fields to a sink in image order.
template <class R>
struct Fields;

// A throw cannot be part of a constant expression, so a false condition during compile-time
// evaluation is a compile error. It works because Walk is run only to initialise the constexpr
// members of RunsOf; at run time it would throw a char pointer instead. A row that no RunsOf
// reaches, directly or through an enclosing record, is not checked.
constexpr void Check(bool ok)
{
    if (!ok)
        throw "the field table does not match the record";
}

// Collects the multi-byte values of a record, merging runs of one width that
// follow each other. With no output it only counts the runs.
struct RunSink
{
    // Null in the counting pass. In the filling pass it points to a table sized by that first
    // pass; the sink checks no bounds, so both passes must walk the same fields.
    Run* out = nullptr;
    std::uint32_t count = 0;
    // The growing run is kept here as well as in the table, so the counting pass, which has no
    // table, takes the same merge decisions and ends with the same count.
    Run last{0, 0, 0};

    // Offsets count from the start of the outermost record, which lets runs merge across the
    // border of nested records. A 4-byte value at 0, another at 4 and a 2-byte value at 8 give the
    // runs {0, 2, 4} and {8, 1, 2}, written as offset, count, width. Calls must come in ascending
    // offset order, because only the latest run is considered for merging.
    constexpr void Value(std::uint32_t offset, std::uint32_t width, std::uint32_t values)
    {
        // Single bytes read the same in either byte order. Skipping them still splits runs: after
        // a 4-byte value at 0 and a byte at 4, the next 4-byte value at 5 does not start where the
        // last run ended, so it opens a new one.
        if (width == 1)
            return;
        // A run ends at offset + count * width: {0, 2, 4} ends at 8, so a 4-byte value at 8
        // extends it. A 2-byte value there starts a run of its own, since a run is turned with a
        // single width.
        if (count > 0 && last.width == width && last.offset + last.count * width == offset) {
            last.count += values;
        } else {
            last = Run{offset, values, width};
            ++count;
        }
        // Stored after a merge too, not just for a new run, since the table entry must follow the
        // grown count.
        if (out != nullptr)
            out[count - 1] = last;
    }
};

// T is the declared type of the field, array extent included. base is where the enclosing record
// starts in the outermost one, position is the end of the fields already walked in this record,
// offset is what the compiler gives and expected is the number in the row. position is advanced by
// reference, ready for the next field.
template <class T, class Sink>
constexpr void Field(Sink& sink, std::uint32_t base, std::uint32_t& position, std::size_t offset, std::uint32_t expected)
{
    // remove_extent_t strips one dimension only; a two-dimensional array would leave an array as
    // Element, which has no row in the table.
    static_assert(std::rank_v<T> <= 1);
    using Element = std::remove_extent_t<T>;
    constexpr std::uint32_t elements = std::is_array_v<T> ? std::extent_v<T> : 1;
    // The first test catches a row out of step with the struct, the second a skipped field, a
    // swapped pair or padding put in by the compiler. In PLAYER_LIVE_COMMAND_PARAMS channel takes
    // byte 0, so machine has to start at 1; alignment that moved it to 4 would fail both tests.
    // Records therefore need a packed layout wherever fields would otherwise be aligned.
    Check(offset == expected && offset == position);
    // Enums and pointers are not arithmetic, so a field of such a type takes the other branch and
    // fails to compile for want of a Fields row.
    if constexpr (std::is_arithmetic_v<Element>) {
        // These are the widths that ReorderRun can turn, with 1 needing no turn. Its last branch
        // takes whatever is not 2 or 4 as 8 bytes, so a new width has to be added there and in
        // ReverseValues as well.
        static_assert(sizeof(Element) == 1 || sizeof(Element) == 2 || sizeof(Element) == 4 || sizeof(Element) == 8);
        sink.Value(base + position, sizeof(Element), elements);
    } else {
        // Each element is walked at its own start: the third element of an array of 12-byte
        // records at position 4 begins at base + 28. Runs still merge where the last value of one
        // element touches the first of the next.
        for (std::uint32_t i = 0; i < elements; ++i)
            Fields<Element>::Walk(sink, base + position + i * static_cast<std::uint32_t>(sizeof(Element)));
    }
    // sizeof(T) covers a whole array. The sum left after the last field is what Walk compares with
    // the record's size.
    position += static_cast<std::uint32_t>(sizeof(T));
}

// Relies on the names Rec, sink, base and position of the Walk it expands in. decltype keeps array
// extents, and the closing semicolon is part of the macro, so the fields of a row stand side by
// side without commas.
#define F(name, offset) Field<decltype(Rec::name)>(sink, base, position, offsetof(Rec, name), offset);
// position starts at 0 for each record, nested ones included, because a row's offsets are relative
// to its own record; base carries the place in the outer one. The closing Check finds a field
// missing at the end or trailing padding, which the checks between fields cannot see.
#define QRV_UCODE_FIELDS(R, ...)                                           \
    template <>                                                            \
    struct Fields<R>                                                       \
    {                                                                      \
        using Rec = R;                                                     \
        template <class Sink>                                              \
        static constexpr void Walk(Sink& sink, std::uint32_t base)         \
        {                                                                  \
            std::uint32_t position = 0;                                    \
            __VA_ARGS__                                                    \
            Check(position == sizeof(Rec));                                \
        }                                                                  \
    };

// The step between offsets is the size of the field: in the first row f0 and f1 take one byte
// each, f2 and f4 two, f6 and f10 four, and f14 runs to the record's end. Resizing a field moves
// the later offsets in its row and in rows of records that contain it. Rows may stand in any
// order, since nested rows are looked up only when RunsOf walks a record, but must come before
// that use. A row alone gives no overloads and no index entry; those come from
// QRV_UCODE_API_RECORDS.
QRV_UCODE_FIELDS(HARDWARE_I2C_IOCTL_COMMAND_PARAMS, F(f0, 0) F(f1, 1) F(f2, 2) F(f4, 4) F(f6, 6) F(f10, 10) F(f14, 14))
QRV_UCODE_FIELDS(HARDWARE_TEMPERATURES_MONITORING_COMMAND_PARAMS, F(kjxBoardTemp, 0) F(kjxCpuTemp, 4) F(kjxMemoryTemp, 8) F(qb10xModuleTemp, 12) F(storageTemp, 44))
QRV_UCODE_FIELDS(HARDWARE_MAC_ADDRESS_COMMAND_PARAMS, F(f0, 0) F(f6, 6) F(f12, 12) F(f18, 18) F(f24, 24))
QRV_UCODE_FIELDS(KJ3P_SWITCH_PORT_CONFIG, F(state, 0) F(mode, 1) F(flowControl, 2) F(link, 3) F(maxFrame, 4))
QRV_UCODE_FIELDS(KJ3P_SWITCH_PORTS_CONFIG, F(portCount, 0) F(f4, 4))
QRV_UCODE_FIELDS(KJ3P_SWITCH_VLAN_PORT_CONFIG, F(pvid, 0) F(ingressFiltering, 4) F(frameType, 5) F(portType, 6))
QRV_UCODE_FIELDS(KJ3P_SWITCH_VLAN_TABLE, F(vlanId, 0) F(portMask, 4))
QRV_UCODE_FIELDS(KJ3P_SWITCH_VLAN_CONFIG, F(f0, 0) F(vlanCount, 42) F(f46, 46))
QRV_UCODE_FIELDS(KJ3P_SWITCH_AGGR_CONFIG, F(aggrMode, 0) F(aggrGroupCount, 1) F(aggrGroupPortMask, 5))
QRV_UCODE_FIELDS(KJ3P_SWITCH_IGMP_VLAN_CONFIG, F(f0, 0) F(igmpSnooping, 4) F(igmpQuerier, 5))
QRV_UCODE_FIELDS(KJ3P_SWITCH_IGMP_CONFIG, F(igmpEnabled, 0) F(f1, 1) F(f5, 5))
QRV_UCODE_FIELDS(KJ3P_SWITCH_LOOP_STATUS, F(f0, 0))
QRV_UCODE_FIELDS(KJ3P_SWITCH_CONFIG, F(f0, 0) F(f52, 52) F(f138, 138) F(f155, 155) F(f190, 190))
QRV_UCODE_FIELDS(KJ3P_SWITCH_PORT_MONITORING, F(f0, 0))
QRV_UCODE_FIELDS(SYSTEM_SHUTDOWN_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(SYSTEM_GET_VERSION_COMMAND_PARAMS, F(f0, 0) F(f1, 1) F(f2, 2) F(f3, 3) F(f4, 4) F(f5, 5))
QRV_UCODE_FIELDS(SYSTEM_GET_UCODE_SYSTEM_VERSION_COMMAND_PARAMS, F(f0, 0) F(f4, 4) F(f8, 8) F(f12, 12) F(f16, 16) F(f20, 20) F(f24, 24) F(f28, 28) F(f32, 32) F(f36, 36) F(f40, 40))
QRV_UCODE_FIELDS(SYSTEM_GET_NB_MAX_CLIPS_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(SYSTEM_GET_NB_MAX_BLOCKS_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(TRAIN_SYNCHRO_INFOS, F(f0, 0) F(f4, 4) F(f5, 5))
QRV_UCODE_FIELDS(SYSTEM_SET_VIDEO_STANDARD_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(SYSTEM_SET_PCIE_CLOCK_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(SYSTEM_SET_SYSTEM_DESCR_COMMAND_PARAMS, F(f0, 0) F(f4, 4) F(f8, 8) F(f40, 40) F(f58, 58))
QRV_UCODE_FIELDS(SYSTEM_SET_SYSTEM_CONFIG_COMMAND_PARAMS, F(f0, 0) F(f4, 4) F(f8, 8) F(f12, 12) F(f16, 16) F(f20, 20) F(f24, 24))
QRV_UCODE_FIELDS(SYSTEM_SET_AUDIO_CONFIG_COMMAND_PARAMS, F(f0, 0) F(f4, 4) F(f8, 8))
QRV_UCODE_FIELDS(SYSTEM_SET_ZGN_CONFIG_COMMAND_PARAMS, F(f0, 0) F(f1, 1))
QRV_UCODE_FIELDS(SYSTEM_SET_LORES_STREAMING_CONFIG_COMMAND_PARAMS, F(f0, 0) F(f1, 1) F(f3, 3) F(f5, 5) F(f9, 9) F(f13, 13) F(f17, 17))
QRV_UCODE_FIELDS(SYSTEM_SET_LORES_PROXY_CONFIG_COMMAND_PARAMS, F(f0, 0) F(f1, 1) F(f3, 3))
QRV_UCODE_FIELDS(SYSTEM_SET_TEVO_CONFIG_COMMAND_PARAMS, F(f0, 0) F(f4, 4) F(f8, 8) F(f12, 12) F(f16, 16) F(f20, 20) F(f24, 24) F(f28, 28) F(f32, 32) F(f36, 36) F(f37, 37))
QRV_UCODE_FIELDS(SYSTEM_SET_TEVO_MACHINE_FILTER_LIST_PARAMS, F(f0, 0) F(f1, 1) F(f2, 2))
QRV_UCODE_FIELDS(SYSTEM_SET_PRIORITY_ENGINE_CONFIG_COMMAND_PARAMS, F(f0, 0) F(f4, 4) F(f8, 8) F(f12, 12) F(f16, 16))
QRV_UCODE_FIELDS(SYSTEM_SET_STORAGE_CONFIG_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(SYSTEM_UPDATE_THEORETICAL_BITRATES, F(f0, 0))
QRV_UCODE_FIELDS(SYSTEM_EXECUTE_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(SERVER_FILE, F(f0, 0))
QRV_UCODE_FIELDS(SYSTEM_CHECK_FILE_PRESENCE_COMMAND_PARAMS, F(f0, 0) F(f33, 33))
QRV_UCODE_FIELDS(SYSTEM_GROUP_FILES_COMMAND_PARAMS, F(f0, 0) F(f99, 99) F(f103, 103))
QRV_UCODE_FIELDS(SYSTEM_PC_HBUF_TRF, F(f0, 0) F(f4, 4) F(f8, 8))
QRV_UCODE_FIELDS(PHYSICAL_CHNL_EMBEDDER_DESEMBEDDER_CONFIG_COMMAND_PARAMS, F(channel, 0) F(f1, 1) F(f2, 2) F(f3, 3) F(f4, 4) F(f5, 5))
QRV_UCODE_FIELDS(PHYSICAL_CHNL_EMBEDDED_AUDIO_CONFIG_COMMAND_PARAMS, F(channel, 0) F(f1, 1) F(f2, 2) F(f6, 6) F(f10, 10))
QRV_UCODE_FIELDS(PHYSICAL_CHNL_AUDIO_CONF_COMMAND_PARAMS, F(f0, 0) F(f1, 1) F(f2, 2) F(f3, 3) F(f4, 4) F(f6, 6) F(f8, 8))
QRV_UCODE_FIELDS(PHYSICAL_CHNL_FRAME_SYNC_CONF_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(PHYSICAL_CHNL_DWNC_PHASE_CONF_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(PHYSICAL_CHNL_OSD_ENABLE_COMMAND_PARAMS, F(channel, 0) F(f1, 1))
QRV_UCODE_FIELDS(PHYSICAL_CHNL_CONFIGURE_TIMECODE_COMMAND_PARAMS, F(channel, 0) F(f1, 1) F(f2, 2) F(f3, 3) F(embed, 4) F(embed2, 5))
QRV_UCODE_FIELDS(PHYSICAL_CHNL_SET_REGEN_TIMECODE_COMMAND_PARAMS, F(channel, 0) F(f1, 1) F(regen, 2) F(regen2, 3) F(f4, 4))
QRV_UCODE_FIELDS(PHYSICAL_CHNL_SET_SLOMO_MODE_COMMAND_PARAMS, F(channel, 0) F(f1, 1))
QRV_UCODE_FIELDS(PHYSICAL_VIDEO_CHANNEL_INFOS, F(f0, 0) F(f1, 1) F(f2, 2) F(f6, 6) F(f10, 10) F(f14, 14) F(f18, 18))
QRV_UCODE_FIELDS(PHYSICAL_VIDEO_CHANNEL_EFFECT, F(f0, 0) F(f1, 1) F(f2, 2) F(f3, 3) F(f4, 4) F(f6, 6) F(f7, 7) F(f8, 8) F(f12, 12) F(f16, 16))
QRV_UCODE_FIELDS(PHYSICAL_AUDIO_CHANNEL_INFOS, F(f0, 0) F(f1, 1) F(f2, 2) F(f3, 3) F(f4, 4))
QRV_UCODE_FIELDS(PLAYER_LIVE_COMMAND_PARAMS, F(channel, 0) F(machine, 1) F(sequence, 5) F(ess, 7) F(nnFld, 11))
QRV_UCODE_FIELDS(PLAYER_SPEED_COMMAND_PARAMS, F(channel, 0) F(f1, 1) F(speedNumerator, 2) F(speedDenominator, 4))
QRV_UCODE_FIELDS(PLAYER_LIMIT_COMMAND_PARAMS, F(channel, 0) F(bfap, 1) F(f2, 2) F(f3, 3) F(in, 4) F(out, 8) F(type, 12))
QRV_UCODE_FIELDS(PLAYER_STEP_COMMAND_PARAMS, F(channel, 0) F(dir, 1) F(dec, 2) F(step, 4) F(intg, 8))
QRV_UCODE_FIELDS(PLAYER_JUMP_COMMAND_PARAMS, F(channel, 0) F(machine, 1) F(sequence, 5) F(f7, 7) F(field, 11) F(f15, 15) F(f19, 19) F(f23, 23) F(f24, 24) F(f25, 25) F(isTrain, 26) F(priority, 27) F(sdtiPriority, 28) F(f29, 29) F(f31, 31) F(f33, 33) F(f35, 35) F(f37, 37) F(f41, 41) F(f45, 45) F(f46, 46) F(f47, 47) F(f48, 48) F(f49, 49))
QRV_UCODE_FIELDS(PLAYER_JUMP_SYNC_COMMAND_PARAMS, F(channel, 0) F(f1, 1) F(machine, 2) F(isTrain, 6) F(sequence, 7) F(f9, 9) F(f10, 10) F(f11, 11) F(field, 15) F(f19, 19) F(f23, 23) F(f27, 27) F(f31, 31) F(f32, 32) F(f33, 33) F(priority, 34) F(sdtiPriority, 35) F(f36, 36) F(f40, 40) F(f44, 44) F(f45, 45) F(f46, 46) F(f47, 47) F(f48, 48))
QRV_UCODE_FIELDS(PLAYER_SET_NEXT_PREV_SEQUENCE_COMMAND_PARAMS, F(channel, 0) F(machine, 1) F(sequence, 5) F(f7, 7) F(field, 11) F(f15, 15) F(isTrain, 17) F(f18, 18) F(f19, 19) F(f23, 23) F(f27, 27) F(priority, 28) F(f29, 29))
QRV_UCODE_FIELDS(PLAYER_RESCALE_AUDIO_COMMAND_PARAMS, F(channel, 0) F(f1, 1) F(changedMask, 4) F(scale, 8))
QRV_UCODE_FIELDS(PLAYER_INTERPOLATOR_CONF_COMMAND_PARAMS, F(channel, 0) F(f1, 1))
QRV_UCODE_FIELDS(PLAYER_AUDIO_ONLY_COMMAND_PARAMS, F(channel, 0) F(f1, 1))
QRV_UCODE_FIELDS(PLAYER_SPECIAL_MODE_COMMAND_PARAMS, F(channel, 0) F(f1, 1))
QRV_UCODE_FIELDS(PLAYER_MUTE_COMMAND_PARAMS, F(channel, 0) F(f1, 1))
QRV_UCODE_FIELDS(PLAYER_E2E_CONF_COMMAND_PARAMS, F(channel, 0) F(f1, 1))
QRV_UCODE_FIELDS(PLAYER_SMPTE334M_CONF_COMMAND_PARAMS, F(channel, 0) F(f1, 1) F(f2, 2))
QRV_UCODE_FIELDS(PLAYER_TC_CONF_COMMAND_PARAMS, F(channel, 0) F(f1, 1) F(f2, 2) F(f3, 3) F(embed, 4) F(embed2, 8))
QRV_UCODE_FIELDS(PLAYER_INTERNAL_RP_MODE_CONF_COMMAND_PARAMS, F(channel, 0) F(f1, 1))
QRV_UCODE_FIELDS(PLAYER_PRIORITY_CONF_COMMAND_PARAMS, F(channel, 0) F(priority, 1) F(sdtiPriority, 2))
QRV_UCODE_FIELDS(PLAYER_DWNC_OSD_CONF_COMMAND_PARAMS, F(channel, 0) F(f1, 1))
QRV_UCODE_FIELDS(PLAYER_PHASE_COMMAND_PARAMS, F(channel, 0) F(f1, 1) F(f2, 2) F(f4, 4))
QRV_UCODE_FIELDS(PLAYER_CUE_STOP_COMMAND_PARAMS, F(channel, 0) F(f1, 1) F(f4, 4) F(f8, 8) F(f10, 10))
QRV_UCODE_FIELDS(PLAYER_SET_REGEN_TC_COMMAND_PARAMS, F(channel, 0) F(f1, 1) F(f5, 5) F(f9, 9) F(f10, 10) F(f11, 11) F(f14, 14))
QRV_UCODE_FIELDS(PLAYER_STOP_COMMAND_PARAMS, F(channel, 0))
QRV_UCODE_FIELDS(PLAYER_SHUTDOWN_COMMAND_PARAMS, F(channel, 0))
QRV_UCODE_FIELDS(LOGICAL_PLAY_CHANNEL_INFOS, F(f0, 0) F(f4, 4) F(f8, 8) F(f12, 12) F(f16, 16) F(f20, 20) F(f24, 24) F(f28, 28) F(f32, 32) F(f34, 34) F(f36, 36) F(f38, 38) F(f40, 40) F(f42, 42) F(f50, 50) F(f51, 51) F(f52, 52) F(f53, 53) F(f54, 54) F(f58, 58) F(f59, 59))
QRV_UCODE_FIELDS(RECORDER_SMPTE334M_CONF_COMMAND_PARAMS, F(channel, 0) F(f1, 1) F(f2, 2) F(f3, 3))
QRV_UCODE_FIELDS(RECORDER_LASTCODE_CONF_COMMAND_PARAMS, F(channel, 0) F(f1, 1) F(f2, 2) F(f3, 3) F(f4, 4) F(f8, 8))
QRV_UCODE_FIELDS(RECORDER_HFILTER_CONF_COMMAND_PARAMS, F(channel, 0) F(f1, 1) F(f2, 2))
QRV_UCODE_FIELDS(RECORDER_LOWLAT_MODE_CONF_COMMAND_PARAMS, F(channel, 0) F(f1, 1))
QRV_UCODE_FIELDS(RECORDER_SELECT_INPUT_COMMAND_PARAMS, F(channel, 0) F(f1, 1))
QRV_UCODE_FIELDS(RECORDER_VIDEO_ASPECT_RATIO_PARAMS, F(channel, 0) F(f1, 1) F(f2, 2))
QRV_UCODE_FIELDS(RECORDER_SD_CONVERSION_PARAMS, F(channel, 0) F(f1, 1) F(f2, 2) F(f3, 3))
QRV_UCODE_FIELDS(RECORDER_EDIT_REC_COMMAND_PARAMS, F(f0, 0) F(f1, 1) F(f2, 2) F(f3, 3) F(f7, 7) F(f9, 9) F(f11, 11) F(f15, 15) F(f19, 19) F(f23, 23) F(f27, 27))
QRV_UCODE_FIELDS(RECORDER_PHASE_COMMAND_PARAMS, F(channel, 0) F(f1, 1) F(f2, 2) F(f4, 4))
QRV_UCODE_FIELDS(RECORDER_TC_CONF_COMMAND_PARAMS, F(channel, 0) F(f1, 1) F(f2, 2))
QRV_UCODE_FIELDS(LOGICAL_RECORD_CHANNEL_INFOS, F(f0, 0) F(f4, 4) F(f8, 8) F(f9, 9) F(f10, 10) F(f11, 11) F(f12, 12) F(f13, 13))
QRV_UCODE_FIELDS(RECORD_START_REC_PARAMS, F(sequence, 0) F(f2, 2) F(f14, 14))
QRV_UCODE_FIELDS(RECORD_START_REC_STATUS, F(f0, 0) F(f1, 1))
QRV_UCODE_FIELDS(LOGICAL_RECORD_CHANNEL_PARAMS_TO_UCODE, F(f0, 0) F(f15, 15) F(f16, 16) F(f20, 20) F(f22, 22) F(f24, 24))
QRV_UCODE_FIELDS(LOGICAL_RECORD_CHANNEL_PARAMS_FROM_UCODE, F(f0, 0) F(f3, 3) F(f7, 7) F(f11, 11) F(f15, 15) F(f16, 16) F(f17, 17) F(f18, 18) F(f19, 19))
QRV_UCODE_FIELDS(LOGICAL_RECORD_CHANNEL_PARAMS, F(f0, 0) F(f25, 25))
QRV_UCODE_FIELDS(LOGICAL_RECORD_ANALOG_TC, F(f0, 0) F(f4, 4) F(f8, 8) F(f12, 12) F(f13, 13))
QRV_UCODE_FIELDS(LOGICAL_RECORD_CHANNELS_PARAMS, F(f0, 0) F(f14, 14) F(f22, 22) F(f562, 562) F(f563, 563))
QRV_UCODE_FIELDS(CHNL_MGR_CLOSE_DSP_COMMAND_PARAMS, F(entryCount, 0) F(f1, 1) F(f49, 49) F(f97, 97))
QRV_UCODE_FIELDS(CHNL_MGR_PLAY_TO_COMMAND_PARAMS, F(channel, 0) F(f1, 1) F(f5, 5) F(f6, 6) F(f14, 14) F(destinationCount, 46))
QRV_UCODE_FIELDS(CHNL_MGR_REC_FROM_COMMAND_PARAMS, F(f0, 0) F(f64, 64) F(channel, 72) F(f73, 73))
QRV_UCODE_FIELDS(RCTL_RAID_TRAY_STATUS, F(f0, 0) F(f5, 5) F(f6, 6) F(f10, 10) F(f14, 14) F(f19, 19) F(f20, 20) F(f21, 21) F(f22, 22))
QRV_UCODE_FIELDS(RAID_INFORMATION, F(f0, 0) F(f161, 161) F(f162, 162) F(f163, 163) F(f164, 164) F(f165, 165) F(f169, 169) F(f170, 170))
QRV_UCODE_FIELDS(RAID_PC_DPRAM_ACCESS, F(f0, 0) F(f2, 2) F(f3, 3) F(f4, 4) F(f5, 5) F(f16, 16) F(f20, 20) F(f21, 21) F(f22, 22) F(f24, 24) F(f256, 256))
QRV_UCODE_FIELDS(RAID_LOG, F(f0, 0))
QRV_UCODE_FIELDS(RAID_READ_MAPDISK_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(RAID_RESTART_INFO_DOWNLOAD_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(RAID_TEST_DPRAM_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(RAID_RESET_BOARD_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(RAID_FORMAT_COMMAND_PARAMS, F(f0, 0) F(f4, 4) F(f8, 8) F(f12, 12))
QRV_UCODE_FIELDS(RAID_CHECK_SAS_PRESENCE_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(RAID_GET_VERSION_COMMAND_PARAMS, F(f0, 0) F(f1, 1) F(f2, 2) F(f3, 3) F(f4, 4) F(f5, 5) F(f6, 6) F(f7, 7) F(f8, 8) F(f9, 9) F(f10, 10) F(f11, 11) F(f12, 12) F(f13, 13) F(f14, 14))
QRV_UCODE_FIELDS(RAID_BUILD_TRAY_COMMAND_PARAMS, F(f0, 0) F(f1, 1) F(f2, 2) F(f3, 3) F(f4, 4) F(f5, 5) F(f6, 6) F(f7, 7))
QRV_UCODE_FIELDS(RAID_ERASE_FLASH_SECTOR_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(RAID_READ_WRITE_FLASH_COMMAND_PARAMS, F(f0, 0) F(f4, 4) F(f6, 6) F(f12, 12))
QRV_UCODE_FIELDS(RAID_FIRMWARE_FLASH_COMMAND_PARAMS, F(f0, 0) F(f1, 1) F(f2, 2) F(f3, 3) F(f4, 4))
QRV_UCODE_FIELDS(RAID_LOG_DOWNLOAD_COMMAND_PARAMS, F(f0, 0) F(f4, 4) F(f8, 8))
QRV_UCODE_FIELDS(UCODE_API_XDCAM_USER_BUFFER_COLOR, F(f0, 0) F(f4, 4) F(f8, 8))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_MODULE_GV3_XDCAM_SETUP_PARAMETERS, F(f0, 0) F(f4, 4) F(f8, 8))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_MODULE_GV3_LOWRES_SETUP_PARAMETERS, F(f0, 0) F(f4, 4) F(f8, 8) F(f12, 12) F(f16, 16) F(f20, 20))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_MODULE_GV4_LOWRES_SETUP_PARAMETERS, F(f0, 0) F(f4, 4) F(f8, 8) F(f12, 12) F(f13, 13) F(f17, 17) F(f21, 21) F(f85, 85) F(f89, 89))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_GV4_IP_INTERFACE_CONFIGURATION, F(f0, 0) F(f4, 4) F(f8, 8) F(f12, 12) F(f16, 16) F(f20, 20))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_GV4_IP_INTERFACES_CONFIGURATION, F(f0, 0) F(f24, 24) F(f48, 48) F(f49, 49) F(f50, 50) F(f51, 51))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_GV4_VIDEO_IP_INPUTS_CONFIGURATION, F(f0, 0))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_GV4_VIDEO_IP_OUTPUTS_CONFIGURATION, F(f0, 0) F(f1, 1))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_GV4_AUDIO_IP_INPUTS_CONFIGURATION, F(f0, 0))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_GV4_AUDIO_IP_OUTPUTS_CONFIGURATION, F(f0, 0) F(f1, 1) F(f2, 2))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_GV4_METADATAS_IP_INPUTS_CONFIGURATION, F(f0, 0))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_GV4_METADATAS_IP_OUTPUTS_CONFIGURATION, F(f0, 0))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_GV4_PTP_INTERFACE_CONFIGURATION, F(f0, 0) F(f1, 1) F(f2, 2) F(f3, 3))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_GV4_PTP_CONFIGURATION, F(f0, 0) F(f1, 1) F(f2, 2) F(f6, 6))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_GV4_IP_STREAMING_CONFIGURATION, F(f0, 0) F(f1, 1) F(f2, 2) F(f3, 3) F(f55, 55) F(f56, 56) F(f58, 58) F(f59, 59) F(f62, 62) F(f63, 63))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_GV3_SETUP_COMMAND_PARAMS, F(f0, 0) F(f4, 4) F(f8, 8) F(f12, 12) F(f16, 16) F(f28, 28) F(f52, 52) F(f56, 56) F(f60, 60) F(f64, 64) F(f84, 84) F(f108, 108))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_GV4_SETUP_COMMAND_PARAMS, F(f0, 0) F(f4, 4) F(f8, 8) F(f12, 12) F(f16, 16) F(f28, 28) F(f32, 32) F(f96, 96) F(f106, 106))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_BASE_BOARD_INFOS, F(f0, 0) F(f1, 1) F(f2, 2) F(f3, 3))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_GET_BASE_BOARDS_INFOS_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_IO_PANEL_INFOS, F(f0, 0) F(f1, 1) F(f2, 2) F(f3, 3) F(f4, 4) F(f5, 5) F(f6, 6))
QRV_UCODE_FIELDS(UCODE_API_VP4Z_GET_HARDWARE_INFOS_COMMAND_PARAMS, F(f0, 0) F(f1, 1) F(f2, 2) F(f3, 3) F(f4, 4) F(f5, 5) F(f6, 6))
QRV_UCODE_FIELDS(UCODE_API_GV4_GET_CALIBRATION_INFOS_COMMAND_PARAMS, F(f0, 0) F(f1, 1) F(f2, 2))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_REFRESH_MODULE_INFOS_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_GET_UCODE_VERSION_COMMAND_PARAMS, F(moduleIndex, 0) F(f1, 1) F(f2, 2) F(f3, 3) F(f4, 4) F(f5, 5))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_CONFIGURE_EDGE_ENHANCER_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_COMMIT_GV3_FPGA_CONFIGURATION, F(f0, 0) F(f4, 4) F(f8, 8))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_QUERY_GV4_FPGA_CONFIGURATION, F(f0, 0) F(f4, 4) F(f132, 132) F(f136, 136))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_COMMIT_GV4_FPGA_CONFIGURATION, F(f0, 0) F(f4, 4))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_QUERY_GV4_IMAGE_TYPE, F(f0, 0) F(f1, 1))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_QUERY_GV4_SYSTEM_VERSION, F(f0, 0) F(f1, 1))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_UPDATE_GV4_SYSTEM, F(f0, 0))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_SETUP_IP, F(f0, 0))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_GET_LAST_COMMAND_STATUS, F(f0, 0))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_INPUT_STREAM, F(f0, 0) F(f1, 1) F(f9, 9) F(f13, 13) F(f14, 14) F(f15, 15) F(f16, 16) F(f17, 17) F(f18, 18) F(f19, 19) F(f20, 20) F(f21, 21) F(f25, 25) F(f27, 27) F(f29, 29) F(f33, 33) F(f37, 37) F(f39, 39) F(f41, 41) F(f45, 45) F(f46, 46) F(f47, 47))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_OUTPUT_STREAM, F(f0, 0) F(f1, 1) F(f9, 9) F(f13, 13) F(f14, 14) F(f15, 15) F(f17, 17) F(f21, 21) F(f23, 23) F(f25, 25) F(f29, 29) F(f31, 31) F(f35, 35))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_INPUT_STREAM, F(f0, 0) F(f1, 1) F(f9, 9) F(f13, 13) F(f14, 14) F(f15, 15) F(f16, 16) F(f17, 17) F(f18, 18) F(f19, 19) F(f20, 20) F(f21, 21) F(f25, 25) F(f27, 27) F(f29, 29) F(f33, 33) F(f37, 37) F(f39, 39) F(f41, 41) F(f45, 45) F(f46, 46) F(f47, 47) F(f48, 48) F(f49, 49) F(f50, 50))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_OUTPUT_STREAM, F(f0, 0) F(f1, 1) F(f9, 9) F(f13, 13) F(f14, 14) F(f15, 15) F(f17, 17) F(f21, 21) F(f23, 23) F(f25, 25) F(f29, 29) F(f31, 31) F(f32, 32) F(f33, 33) F(f37, 37) F(f41, 41))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_INPUT_STREAM, F(f0, 0) F(f1, 1) F(f9, 9) F(f13, 13) F(f14, 14) F(f15, 15) F(f16, 16) F(f17, 17) F(f18, 18) F(f19, 19) F(f20, 20) F(f21, 21) F(f22, 22) F(f26, 26) F(f28, 28) F(f30, 30) F(f34, 34) F(f35, 35) F(f39, 39) F(f41, 41) F(f43, 43) F(f47, 47) F(f48, 48) F(f49, 49) F(f50, 50) F(f54, 54) F(f56, 56) F(f58, 58) F(f62, 62) F(f63, 63) F(f67, 67) F(f69, 69) F(f71, 71) F(f75, 75))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_GV4_METADATAS_IP_OUTPUT_STREAM_PARAMS, F(f0, 0) F(f1, 1) F(f2, 2) F(f4, 4) F(f8, 8) F(f10, 10) F(f12, 12) F(f16, 16) F(f18, 18))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_OUTPUT_STREAM, F(f0, 0) F(f1, 1) F(f9, 9) F(f13, 13) F(f14, 14) F(f15, 15) F(f37, 37))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_RUN_BATCH_CONFIGURATION, F(f0, 0) F(f1, 1))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_REFRESH_GV4_IP_STATUS, F(moduleIndex, 0) F(statusKind, 4))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_REFRESH_GV4_PTP_SYNC_METADATAS, F(f0, 0))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_MODULE_IP_INTERFACE_STATUS, F(crcErrors, 0) F(overflowErrors, 4) F(genericErrors, 8) F(packetOkCounter, 12) F(pauseFrameCounter, 16) F(hpsRxOverflowErrors, 20) F(rxBytesPerSec, 24) F(txBytesPerSec, 28) F(macAddress, 32) F(macAddressFormatted, 40))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_MODULE_IP_INTERFACES_STATUS, F(f0, 0) F(f60, 60))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_MODULE_IP_INTERFACE_DHCP_STATUS, F(leaseChange, 0) F(ipAddress, 4) F(subnetMask, 8) F(defaultGateway, 12))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_MODULE_IP_INTERFACES_DHCP_STATUS, F(f0, 0) F(f16, 16))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_MODULE_VIDEO_IP_INPUT_STATUS, F(managementLogicRunCount, 0) F(managementLogicStatus, 1) F(receiverStatus, 2) F(receiverMeanDelay, 3) F(receiverInputStreamsValidMask, 7) F(receiverInputStreamsDelta, 8))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_MODULE_SDI_INPUT_STATUS, F(crcErrors, 0) F(pvidErrors, 4))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_MODULE_VIDEO_IP_INPUTS_STATUS, F(f0, 0))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_MODULE_AUDIO_IP_INPUT_STATUS, F(managementLogicRunCount, 0) F(managementLogicStatus, 1) F(receiverStatus, 2) F(receiverMeanDelay, 3) F(receiverInputStreamsValidMask, 7) F(receiverInputStreamsDelta, 8))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_MODULE_AUDIO_IP_INPUTS_STATUS, F(f0, 0))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_MODULE_METADATAS_IP_INPUT_STREAM_STATUS, F(receiverInputStreamsValidMask, 0) F(receiverInputStreamsDelta, 1))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_MODULE_METADATAS_IP_INPUT_STATUS, F(managementLogicRunCount, 0) F(managementLogicStatus, 1) F(receiverStatus, 2) F(f3, 3) F(f8, 8))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_MODULE_METADATAS_IP_INPUTS_STATUS, F(f0, 0))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_MODULE_SDI_INPUTS_STATUS, F(f0, 0))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_MODULE_PTP_STATUS, F(clockValue, 0) F(grandMasterClockId, 8) F(status, 16) F(locked, 17))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS, F(moduleIndex, 0) F(f4, 4))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_DHCP_STATUS, F(moduleIndex, 0) F(f4, 4))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_READ_GV4_VIDEO_IP_INPUTS_STATUS, F(moduleIndex, 0) F(f4, 4))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS, F(moduleIndex, 0) F(f4, 4))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_READ_GV4_METADATAS_IP_INPUTS_STATUS, F(moduleIndex, 0) F(f4, 4))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_READ_GV4_PTP_STATUS, F(moduleIndex, 0) F(f4, 4))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_READ_SDI_INPUTS_STATUS, F(moduleIndex, 0) F(f4, 4))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_READ_GV4_PTP_SYNC_METADATAS, F(valid, 0) F(defaultSystemFrameRateNumerator, 1) F(defaultSystemFrameRateDenominator, 5) F(masterLockingStatus, 9) F(timeAddressFlags, 10) F(currentLocalOffset, 11) F(jumpSeconds, 15) F(timeOfNextJump, 19) F(timeOfNextJam, 27) F(timeOfPreviousJam, 35) F(previousJamLocalOffset, 43) F(daylightSaving, 47) F(leapSecondJump, 48))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_WAIT_GV4_IP_INTERFACES_DHCP_LEASE, F(f0, 0) F(waitSeconds, 4) F(f8, 8))
QRV_UCODE_FIELDS(UCODE_API_VCODEC_GET_GV4_LOG_FROM_MEMORY, F(f0, 0) F(f1, 1))
QRV_UCODE_FIELDS(ACODEC_BOARD_FLASH_PAGE_HEADER, F(f0, 0) F(f4, 4) F(f5, 5) F(f6, 6) F(f7, 7) F(f8, 8) F(f12, 12) F(f16, 16) F(f20, 20) F(f28, 28))
QRV_UCODE_FIELDS(ACODEC_GET_PARAMS_COMMAND_PARAMS, F(f0, 0) F(f4, 4) F(f8, 8) F(f12, 12) F(f16, 16) F(f20, 20) F(f24, 24) F(f28, 28) F(f32, 32) F(f36, 36) F(f40, 40) F(f44, 44) F(f48, 48) F(f52, 52) F(f56, 56) F(f80, 80))
QRV_UCODE_FIELDS(ACODEC_LIPSYNC_CONF_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(ACODEC_HEADROOM_CONF_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(ACODEC_AUDIO_PEAKS, F(f0, 0))
QRV_UCODE_FIELDS(ADSP_GET_VERSION_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(DSP_CHANNEL_INFOS, F(f0, 0) F(f1, 1) F(f2, 2) F(f4, 4) F(f5, 5) F(f6, 6))
QRV_UCODE_FIELDS(DSP_CHANNEL_EFFECT, F(slideDefinition, 0) F(slide, 2) F(slideDefinition2, 4) F(effectState, 5) F(effectParameter, 6) F(f7, 7) F(f8, 8))
QRV_UCODE_FIELDS(SDTI_INFOS, F(f0, 0) F(f1, 1) F(f2, 2) F(f6, 6) F(f8, 8) F(f10, 10) F(f11, 11) F(f12, 12) F(f13, 13) F(f14, 14) F(f18, 18) F(f22, 22) F(f26, 26) F(f27, 27) F(f28, 28) F(f29, 29) F(f30, 30) F(f31, 31) F(f32, 32) F(f33, 33) F(f37, 37) F(f38, 38) F(f42, 42) F(f46, 46) F(f50, 50) F(f54, 54) F(f58, 58) F(f62, 62))
QRV_UCODE_FIELDS(SDTI_MESSAGE_COMRAM, F(f0, 0) F(f1, 1) F(f2, 2) F(f4, 4) F(f5, 5))
QRV_UCODE_FIELDS(SDTI_MESSAGE_FIFO_ITEM, F(f0, 0) F(f1, 1) F(f2, 2) F(f4, 4) F(bufferCount, 5) F(firstBuffer, 6) F(f7, 7))
QRV_UCODE_FIELDS(SDTI_MESSAGE_FIFO, F(writeIndex, 0) F(readIndex, 1) F(f2, 2) F(items, 4) F(buffers, 132) F(f942, 942))
QRV_UCODE_FIELDS(SDTI_COMMAND_CONTROL, F(incomingTransferState, 0) F(f1, 1) F(f2, 2) F(f57, 57) F(dataRequestCount, 60))
QRV_UCODE_FIELDS(SDTI_PC_TO_HBUF_TRF, F(data, 0) F(boardState, 2048) F(pcState, 2049) F(f2050, 2050) F(byteCount, 2052) F(f2056, 2056))
QRV_UCODE_FIELDS(SDTI_HBUF_TO_PC_TRF, F(data, 0) F(boardState, 2048) F(pcState, 2049) F(f2050, 2050))
QRV_UCODE_FIELDS(SDTI_PARAMS, F(f0, 0) F(f944, 944) F(f1888, 1888) F(f1952, 1952) F(f4068, 4068) F(f6120, 6120) F(f6121, 6121))
QRV_UCODE_FIELDS(SDTI_SET_MACHINE_NUMBER_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(SDTI_SET_IN_NETWORK_COMMAND_PARAMS, F(f0, 0) F(f1, 1))
QRV_UCODE_FIELDS(SDTI_SEND_KILL_COMMAND_PARAMS, F(f0, 0))
QRV_UCODE_FIELDS(GBE_READ_WRITE_COMMAND_PARAMS, F(f0, 0) F(f1, 1) F(f5, 5) F(f9, 9) F(f10, 10))
QRV_UCODE_FIELDS(COMRAM_CONSOLE, F(f0, 0) F(f1, 1) F(f2, 2) F(f3, 3) F(f4, 4) F(consoleBusy, 69) F(pcReading, 70) F(readPosition, 71) F(writePosition, 73) F(text, 75))
QRV_UCODE_FIELDS(DEBUG_READ_MEMORY_SPACE_COMMAND_PARAMS, F(f0, 0) F(f4, 4) F(f8, 8))
QRV_UCODE_FIELDS(DEBUG_WRITE_MEMORY_SPACE_COMMAND_PARAMS, F(f0, 0) F(f4, 4) F(f8, 8))
QRV_UCODE_FIELDS(UC_MONITORING_DATA, F(f0, 0) F(f4, 4) F(f8, 8) F(f12, 12) F(f16, 16) F(f20, 20) F(f24, 24) F(f28, 28) F(f32, 32) F(f36, 36) F(f40, 40) F(f44, 44) F(f48, 48) F(f52, 52) F(f56, 56) F(f60, 60) F(f64, 64) F(f68, 68) F(f191, 191))
QRV_UCODE_FIELDS(SYSLOG_CMD_CONTROL, F(command, 0) F(commandParameter, 1) F(reserved, 2) F(value1, 4) F(value2, 8))
QRV_UCODE_FIELDS(SYSLOG_CHANNEL_CONTROL, F(reserved0, 0) F(readerAttached, 4) F(pipeActive, 5) F(reserved1, 6) F(writePosition, 8) F(readPosition, 12))
QRV_UCODE_FIELDS(SYSLOG_PACKET, F(size, 0) F(channel, 4) F(criticity, 8) F(fieldStamp, 12) F(sequence, 16) F(text, 20))
QRV_UCODE_FIELDS(SYSLOG_DATA, F(command, 0) F(channel, 12) F(pipe, 28))
QRV_UCODE_FIELDS(PROTECTED_REGISTERS, F(lock, 0) F(f1, 1) F(readPosition, 2) F(writePosition, 4))
QRV_UCODE_FIELDS(CLIP_HANDLER_CONTROL, F(f0, 0) F(f2, 2) F(f4, 4) F(f10, 10) F(f16, 16) F(f1160, 1160))
QRV_UCODE_FIELDS(TASK_DETAILS, F(f0, 0) F(f4, 4))
QRV_UCODE_FIELDS(RUNTIME_INFOS, F(f0, 0) F(f1, 1) F(f2, 2) F(f3, 3) F(f4, 4))
QRV_UCODE_FIELDS(UCODE_DEBUG_INFOS_CONTROL, F(f0, 0) F(debugDataId, 4))
QRV_UCODE_FIELDS(UCODE_DEBUG_INFOS_DATAS, F(f0, 0) F(f1240, 1240))
QRV_UCODE_FIELDS(UCODE_DEBUG_INFOS, F(f0, 0) F(f8, 8))
QRV_UCODE_FIELDS(UCODE_API_RECORD_POOL_INFOS, F(f0, 0) F(f4, 4))
QRV_UCODE_FIELDS(UCODE_API_RECORD_POOLS_INFOS, F(f0, 0) F(f8, 8) F(f104, 104))
QRV_UCODE_FIELDS(DATA_SAVE_GROUP_CONTROL, F(f0, 0) F(f1, 1) F(f2, 2) F(f4, 4) F(f5, 5) F(f8, 8))
QRV_UCODE_FIELDS(DOWNLOAD_FLEX_PARAMS, F(fpgaKind, 0) F(firstPacket, 2) F(length, 4) F(byteSum, 8) F(imageSize, 12) F(f16, 16) F(f17, 17) F(f28, 28))
QRV_UCODE_FIELDS(UCODE_RAM_SIZE_PARAMS, F(f0, 0) F(f2, 2))
QRV_UCODE_FIELDS(LOAD_BD_PARAMS, F(f0, 0) F(f4, 4))
QRV_UCODE_FIELDS(READ_BC_PARAMS, F(f0, 0) F(f4, 4) F(f8, 8) F(f12, 12) F(f16, 16))
QRV_UCODE_FIELDS(KJX_DOWNLOAD_UCODE_PARAMS, F(f0, 0) F(f1, 1) F(f2, 2) F(f3, 3) F(f4, 4) F(f8, 8))
QRV_UCODE_FIELDS(MMAP_GBEPCICOMRAM, F(f0, 0))
QRV_UCODE_FIELDS(DEBUG_DATA_TRANSFER_DLG, F(f0, 0) F(f1, 1) F(f3, 3) F(f4, 4) F(f5, 5))
QRV_UCODE_FIELDS(DEBUG_DATA_CONTROL_DLG, F(f0, 0) F(f4, 4) F(f5, 5) F(f7, 7) F(f8, 8) F(f9, 9))

#undef QRV_UCODE_FIELDS
#undef F

template <class R>
constexpr std::uint32_t CountRuns()
{
    // out stays null, so the walk only counts. The result has to be known before the table can be
    // declared, which is why a record is walked twice.
    RunSink sink;
    Fields<R>::Walk(sink, 0);
    return sink.count;
}

// Declared ahead because ReorderRuns reads RunsOf<R>::runs while RunsOf itself calls ReorderRuns.
// The definition is needed only when ReorderRuns is instantiated.
template <class R>
struct RunsOf;

// Both pointers are the starts of the whole record or image, and the run's offset is added to
// each. Passing a Run as a template argument needs C++20 and a type whose members are all public,
// so making one private would break this.
template <Run run>
inline void ReorderRun(unsigned char* to, const unsigned char* from) noexcept
{
    // The last branch can only mean 8 bytes: single bytes never enter a run, and Field rejects
    // widths other than 1, 2, 4 and 8.
    if constexpr (run.width == 2)
        MMapLayout::ReverseValues<std::uint16_t>(to + run.offset, from + run.offset, run.count);
    else if constexpr (run.width == 4)
        MMapLayout::ReverseValues<std::uint32_t>(to + run.offset, from + run.offset, run.count);
    else
        MMapLayout::ReverseValues<std::uint64_t>(to + run.offset, from + run.offset, run.count);
}

// Every run of the record, each with its offset, width and count known to
// the compiler.
template <class R, std::size_t... I>
void ReorderRuns(unsigned char* to, const unsigned char* from, std::index_sequence<I...>) noexcept
{
    (ReorderRun<RunsOf<R>::runs[I]>(to, from), ...);
    (void)to;
    (void)from;
}

// What packing needs to know about R, worked out at compile time: the first walk sets count, the
// second fills runs, and layout gathers the result for code that does not know R.
template <class R>
struct RunsOf
{
    static constexpr std::uint32_t count = CountRuns<R>();
    // There is at least one entry, so data() points to a real element even for a record of single
    // bytes. That entry stays zeroed, so the length to go by is count and not the size of the
    // array.
    static constexpr std::array<Run, (count > 0 ? count : 1)> runs = [] {
        std::array<Run, (count > 0 ? count : 1)> table{};
        RunSink sink;
        // With out set, the same walk writes its entries: for a count of 2 it fills table[0] and
        // table[1], rewriting an entry as its run grows. No write goes past the array, because the
        // merge decisions match those of CountRuns.
        sink.out = table.data();
        Fields<R>::Walk(sink, 0);
        return table;
    }();
    // Writes only the multi-byte values, so the single bytes must already be in the target. The
    // two pointers may be equal but must not overlap partly: a value stored early could then
    // destroy one not yet loaded.
    static void Reorder(unsigned char* to, const unsigned char* from) noexcept
    {
        // A record without runs gives an empty sequence, and the fold in ReorderRuns then does
        // nothing.
        ReorderRuns<R>(to, from, std::make_index_sequence<count>());
    }
    // The one-argument form that layout stores as a function pointer. It works in place because
    // each value is loaded whole before it is stored, and a second call undoes the first.
    static void ReorderInPlace(unsigned char* image) noexcept { Reorder(image, image); }
    // The view of R that the general Unpack and the index use. Its pointers lead to static data,
    // so it can be kept for the life of the program.
    static constexpr Layout layout{runs.data(), count, static_cast<std::uint32_t>(sizeof(R)), &ReorderInPlace};
};

// Copies a whole image or record of R and turns its values around, reading
// them from the source unless the two overlap.
template <class R>
void CopyTurned(unsigned char* to, const unsigned char* from) noexcept
{
    // Has to come first: it brings over the single bytes that Reorder leaves out, and memmove
    // copes with a record and an image that share memory.
    std::memmove(to, from, sizeof(R));
    // Compared as integers, because ordering pointers into unrelated objects with < gives no
    // specified result.
    const auto a = reinterpret_cast<std::uintptr_t>(to);
    const auto b = reinterpret_cast<std::uintptr_t>(from);
    // Two ranges of equal length meet when each starts before the other ends. With 16 bytes, a
    // target at 100 and a source at 108 overlap (100 < 124 and 108 < 116); a source at 116 only
    // touches, since 116 < 116 is false.
    const bool overlap = a < b + sizeof(R) && b < a + sizeof(R);
    // After an overlapping move part of the source may already hold moved bytes, so the only
    // complete copy is the one in the target, and it is turned in place.
    RunsOf<R>::Reorder(to, overlap ? to : from);
}

// Whole images in one copy, with the size known to the compiler; a cut image
// goes the general way.
template <class R>
int PackRecord(const R& record, const CSerializer& serializer, unsigned int offset, unsigned char* buffer, unsigned int bufferSize) noexcept
{
    // A null buffer asks for the size. The answer comes before offset and bufferSize are looked
    // at, so their values do not matter then.
    if (buffer == nullptr)
        return static_cast<int>(sizeof(R));
    // With a little-endian stream a record at the buffer's start already is
    // its own image.
    if (!serializer.IsStreamBigEndian() && static_cast<const void*>(&record) == buffer)
        return 0;
    // Packing is all or nothing: without room for the whole record it returns 0 and writes
    // nothing. The sum is made in 64 bits, because in 32 bits an offset of 0xFFFFFFF8 plus 16
    // would wrap to 8 and pass the test.
    if (static_cast<std::uint64_t>(offset) + sizeof(R) > bufferSize)
        return 0;
    unsigned char* image = buffer + offset;
    const auto* memory = reinterpret_cast<const unsigned char*>(&record);
    // On a little-endian machine the 16-bit value 0x1234 lies in memory as 34 12. A big-endian
    // stream wants 12 34, so the values are turned; for a little-endian stream memory and image
    // agree and a move is enough.
    if (MMapLayout::NeedsReorder(serializer))
        CopyTurned<R>(image, memory);
    else
        std::memmove(image, memory, sizeof(R));
    // The same number as the size query gives, so a caller can add it to offset for the next
    // record.
    return static_cast<int>(sizeof(R));
}

template <class R>
int UnpackRecord(R& record, const CSerializer& serializer, unsigned int offset, const unsigned char* buffer, unsigned int bufferSize) noexcept
{
    // A null or too short buffer is left to Unpack, which gets the layout since it does not know
    // R. An image ending exactly at the buffer's end still counts as whole: with 100 bytes and a
    // 16-byte record, offset 84 stays here and 85 goes to Unpack. The fuzz target requires that
    // record bytes past the returned count stay as they were.
    if (buffer == nullptr || static_cast<std::uint64_t>(offset) + sizeof(R) > bufferSize)
        return MMapLayout::Unpack(&record, RunsOf<R>::layout, serializer, offset, buffer, bufferSize);
    // Returns 0 although nothing failed, so a caller cannot take 0 alone as an error. Unlike in
    // PackRecord, the size test comes first here, so a short buffer has already gone to Unpack.
    if (!serializer.IsStreamBigEndian() && static_cast<const void*>(&record) == buffer)
        return 0;
    auto* memory = reinterpret_cast<unsigned char*>(&record);
    // Swapping bytes is its own inverse, so the routine that packs also unpacks, with image and
    // memory exchanged.
    if (MMapLayout::NeedsReorder(serializer))
        CopyTurned<R>(memory, buffer + offset);
    else
        std::memmove(memory, buffer + offset, sizeof(R));
    return static_cast<int>(sizeof(R));
}

} // namespace

// Each record gets two thin overloads, and the compiler picks one by the type of the argument.
// They share S_mSerializer_O, so its stream order applies to all records alike, and changing it
// between packing and unpacking would give turned values.
#define QRV_MMAP_DEFINE(R)                                                                                          \
    int MMapSerializer::ToByte(const R& record, unsigned int offset, unsigned char* buffer, unsigned int bufferSize) \
    {                                                                                                               \
        return PackRecord(record, S_mSerializer_O, offset, buffer, bufferSize);                                       \
    }                                                                                                               \
    int MMapSerializer::FromByte(R& record, unsigned int offset, const unsigned char* buffer, unsigned int bufferSize) \
    {                                                                                                               \
        return UnpackRecord(record, S_mSerializer_O, offset, buffer, bufferSize);                                     \
    }
// Each listed record needs a complete type, a row in the table above and both overloads declared
// in MMapSerializer, or the compile stops here.
QRV_UCODE_API_RECORDS(QRV_MMAP_DEFINE)
#undef QRV_MMAP_DEFINE

namespace {

// #R spells the name exactly as the type. The lambdas capture nothing, so they convert to plain
// function pointers. They cast the untyped record without a check: the caller must pass memory of
// at least the entry's size that stands for that very record. They go through the public
// overloads, so a call through the index behaves like a direct one.
#define QRV_MMAP_INDEX(R)                                                                                         \
    MMapRecordInfo{#R, static_cast<std::uint32_t>(sizeof(R)), &RunsOf<R>::layout,                                 \
                   [](const void* record, unsigned int offset, unsigned char* buffer, unsigned int bufferSize) {  \
                       return MMapSerializer::ToByte(*static_cast<const R*>(record), offset, buffer, bufferSize); \
                   },                                                                                             \
                   [](void* record, unsigned int offset, const unsigned char* buffer, unsigned int bufferSize) {  \
                       return MMapSerializer::FromByte(*static_cast<R*>(record), offset, buffer, bufferSize);     \
                   }},
// Built by the compiler, so it is ready before any dynamic initialisation. The order is that of
// QRV_UCODE_API_RECORDS; inserting a record there shifts the later positions, and the fuzz target,
// which picks by position, would then read its old inputs as other records.
constexpr MMapRecordInfo kIndex[] = {QRV_UCODE_API_RECORDS(QRV_MMAP_INDEX)};
#undef QRV_MMAP_INDEX

} // namespace

// The span refers to the static array above, so it may be kept and copied, and nobody has to
// release it.
std::span<const MMapRecordInfo> MMapRecordIndex()
{
    return kIndex;
}

// A linear search that compares whole names with case, so RAID_LOG does not find
// RAID_LOG_DOWNLOAD_COMMAND_PARAMS. The pointer leads into the static index and stays valid, so a
// caller can keep it instead of searching again.
const MMapRecordInfo* MMapRecordFind(std::string_view name)
{
    for (const MMapRecordInfo& info : kIndex)
        if (name == info.name)
            return &info;
    // Reached for an unknown name, the empty one included, so the result has to be tested before
    // use.
    return nullptr;
}
