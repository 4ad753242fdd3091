// The IP streaming categories of the video codec module screen: settings
// (6), status (7), PTP (8) and the published monitoring values (9).
#include "UCodeDebugScreenCodVModule.h"
#include "UCodeDebugGrid.h"

#include <Qrv/Monitoring/MonitoringEditor.hpp>
#include <Qrv/Tavrolix/Monitoring/ServerMonitoring.hpp>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>

using namespace UCodeDebugGrid;
using Qrv::Tavrolix::Monitoring::ServerMonitoring;

namespace {
const char* const Blank13 = "             ";
// The index is a bit mask: bit 0 is sip, bit 1 dip, bit 2 sp and bit 3 dp, so 13 (8 + 4 + 1) gives
// "sip,sp,dp". DrawInputRow tests the same bits to choose the fields it prints, so order and bits
// must change together. Entries are padded to 13 characters so that a shorter text covers a longer
// one.
const char* const Filters[16] = {"none         ", "sip          ", "dip          ", "sip,dip      ",
                                 "sp           ", "sip,sp       ", "sp,dip       ", "sip,sp,dip   ",
                                 "dp           ", "sip,dp       ", "dip,dp       ", "sip,dip,dp   ",
                                 "sp,dp        ", "sip,sp,dp    ", "sp,dip,dp    ", "sip,sp,dip,dp"};
// Indexed by a two-bit mask, bit 0 for sfp1 and bit 1 for sfp2. DrawSettings cuts two such masks
// out of one byte, one per path, so its values stay within 0 to 3.
const char* const Interfaces[4] = {"none     ", "sfp1     ", "sfp2     ", "sfp1,sfp2"};
const char* const InfosTypes[4] = {"none     ", "vanc     ", "hanc     ", "vanc,hanc"};
const char* const FecTypes[8] = {"no    ", "32 r&c", "unknow", "64 r&c", "unknow", "32 r  ", "unknow", "64 r  "};
const char* const PacketTimes[2] = {"125 microseconds", "1 millisecond   "};
const char* const TimestampSources[2] = {"freerun", "PTP    "};
const char* const PtpModes[3] = {"disabled    ", "slave only  ", "master/slave"};
const char* const PtpProfiles[5] = {"IEEE_1588_2008           ", "AES67_2015               ",
                                    "SMPTE_2059               ", "INTEROP_DEFAULT_AES_SMPTE",
                                    "INTEROP_AES_SMPTE        "};

const char* const SettingsNames[7] = {"IP streaming interfaces",   "Video IP input streams",
                                      "Video IP output streams",   "audio IP input streams",
                                      "Audio IP output streams",   "Metadatas IP input streams",
                                      "Metadatas IP output streams"};
// The headings line up with fixed print columns in DrawInputRow and DrawSettings. For inputs these
// are 7 for the filter, 21 and 43 for the IPs, 37 and 59 for the ports; moving a heading means
// moving the matching PrintAt.
const char* const SettingsHeaders[7] = {
    "IF DHCP NAT  IP address       Netmask          Default gateway  NAT address",
    "In St Filter mask   Src IP          port  Dest IP         port  IF IGMP",
    "Out Ena Interface FEC    Src port Dest IP         port  ts_offset  ssrc",
    "In St Filter mask   Src IP          port  Dest IP         port  mi mc IF IGMP",
    "Out Ena Interface Src port Dest IP         port  midx mcnt ts_offset",
    "In St Filter mask   Src IP          port  Dest IP         port  IF IGMP",
    "Out Ena Interface Type      Src port Dest IP         port  ssrc"};
// Sub-views per section of categories 6 and 9.
constexpr unsigned SettingsSubs[7] = {1, 1, 1, 2, 2, 1, 2};
// In sections 3 to 5 a view shows two inputs, 2 * sub and 2 * sub + 1, so the seven audio views
// reach inputs 0 to 13. KeyIp keeps each sub-view below its count here.
constexpr unsigned MonitoringSubs[7] = {1, 1, 1, 3, 7, 3, 1};
const char* const StatusNames[4] = {"IP streaming interfaces", "Video IP inputs", "Audio IP inputs",
                                    "Metadatas IP inputs"};
const char* const MonitoringNames[7] = {"SDI inputs",          "SFP inputs", "DHCP", "Video IP inputs",
                                        "Audio IP inputs",     "Metadatas IP inputs", "PTP"};

// As wide as the results of Ip (15) and Port (5), so a field that switches between value and
// placeholder leaves no old characters behind and the columns after it stay put.
const char* const IpPlaceholder = "___.___.___.___";
const char* const PortPlaceholder = "_____";

// Takes the most significant byte as the first number and pads each to three digits, so a byte of
// 10 prints as 010 and the text is 15 characters long for every input. Callers pass c_str() of the
// returned temporary straight to PrintAt, which is valid because the temporary lives until the end
// of that full expression.
std::string Ip(std::uint32_t a)
{
    char text[24];
    std::snprintf(text, sizeof text, "%3.3d.%3.3d.%3.3d.%3.3d", static_cast<int>(a >> 24), static_cast<int>((a >> 16) & 0xFF),
                  static_cast<int>((a >> 8) & 0xFF), static_cast<int>(a & 0xFF));
    return text;
}
std::string Port(std::uint16_t p)
{
    char text[8];
    std::snprintf(text, sizeof text, "%5.5d", static_cast<int>(p));
    return text;
}
// Two is a minimum width: 5 gives "05", but 100 gives "100" and fills the one-column gap before
// the next field in an input row.
std::string Two(unsigned v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%2.2d", static_cast<int>(v));
    return text;
}

// The monitoring value read as a signed 64-bit decimal number; an absent,
// unreadable or overflowing value counts as 0.
long long ReadCounter(const std::string& text)
{
    if (text.empty())
        return 0;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number count as 0.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Three refusals in one test: a number out of range, no digits at all, and text after the
    // digits. "12x" therefore counts as 0, not as 12.
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return 0;
    return value;
}
} // namespace

const char* CUCodeDebugScreenCodVModule::getFiltersText(std::uint8_t v) { return v < 16 ? Filters[v] : Blank13; }
const char* CUCodeDebugScreenCodVModule::getOutputInterfacesText(std::uint8_t v) { return v < 4 ? Interfaces[v] : "         "; }
const char* CUCodeDebugScreenCodVModule::getInfosTypeSelectionText(std::uint8_t v) { return v < 4 ? InfosTypes[v] : "         "; }
const char* CUCodeDebugScreenCodVModule::getFECTypesText(std::uint8_t v) { return v < 8 ? FecTypes[v] : "      "; }
const char* CUCodeDebugScreenCodVModule::getPacketTimeText(std::uint8_t v) { return v < 2 ? PacketTimes[v] : "                "; }
const char* CUCodeDebugScreenCodVModule::getTimestampSourceText(std::uint8_t v) { return v < 2 ? TimestampSources[v] : "       "; }
const char* CUCodeDebugScreenCodVModule::getPTPModeText(std::uint8_t v) { return v < 3 ? PtpModes[v] : "            "; }
const char* CUCodeDebugScreenCodVModule::getPTPProfileText(std::uint8_t v)
{
    return v < 5 ? PtpProfiles[v] : "                         ";
}

// ------------------------------------------------ category 6: settings

void CUCodeDebugScreenCodVModule::LabelsSettings()
{
    const unsigned s = m_SettingsSection;
    // The dashes hold the places that DrawSettings fills: the module number at column 16 and the
    // page pair at column 44. Changing the wording before them shifts those columns.
    PrintAt(3, 1, "VCodec module #-- - IP streaming settings (--/--) - %s", SettingsNames[s]);
    PrintAt(5, 1, "%s", SettingsHeaders[s]);
    SetColor(15, 0);
    PrintAt(25, 1, "c/C: Category - PG UP/DOWN: Page");
}

// Draws one path of an input stream on one row; callers use two rows per stream, the primary path
// first. The path argument is the byte offset of a 13-byte record within the answer: source IP at
// 0, source port at 4, destination IP at 6, destination port at 10 and interface at 12. Fields
// that do not apply get underscores of the same width.
void CUCodeDebugScreenCodVModule::DrawInputRow(unsigned row, const CDebugBlockReader& in, unsigned path, bool audio,
                                               unsigned number, bool primary, bool enabled, bool showFilter,
                                               bool secondaryPresent, std::uint8_t state, std::uint8_t filter,
                                               std::uint8_t igmp, std::uint8_t mi, std::uint8_t mc)
{
    SetColor(7, 0);
    // The path: source IP, source port, destination IP, destination port, interface.
    const bool shown = enabled && (primary || secondaryPresent);
    // A secondary row leaves columns 1 to 6 untouched, since number and state belong to the stream
    // and stand on the row above. Both formats put the state at column 4.
    if (primary)
        PrintAt(row, 1, audio ? "%2.2d %2.2d" : "%1.1d  %2.2d", number, state);
    PrintAt(row, 7, "%s", showFilter ? getFiltersText(filter) : "_____________");
    // An address or port appears only if the filter uses it. With filter 5 (sip,sp) the source IP
    // and source port are printed, while the destination IP and port keep their placeholders even
    // though the record has bytes for them.
    PrintAt(row, 21, "%s", shown && (filter & 1) ? Ip(in.U32(path)).c_str() : IpPlaceholder);
    PrintAt(row, 37, "%s", shown && (filter & 4) ? Port(in.U16(path + 4)).c_str() : PortPlaceholder);
    PrintAt(row, 43, "%s", shown && (filter & 2) ? Ip(in.U32(path + 6)).c_str() : IpPlaceholder);
    PrintAt(row, 59, "%s", shown && (filter & 8) ? Port(in.U16(path + 10)).c_str() : PortPlaceholder);
    // Audio rows carry mi and mc at columns 65 and 68, which moves interface and igmp six columns
    // to the right.
    const unsigned ifColumn = audio ? 71 : 65;
    if (audio) {
        PrintAt(row, 65, "%s", shown ? Two(mi).c_str() : "__");
        PrintAt(row, 68, "%s", shown ? Two(mc).c_str() : "__");
    }
    PrintAt(row, ifColumn, "%s", shown ? Two(in.U8(path + 12)).c_str() : "__");
    PrintAt(row, ifColumn + 3, "%s", shown ? (igmp ? "y" : "n") : "_");
}

void CUCodeDebugScreenCodVModule::DrawSettings()
{
    const unsigned s = m_SettingsSection, sub = m_SettingsSub[s];
    SetColor(7, 0);
    PrintAt(3, 16, "%2.2d", static_cast<int>(m_Module));
    PrintAt(3, 44, "%2.2d/%2.2d", s + 1, 7);
    // Section 0 reads answer 6, sections 1 and 2 answer 7, sections 3 and 4 answer 8, and the last
    // two answer 9. Inputs and outputs of one kind thus share an answer, with the output table
    // directly after the input table.
    const unsigned kind = s == 0 ? 6 : s <= 2 ? 7 : s <= 4 ? 8 : 9;
    const CDebugBlockReader in = m_Answers[kind].Reader();
    auto yes = [](std::uint8_t v) { return v ? "yes" : "no "; };
    char line[128];
    switch (s) {
    case 0:
        for (unsigned k = 0; k < 2; ++k) {
            // Records of 26 bytes start at offset 12, so the second interface is at 38. The first
            // 18 bytes are shown: the DHCP and NAT flags, then four IPs of four bytes.
            const unsigned o = 12 + 26 * k;
            PrintAt(6 + k, 1, "%d  %s  %s  %s  %s  %s  %s", k, yes(in.U8(o)), yes(in.U8(o + 1)), Ip(in.U32(o + 2)).c_str(),
                    Ip(in.U32(o + 6)).c_str(), Ip(in.U32(o + 10)).c_str(), Ip(in.U32(o + 14)).c_str());
        }
        break;
    case 1:
        for (unsigned l = 0; l < 4; ++l) {
            // A video input takes 33 bytes: 7 of its own and two 13-byte paths, hence the paths at
            // o + 7 and o + 20. Four inputs from offset 15 end at 147, where the video outputs
            // begin.
            const unsigned o = 15 + 33 * l;
            const bool enabled = in.U8(o + 1) != 0, present = in.U8(o + 4) != 0;
            const std::uint8_t state = in.U8(o), filter = in.U8(o + 2), igmp = in.U8(o + 3);
            DrawInputRow(6 + 2 * l, in, o + 7, false, l, true, enabled, enabled, present, state, filter, igmp, 0, 0);
            DrawInputRow(7 + 2 * l, in, o + 20, false, l, false, enabled, enabled, present, state, filter, igmp, 0, 0);
        }
        break;
    case 2:
    case 4:
    case 6: {
        const bool video = s == 2, audio = s == 4;
        // The sub-view picks the slice of outputs: audio view 1 starts at output 8, metadata view
        // 1 at output 4. Video fits on one page and ignores the sub-view.
        const unsigned first = video ? 0 : audio ? 8 * sub : 4 * sub;
        const unsigned count = video ? 6 : audio ? 8 : 4;
        const unsigned outputs = video ? 6 : audio ? 16 : 6;
        // Each base is the end of the input table in the same answer: 15 + 4 * 33 = 147 for video,
        // 16 + 16 * 35 = 576 for audio and 14 + 4 * 61 = 258 for metadata. A change in an input
        // record's size or count moves the base too.
        const unsigned base = video ? 147 : audio ? 576 : 258;
        // The sizes add up from the fields read below. Video: 3 bytes, two 8-byte paths and two
        // 32-bit values make 27. Audio: 4 bytes, two paths and one 32-bit value make 24. Metadata:
        // one mask byte and two 22-byte streams make 45.
        const unsigned size = video ? 27 : audio ? 24 : 45;
        for (unsigned n = 0; n < count; ++n) {
            const unsigned output = first + n;
            const unsigned o = base + size * output;
            if (video || audio) {
                const unsigned row = 6 + 2 * n;
                const bool enabled = in.U8(o) != 0;
                const std::uint8_t interfaces = in.U8(o + 1);
                PrintAt(row, 1, video ? "%d   %s" : "%2.2d  %s", output, yes(in.U8(o)));
                // Writes eight blanks over columns 1 to 8, because the second path's row has no
                // number or enable text and may still show those of another section.
                PrintAt(row + 1, 1, "%8s", "");
                for (unsigned path = 0; path < 2; ++path) {
                    // One byte holds both paths' interface masks: bits 0 and 1 for the first, bits
                    // 4 and 5 for the second. For 0x21 the first path gives sfp1 and the second
                    // sfp2.
                    const std::uint8_t iface = path == 0 ? (interfaces & 3) : ((interfaces >> 4) & 3);
                    // The first path is printed for an enabled output even when its mask is 0,
                    // which reads "none". The second path counts as absent when its mask is 0 and
                    // gets the placeholder line.
                    const bool shown = enabled && (path == 0 || iface != 0);
                    if (video) {
                        // A path is 8 bytes: destination IP at 0, destination port at 4, source
                        // port at 6. The page shows the source port first, so p + 6 is printed
                        // ahead of the IP and p + 4 after it.
                        const unsigned p = o + 3 + 8 * path;
                        if (shown)
                            std::snprintf(line, sizeof line, "%s %s %5.5d    %3.3d.%3.3d.%3.3d.%3.3d %5.5d 0x%8.8x 0x%8.8x",
                                          getOutputInterfacesText(iface), getFECTypesText(in.U8(o + 2)),
                                          in.U16(p + 6), in.U8(p), in.U8(p + 1), in.U8(p + 2), in.U8(p + 3),
                                          in.U16(p + 4), in.U32(o + 19), in.U32(o + 23));
                        else
                            std::snprintf(line, sizeof line, "_________ ______ _____    %s _____ 0x________ 0x________",
                                          IpPlaceholder);
                    } else {
                        // The paths start one byte later than for video: audio has two single
                        // bytes, midx and mcnt, at o + 2 and o + 3 where video has only the FEC
                        // type.
                        const unsigned p = o + 4 + 8 * path;
                        if (shown)
                            std::snprintf(line, sizeof line, "%s %5.5d    %3.3d.%3.3d.%3.3d.%3.3d %5.5d %2.2d   %2.2d   0x%8.8x",
                                          getOutputInterfacesText(iface), in.U16(p + 6), in.U8(p), in.U8(p + 1),
                                          in.U8(p + 2), in.U8(p + 3), in.U16(p + 4), in.U8(o + 2), in.U8(o + 3),
                                          in.U32(o + 20));
                        else
                            std::snprintf(line, sizeof line, "_________ _____    %s _____ __   __   0x________",
                                          IpPlaceholder);
                    }
                    PrintAt(row + path, 9, "%s", line);
                }
            } else {
                // Metadata outputs: four rows each, two streams of two paths.
                for (unsigned stream = 0; stream < 2; ++stream) {
                    // An output takes four rows, two per stream, so four outputs fill rows 6 to 21
                    // and leave row 23 for the payload line.
                    const unsigned row = 6 + 4 * n + 2 * stream;
                    // There are six metadata outputs but two views of four, so the second view has
                    // room for outputs 6 and 7. Those rows get dashes, which also covers what the
                    // first view drew there; reading on would take bytes from beyond the table,
                    // which ends at 258 + 6 * 45 = 528.
                    if (output >= outputs) {
                        PrintAt(row, 1, "%8s", "");
                        PrintAt(row + 1, 1, "%8s", "");
                        for (unsigned path = 0; path < 2; ++path)
                            PrintAt(row + path, 9, "--------- --------- ----- ---------------- ----- ----------");
                        continue;
                    }
                    // The output's first byte is the enable mask, so streams start at o + 1. Each
                    // has 22 bytes: type, interfaces, two 8-byte paths and a 32-bit ssrc.
                    const unsigned so = o + 1 + 22 * stream;
                    // Bit 0 enables stream 0 and bit 1 stream 1; a mask of 2 prints "no" for the
                    // first stream and "yes" for the second.
                    const bool enabled = (in.U8(o) >> stream) & 1;
                    const std::uint8_t interfaces = in.U8(so + 1);
                    PrintAt(row, 1, "%d   %s", output, yes(enabled));
                    PrintAt(row + 1, 1, "%8s", "");
                    for (unsigned path = 0; path < 2; ++path) {
                        const std::uint8_t iface = path == 0 ? (interfaces & 3) : ((interfaces >> 4) & 3);
                        const bool shown = enabled && (path == 0 || iface != 0);
                        const unsigned p = so + 2 + 8 * path;
                        if (shown)
                            std::snprintf(line, sizeof line, "%s %s %5.5d    %3.3d.%3.3d.%3.3d.%3.3d %5.5d 0x%8.8x",
                                          getOutputInterfacesText(iface), getInfosTypeSelectionText(in.U8(so)),
                                          in.U16(p + 6), in.U8(p), in.U8(p + 1), in.U8(p + 2), in.U8(p + 3),
                                          in.U16(p + 4), in.U32(so + 18));
                        else
                            std::snprintf(line, sizeof line, "_________ _________ _____    %s _____ 0x________",
                                          IpPlaceholder);
                        PrintAt(row + path, 9, "%s", line);
                    }
                }
            }
        }
        // These values are shared by the whole section and come from the bytes just before the
        // input table: 13 and 14 for video, 13 to 15 for audio, 13 for metadata. Six video outputs
        // end at row 17, so their line can stand at 19, while the other two need row 23.
        if (video)
            PrintAt(19, 1, "Timestamps source: %s - RTP payload: %2.2d", getTimestampSourceText(in.U8(13)), in.U8(14));
        else if (audio)
            PrintAt(23, 1, "Packet time: %s - RTP payload: %2.2d - Timestamps source: %s", getPacketTimeText(in.U8(13)),
                    in.U8(14), getTimestampSourceText(in.U8(15)));
        else
            PrintAt(23, 1, "RTP payload: %2.2d", in.U8(13));
        break;
    }
    case 3:
        for (unsigned n = 0; n < 8; ++n) {
            const unsigned input = 8 * sub + n;
            // An audio input takes 35 bytes, two more than video, for mi and mc at o + 7 and o +
            // 8; the paths therefore start at o + 9 and o + 22. View 1 begins with input 8, at
            // offset 296.
            const unsigned o = 16 + 35 * input;
            const bool enabled = in.U8(o + 1) != 0, present = in.U8(o + 4) != 0;
            const std::uint8_t state = in.U8(o), filter = in.U8(o + 2), igmp = in.U8(o + 3);
            const std::uint8_t mi = in.U8(o + 7), mc = in.U8(o + 8);
            DrawInputRow(6 + 2 * n, in, o + 9, true, input, true, enabled, enabled, present, state, filter, igmp, mi, mc);
            // Without a second path the filter column is underscored as well, matching the address
            // fields, which DrawInputRow hides by the same condition.
            DrawInputRow(7 + 2 * n, in, o + 22, true, input, false, enabled, enabled && present, present, state, filter,
                         igmp, mi, mc);
        }
        break;
    // Section 5, the metadata inputs. An input has 61 bytes: 5 of its own and two 28-byte streams,
    // each with a presence byte, a filter and two 13-byte paths. State and igmp belong to the
    // input, so both of its streams show the same ones.
    default:
        for (unsigned l = 0; l < 4; ++l) {
            const unsigned o = 14 + 61 * l;
            const std::uint8_t state = in.U8(o), mask = in.U8(o + 1), igmp = in.U8(o + 2);
            for (unsigned stream = 0; stream < 2; ++stream) {
                const unsigned so = o + 5 + 28 * stream;
                const bool enabled = (mask >> stream) & 1;
                const bool present = in.U8(so) != 0;
                const std::uint8_t filter = in.U8(so + 1);
                const unsigned row = 6 + 4 * l + 2 * stream;
                DrawInputRow(row, in, so + 2, false, l, true, enabled, enabled, present, state, filter, igmp, 0, 0);
                DrawInputRow(row + 1, in, so + 15, false, l, false, enabled, enabled && present, present, state, filter,
                             igmp, 0, 0);
            }
        }
        break;
    }
    SetColor(7, 0);
}

// ------------------------------------------------ category 7: status

void CUCodeDebugScreenCodVModule::LabelsStatus()
{
    PrintAt(3, 1, "VCodec module #-- IP streaming status (--/--) - %s", StatusNames[m_StatusView]);
    switch (m_StatusView) {
    case 0: {
        static const char* const Labels[12] = {"SFP        0              1", "MacAddress", "CRCErrors", "OverFlow",
                                               "Generic",   "PacketOK",   "PauseFrame", "HpsRxOvfl",
                                               "RxBytesSec", "RxMbps",    "TxBytesSec", "TxMbps"};
        for (unsigned i = 0; i < 12; ++i)
            PrintAt(5 + i, 1, "%s", Labels[i]);
        break;
    }
    case 1: PrintAt(5, 1, "In Sts  Mean delay InPM InDtUs"); break;
    case 2: PrintAt(5, 1, "In Sts  Mean delay InPM InDtS"); break;
    default: PrintAt(5, 1, "In Sts  InPM0 InDtS0 InPM1 InDtS1"); break;
    }
    SetColor(15, 0);
    PrintAt(25, 1, "c/C: Category - PG UP/DOWN: Page");
    if (m_StatusView == 0)
        PrintAt(25, 33, "- r/R: Reset counters");
}

void CUCodeDebugScreenCodVModule::DrawStatus()
{
    SetColor(7, 0);
    PrintAt(3, 16, "%2.2d", static_cast<int>(m_Module));
    PrintAt(3, 40, "%2.2d/%2.2d", m_StatusView + 1, 4);
    // Each status view has an answer of its own, 10 to 13. This relies on m_StatusView staying
    // below 4, which KeyIp ensures by wrapping.
    const CDebugBlockReader in = m_Answers[10 + m_StatusView].Reader();
    switch (m_StatusView) {
    case 0:
        for (unsigned k = 0; k < 2; ++k) {
            // One 40-byte record per SFP, drawn as a column at 12 or 27. The MAC address is stored
            // last, at o + 32, but printed above the counters to match the labels.
            const unsigned o = 12 + 40 * k, column = 12 + 15 * k;
            PrintAt(5, column, "%1.1x", k);
            PrintAt(6, column, "0x%12.12llx", static_cast<unsigned long long>(in.U64(o + 32)));
            for (unsigned i = 0; i < 6; ++i)
                PrintAt(7 + i, column, "0x%8.8x", in.U32(o + 4 * i));
            PrintAt(13, column, "%12.12u", in.U32(o + 24));
            // Widened to 64 bits before the multiplication: 1,250,000,000 bytes per second times 8
            // is 10,000,000,000, too much for 32 bits. The division drops the fraction, giving
            // 10000 here.
            PrintAt(14, column, "%6.6lld", static_cast<long long>(in.U32(o + 24)) * 8 / 1000000);
            PrintAt(15, column, "%12.12u", in.U32(o + 28));
            PrintAt(16, column, "%6.6lld", static_cast<long long>(in.U32(o + 28)) * 8 / 1000000);
        }
        break;
    case 1:
    case 2:
        // Video has 4 inputs and audio 16, with the same 10-byte record: status, 32-bit mean
        // delay, mask byte and signed 32-bit delta. The delta prints with its sign and at least
        // five digits, so 42 reads +00042.
        for (unsigned r = 0; r < (m_StatusView == 1 ? 4u : 16u); ++r) {
            const unsigned o = 12 + 10 * r;
            PrintAt(6 + r, 1, m_StatusView == 1 ? "%d  0x%2.2x 0x%8.8x 0x%2.2x %+5.5ld" : "%2.2d 0x%2.2x 0x%8.8x 0x%2.2x %+5.5ld",
                    r, in.U8(o), in.U32(o + 1), in.U8(o + 5), static_cast<long>(in.S32(o + 6)));
        }
        break;
    default:
        for (unsigned r = 0; r < 4; ++r) {
            // Metadata has no mean delay but a mask and a delta for each of its two streams, which
            // makes 1 + 2 * 5 = 11 bytes.
            const unsigned o = 12 + 11 * r;
            PrintAt(6 + r, 1, "%2.2d 0x%2.2x 0x%2.2x  %+5.5ld 0x%2.2x  %+5.5ld", r, in.U8(o), in.U8(o + 1),
                    static_cast<long>(in.S32(o + 2)), in.U8(o + 6), static_cast<long>(in.S32(o + 7)));
        }
        break;
    }
}

// ------------------------------------------------ category 8: PTP

void CUCodeDebugScreenCodVModule::LabelsPtp()
{
    PrintAt(3, 1, "VCodec module #-- PTP infos");
    PrintAt(5, 1, "PTP engine: --------");
    PrintAt(6, 1, "PTP locked: ---");
    PrintAt(8, 1, "IF Mode         Profile                   domain flags");
    PrintAt(9, 1, "0  ------------ ------------------------- 0x--   0x--");
    PrintAt(10, 1, "1  ------------ ------------------------- 0x--   0x--");
    PrintAt(12, 1, "DPRAM dialog:  -------");
    PrintAt(13, 1, "Master module: ---");
    PrintAt(15, 1, "Infos read from DPRAM                     Monitoring");
    PrintAt(16, 1, "ClockValue:     0x----------------        PTP mean delta: ");
    PrintAt(17, 1, "GMClockID:      0x----------------        RTP video ts:   ");
    PrintAt(18, 1, "Status:         0x--                      RTP audio ts:   ");
    PrintAt(19, 1, "InfosUpdateCnt: 0x--");
    PrintAt(21, 1, "Infos written to DPRAM");
    PrintAt(22, 1, "ClockValue:     0x----------------");
    PrintAt(23, 1, "InfosUpdateCnt: 0x--");
    SetColor(15, 0);
    PrintAt(25, 1, "c/C: Category - PG UP/DOWN: Page");
}

void CUCodeDebugScreenCodVModule::DrawPtp()
{
    SetColor(7, 0);
    PrintAt(3, 16, "%2.2d", static_cast<int>(m_Module));
    const CDebugBlockReader in = m_Answers[14].Reader();
    PrintAt(5, 13, "%s", in.U8(12) ? "enabled " : "disabled");
    PrintAt(6, 13, "%s", in.U8(62) ? "yes" : "no ");
    for (unsigned k = 0; k < 2; ++k) {
        // Two 4-byte interface records from offset 13: mode, profile, domain and flags. They end
        // at 21, where the dialog flag follows.
        const unsigned o = 13 + 4 * k;
        PrintAt(9 + k, 1, "%d  %s %s 0x%2.2x   0x%2.2x", k, getPTPModeText(in.U8(o)), getPTPProfileText(in.U8(o + 1)),
                in.U8(o + 2), in.U8(o + 3));
    }
    PrintAt(12, 16, "%s", in.U8(21) ? "enabled " : "disabled");
    const bool master = in.U8(22) != 0;
    PrintAt(13, 16, "%s", master ? "yes" : "no ");
    // The values read from DPRAM are shown only for the master module. The other branch writes the
    // dashes back, since otherwise the numbers would stay on screen after the module stops being
    // master.
    if (master) {
        PrintAt(16, 17, "0x%16.16llx", static_cast<unsigned long long>(in.U64(23)));
        PrintAt(17, 17, "0x%16.16llx", static_cast<unsigned long long>(in.U64(31)));
        PrintAt(18, 17, "0x%2.2x", in.U8(39));
        PrintAt(19, 17, "0x%2.2x", in.U8(52));
    } else {
        PrintAt(16, 17, "0x----------------");
        PrintAt(17, 17, "0x----------------");
        PrintAt(18, 17, "0x--");
        PrintAt(19, 17, "0x--");
    }
    PrintAt(22, 17, "0x%16.16llx", static_cast<unsigned long long>(in.U64(53)));
    PrintAt(23, 17, "0x%x", in.U8(61));
    PrintAt(16, 59, "%12.12lu", static_cast<unsigned long>(in.U32(40)));
    PrintAt(17, 59, "%12.12lu", static_cast<unsigned long>(in.U32(44)));
    PrintAt(18, 59, "%12.12lu", static_cast<unsigned long>(in.U32(48)));
}

// ------------------------------------------------ category 9: monitoring

void CUCodeDebugScreenCodVModule::LabelsMonitoring()
{
    PrintAt(3, 1, "VCodec module #-- Monitoring status (--/--) - %s", MonitoringNames[m_MonitoringSection]);
    SetColor(15, 0);
    PrintAt(25, 1, "c/C: Category - PG UP/DOWN: Page");
    if (m_MonitoringSection == 1)
        PrintAt(25, 34, "- b/B: Burst of 1 Gbps - o/O: Overflow at 10 Gbps");
}

void CUCodeDebugScreenCodVModule::DrawMonitoring()
{
    SetColor(7, 0);
    PrintAt(3, 16, "%2.2d", static_cast<int>(m_Module));
    PrintAt(3, 38, "%2.2d/%2.2d", m_MonitoringSection + 1, 7);
    // The shared pointer is held until the function returns, which keeps the editor alive while
    // the data reference taken from it is in use. If fetching it throws or gives null, the page
    // keeps its title and shows no values.
    std::shared_ptr<Qrv::Monitoring::MonitoringEditor> editor;
    try {
        editor = ServerMonitoring::GetMonitoringEditor();
    } catch (const std::exception&) {
        editor = nullptr;
    }
    if (editor == nullptr)
        return;
    const std::string n = std::to_string(m_Module);
    // The publication of the codec status sets and commits from the
    // background task: every read here holds the editor's mutex.
    std::lock_guard<std::mutex> lock(ServerMonitoring::EditorMutex());
    const Qrv::Monitoring::Data& data = editor->GetData();
    // The format must take exactly two strings, the key and then its value. The padded widths,
    // such as %-12s, blank out the rest of a longer earlier value on the same row.
    auto line = [&](unsigned row, const char* format, const std::string& key) {
        PrintAt(row, 1, format, key.c_str(), data.Get(key).c_str());
    };
    const unsigned sub = m_MonitoringSub[m_MonitoringSection];
    switch (m_MonitoringSection) {
    case 0:
        for (unsigned i = 0; i < 4; ++i) {
            const std::string prefix = "SDI/Module/" + n + "/input/" + std::to_string(i);
            line(5 + 2 * i, "%s:%-12s", prefix + "/crc_errors");
            line(6 + 2 * i, "%s:%-12s", prefix + "/pvid_errors");
        }
        break;
    case 1: {
        static const char* const Keys[8] = {"/crc_errors",           "/packet_ok_counter",    "/overflow_errors",
                                            "/pause_frame_counter",  "/hps_rx_overflow_errors", "/rx_bytes_per_sec",
                                            "/tx_bytes_per_sec",     "/mac_address"};
        // Eight keys for each of the two ports, C on rows 5 to 12 and D on rows 13 to 20. Index 7,
        // the MAC address, gets a wider field than the counters.
        for (unsigned p = 0; p < 2; ++p)
            for (unsigned i = 0; i < 8; ++i)
                line(5 + 8 * p + i, i == 7 ? "%s:%-14s" : "%s:%-12s",
                     "IP/Module/" + n + (p == 0 ? "/C" : "/D") + Keys[i]);
        break;
    }
    case 2: {
        static const char* const Keys[4] = {"/dhcp_lease_change", "/dhcp_ip_address", "/dhcp_subnet_mask",
                                            "/dhcp_default_gateway"};
        for (unsigned p = 0; p < 2; ++p)
            for (unsigned i = 0; i < 4; ++i)
                line(5 + 4 * p + i, "%s:%-12s", "IP/Module/" + n + (p == 0 ? "/C" : "/D") + Keys[i]);
        break;
    }
    case 3:
    case 4:
    case 5: {
        static const char* const Video[6] = {"/video/management_logic_run_count", "/video/management_logic_status",
                                             "/video/receiver_state", "/video/receiver_mean_delay",
                                             "/video/receiver_input_streams_valid_mask",
                                             "/video/receiver_input_streams_delta_us"};
        static const char* const Audio[6] = {"/audio/management_logic_run_count", "/audio/management_logic_status",
                                             "/audio/receiver_state", "/audio/receiver_mean_delay",
                                             "/audio/receiver_input_streams_valid_mask",
                                             "/audio/receiver_input_streams_delta_samples"};
        static const char* const Ancillary[7] = {"/ancillary/management_logic_run_count",
                                                 "/ancillary/management_logic_status", "/ancillary/receiver_state",
                                                 "/ancillary/receiver_input_streams_0_valid_mask",
                                                 "/ancillary/receiver_input_streams_0_delta_us",
                                                 "/ancillary/receiver_input_streams_1_valid_mask",
                                                 "/ancillary/receiver_input_streams_1_delta_us"};
        const char* const* keys = m_MonitoringSection == 3 ? Video : m_MonitoringSection == 4 ? Audio : Ancillary;
        // Must match the length of the chosen key array, because the loop indexes it through a
        // bare pointer. It also sets where the second input starts: row 11 with six keys, row 12
        // with seven.
        const unsigned count = m_MonitoringSection == 5 ? 7 : 6;
        for (unsigned half = 0; half < 2; ++half) {
            // A view holds two consecutive inputs, so view 2 shows inputs 4 and 5.
            const std::string prefix = "IP/Module/" + n + "/input/" + std::to_string(2 * sub + half);
            for (unsigned i = 0; i < count; ++i)
                line(5 + count * half + i, "%s:%-20s", prefix + keys[i]);
        }
        break;
    }
    default: {
        const std::string prefix = "IP/Module/" + n;
        line(5, "%s:%s", prefix + "/PTP/gm_clock_id");
        line(6, "%s:%-12s", prefix + "/PTP/clock_value");
        line(7, "%s:%-20s", prefix + "/PTP/status");
        line(8, "%s:%-1s", prefix + "/PTP/locked");
        break;
    }
    }
}

// Changes the monitoring data itself, not just the display: it overwrites the receive rate of port
// C of the current module. A burst adds to the value found there, while an overflow replaces it
// with a fixed one.
void CUCodeDebugScreenCodVModule::MonitoringKey(bool burst)
{
    std::shared_ptr<Qrv::Monitoring::MonitoringEditor> editor;
    try {
        editor = ServerMonitoring::GetMonitoringEditor();
    } catch (const std::exception&) {
        return;
    }
    if (editor == nullptr)
        return;
    const std::string key = "IP/Module/" + std::to_string(m_Module) + "/C/rx_bytes_per_sec";
    // Held from the read to the write, so that another holder of this mutex cannot change the rate
    // in between and have its update lost.
    std::lock_guard<std::mutex> lock(ServerMonitoring::EditorMutex());
    Qrv::Monitoring::Data& data = editor->GetData();
    // 1476395008 bytes per second is eleven times the burst step, or about 11.8 Gbit/s, which lies
    // above the 10 Gbps named in the key help.
    long long value = 1476395008LL;
    if (burst) {
        constexpr long long Burst = 134217728LL;
        const long long current = ReadCounter(data.Get(key));
        // The limit is tested by subtraction before adding, because overflow of a signed sum is
        // undefined. Near the top the value stays at the maximum; a missing counter reads as 0 and
        // becomes 134217728.
        value = current > std::numeric_limits<long long>::max() - Burst ? std::numeric_limits<long long>::max()
                                                                         : current + Burst;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    data.Set(key, text);
}

// ------------------------------------------------ keys of 6 to 9

std::uint32_t CUCodeDebugScreenCodVModule::KeyIp(unsigned key)
{
    // Handled before the category switch so that the module keys work in all four IP categories.
    // The result is the request, 1 for 'M' and 2 for 'm'; the other keys return 0.
    if (key == 'M' || key == 'm') {
        m_Redraw = true;
        return key == 'M' ? 1 : 2;
    }
    switch (m_Category) {
    case 6:
    case 9: {
        const bool settings = m_Category == 6;
        // The reference and the two pointers let one piece of paging code serve both categories
        // while each keeps its own position. Both tables have seven sections, which the modulo and
        // the wrap to 6 depend on.
        unsigned& section = settings ? m_SettingsSection : m_MonitoringSection;
        unsigned* subs = settings ? m_SettingsSub : m_MonitoringSub;
        const unsigned* counts = settings ? SettingsSubs : MonitoringSubs;
        if (key == KeyPgDn) {
            // Page down goes through the sub-views before leaving the section: in the settings,
            // section 3 view 0 leads to section 3 view 1, then to section 4 view 0. Keeping the
            // view below its count matters to DrawSettings, which turns it into byte offsets
            // without a check of its own.
            if (subs[section] + 1 < counts[section]) {
                ++subs[section];
            } else {
                section = (section + 1) % 7;
                subs[section] = 0;
            }
            m_Redraw = true;
        } else if (key == KeyPgUp) {
            if (subs[section] > 0) {
                --subs[section];
            } else if (section == 0) {
                // Going back from the first section wraps to the last one at its last view: view 1
                // in the settings, view 0 in the monitoring.
                section = 6;
                subs[6] = counts[6] - 1;
            } else {
                const unsigned previous = section - 1;
                // Back into 4 (settings, from 5) and 5 (monitoring, from 6)
                // at their last view; otherwise at the view last used there.
                if ((settings && section == 5) || (!settings && section == 6))
                    subs[previous] = counts[previous] - 1;
                section = previous;
            }
            m_Redraw = true;
        } else if (!settings && m_MonitoringSection == 1 && (key == 'b' || key == 'B' || key == 'o' || key == 'O')) {
            MonitoringKey(key == 'b' || key == 'B');
        }
        return 0;
    }
    case 7:
        if (key == KeyPgDn) {
            m_StatusView = (m_StatusView + 1) % 4;
            m_Redraw = true;
        } else if (key == KeyPgUp) {
            // Zero is tested first because the view is unsigned and decrementing it would wrap to
            // a huge index.
            m_StatusView = m_StatusView == 0 ? 3 : m_StatusView - 1;
            m_Redraw = true;
        }
        // "r" and "R" reset nothing.
        return 0;
    default: return 0;
    }
}
