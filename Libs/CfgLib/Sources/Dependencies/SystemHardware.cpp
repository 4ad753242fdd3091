// The hardware description file: its JSON form and the process-wide
// description read from it.

#include "Dependencies/SystemHardware.h"

#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>

#include <json/json.h>

#include "Core/System/Os/RootedPath.h"
#include <ReplacedFile.h>

namespace Qrv::Tavrolix::Hardware {

namespace {

using SH = ServerHardware;

// What the reader takes for a member that is missing or cannot be read.
constexpr auto MissingAudioBoardFeatures = SH::EMBEDDED_POOLS12_AUDIOS_PER_POOL16;
// Differs from the NONE of a default-built description: a file that merely lacks this member reads
// as having a ZOLT_VP4 board.
constexpr auto MissingMultiviewerType = MultiviewerBoard::ZOLT_VP4;
// Equal to the default constructor's value, and small enough (0xAB) to pass the 8-bit mask in Read
// unchanged.
constexpr int MissingGbeBoardRevision = 171;

// The member when the object has it, else null. Never throws: a root that is
// not an object has no members.
const Json::Value* Member(const Json::Value& object, const char* name)
{
    // Needed because find throws on a value that is neither an object nor null, such as an array
    // or a string.
    if (!object.isObject())
        return nullptr;
    // Tells an absent member from one that is present but null, which the readers below treat
    // differently. The pointer leads into the document and lasts no longer than it.
    return object.find(name, name + std::char_traits<char>::length(name));
}

// Text of a member that jsoncpp can turn into text (strings, numbers,
// booleans, null); anything else counts as missing.
bool ReadText(const Json::Value& object, const char* name, std::string& text)
{
    // A null member counts as present and gives an empty text; the number 3 gives "3". On false
    // the caller's text is left as it was.
    const Json::Value* const v = Member(object, name);
    if (v == nullptr || v->isArray() || v->isObject())
        return false;
    text = v->asString();
    return true;
}

template <class E, class Table>
E ReadEnum(const Json::Value& object, const char* name, const Table& table)
{
    // The table's default is used here just for a missing or unreadable member. A text that is
    // present goes to FromString, which decides what an unknown one means.
    std::string text;
    return ReadText(object, name, text) ? table.FromString(text) : table.Default();
}

std::uint32_t ReadUnsigned(const Json::Value& object, const char* name, std::uint32_t missing)
{
    const Json::Value* const v = Member(object, name);
    // Conversion is by kind and range. A null reads as 0 and true as 1, but the text "12" and the
    // number -1 are not convertible and give the missing value.
    if (v == nullptr || !v->isConvertibleTo(Json::uintValue))
        return missing;
    return v->asUInt();
}

// An unsigned 32-bit member that older writers stored signed: a negative value
// within 32 bits is read as its unsigned image.
std::uint32_t ReadUnsignedImage(const Json::Value& object, const char* name, std::uint32_t missing)
{
    const Json::Value* const v = Member(object, name);
    if (v == nullptr)
        return missing;
    // The order matters: values from 0 to 4294967295 are settled here, so the signed branch below
    // sees only negative ones. There -1 becomes 4294967295, while -5000000000 does not fit 32 bits
    // and counts as missing.
    if (v->isConvertibleTo(Json::uintValue))
        return v->asUInt();
    if (v->isInt())
        return static_cast<std::uint32_t>(v->asInt());
    return missing;
}

int ReadInt(const Json::Value& object, const char* name, int missing)
{
    const Json::Value* const v = Member(object, name);
    // 3000000000 is beyond the signed range and so gives the missing value. An explicit null is
    // convertible and gives 0 instead, even where the missing value is something else.
    if (v == nullptr || !v->isConvertibleTo(Json::intValue))
        return missing;
    return v->asInt();
}

bool ReadBool(const Json::Value& object, const char* name, bool missing)
{
    const Json::Value* const v = Member(object, name);
    // Numbers are accepted too, with any nonzero one read as true. A null reads as false even if
    // the missing value is true; a text such as "true" gives the missing value.
    if (v == nullptr || !v->isConvertibleTo(Json::booleanValue))
        return missing;
    return v->asBool();
}

// Decimal reading of a revision text: leading white space and a sign, then
// digits up to the first other character; no digit gives 0. Held in 32 bits
// as an unsigned conversion holds it: a minus sign negates modulo 2^32, an
// overflow gives the largest value.
std::uint32_t ParseRevision(const std::string& text)
{
    std::size_t i = 0;
    // The range from tab to carriage return also covers line feed, vertical tab and form feed.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Cannot overflow 64 bits however long the text is, because value is at most 4294967295
        // before each step and is set back to that bound after an overflow.
        value = value * 10 + std::uint64_t(text[i] - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            overflow = true;
            value = std::numeric_limits<std::uint32_t>::max();
        }
    }
    // Tested before the sign is applied, so "-99999999999" gives 4294967295 just as "99999999999"
    // does. Without overflow, "-1" also ends up there, through the modulo negation below.
    if (overflow)
        return std::numeric_limits<std::uint32_t>::max();
    auto const result = static_cast<std::uint32_t>(value);
    return negative ? 0u - result : result;
}

std::uint32_t ReadRevision(const Json::Value& object, const char* name)
{
    // Goes through text so that a number and a string work alike: 7, "7" and "7b" all give 7. The
    // writer stores revisions as unsigned numbers, and even 4294967295 survives the trip.
    std::string text;
    return ReadText(object, name, text) ? ParseRevision(text) : 0u;
}

// The callers must name E, as it cannot be deduced from the nested braces they pass.
template <class E>
std::map<E, std::string> Texts(std::initializer_list<std::pair<const E, std::string>> entries)
{
    return std::map<E, std::string>(entries);
}

} // namespace

// Each table pairs an enum with its texts in the file and ends with the value for a missing
// member. The texts are the file format: changing one makes existing files carry an unknown text.
// Apart from the multiviewer type, the fallbacks equal what the default ServerHardware constructor
// sets.
ServerHardwareSerializer::ServerHardwareSerializer()
    : audioBoardFeatures_(Texts<SH::AudioBoardFeatures>({{SH::EMBEDDED_POOLS6_AUDIOS_PER_POOL4, "EmbeddedPools6AudiosPerPool4"},
                                                         {SH::EMBEDDED_POOLS6_AUDIOS_PER_POOL8, "EmbeddedPools6AudiosPerPool8"},
                                                         {SH::EMBEDDED_POOLS4_AUDIOS_PER_POOL16, "EmbeddedPools4AudiosPerPool16"},
                                                         {SH::EMBEDDED_POOLS6_AUDIOS_PER_POOL16, "EmbeddedPools6AudiosPerPool16"},
                                                         {SH::EMBEDDED_POOLS12_AUDIOS_PER_POOL16, "EmbeddedPools12AudiosPerPool16"},
                                                         {SH::EMBEDDED_POOLS6_AUDIOS_PER_POOL32, "EmbeddedPools6AudiosPerPool32"}}),
                          MissingAudioBoardFeatures),
      controllerBoard_(Texts<SH::ControllerBoard>(
                           {{SH::BRZX, "BRZX"}, {SH::KJ3, "KJ3"}, {SH::KJ3P, "KJ3P"}, {SH::KJ3P_S, "KJ3P-S"}, {SH::KJ4, "KJ4"}}),
                       SH::KJ3P),
      chassis_(Texts<SH::Chassis>({{SH::JQ_5U, "JQ-5U"},
                                   {SH::WZ_NANO, "WZNano"},
                                   {SH::WZ3_4U, "WZ3-4U"},
                                   {SH::WZ3_6U, "WZ3-6U"},
                                   {SH::JQ_6U, "JQ-6U"},
                                   {SH::JQ_NANO, "JQNano"},
                                   {SH::JQ_4U, "JQ-4U"},
                                   {SH::JQ3_6U, "JQ3-6U"},
                                   {SH::JQ3_4U, "JQ3-4U"},
                                   {SH::WZ_4K, "WZ-4K"},
                                   {SH::JQ_4K, "JQ-4K"},
                                   {SH::WZ_ZUB, "WZ-Zub"},
                                   {SH::JQ_ZUB, "JQ-Zub"},
                                   {SH::WZ_GO, "WZ-GO"}}),
               SH::WZ3_6U),
      psu_(Texts<SH::PSU>({{SH::NOT_REDUNDANT, "NotRedundant"}, {SH::REDUNDANT, "Redundant"}}), SH::REDUNDANT),
      multiviewerType_(Texts<MultiviewerBoard::MultiviewerType>({{MultiviewerBoard::NONE, "None"},
                                                                 {MultiviewerBoard::ZOLT_QUAD_SPLIT, "ZoltQuadSplit"},
                                                                 {MultiviewerBoard::ZOLT_VP4, "ZoltVp4"}}),
                       MissingMultiviewerType),
      gigabitInterface_(Texts<SH::GigabitInterface>(
                            {{SH::GBE_NONE, "None"}, {SH::GBE_KJ3, "KJ3"}, {SH::GBE_LANKOR, "Lankor"}, {SH::GBE_ZGN, "ZGN"}}),
                        SH::GBE_ZGN),
      videoBoardType_(Texts<VideoBoard::Type>(
                          {{VideoBoard::DORV_BOARD, "DORV"}, {VideoBoard::GV3_BOARD, "GV3"}, {VideoBoard::GV4_BOARD, "GV4"}}),
                      VideoBoard::GV3_BOARD),
      gv4InterfaceType_(Texts<GV4::InterfaceType>({{GV4::SDI_3G, "3G-SDI"}, {GV4::SDI_12G, "12G-SDI"}, {GV4::XIP, "XiP"}}),
                        GV4::XIP),
      moduleInterfaceType_(Texts<GV4::Module::InterfaceType>(
                               {{GV4::Module::SDI_3G, "3G-SDI"}, {GV4::Module::SDI_12G, "12G-SDI"}, {GV4::Module::XIP, "XiP"}}),
                           GV4::Module::XIP),
      pcBoard_(Texts<SH::PCBoard>({{SH::QP870, "QP870"}, {SH::QP873, "QP873"}, {SH::WM4, "WM4"}}), SH::QP873),
      zgnCapabilities_(Texts<SH::ZGNCapabilities>({{SH::ZGN_1GB, "1Gb"}, {SH::ZGN_10GB, "10Gb"}}), SH::ZGN_10GB),
      keyboard_(Texts<SH::Keyboard>({{SH::PS2, "PS2"}, {SH::USB, "USB"}}), SH::USB),
      storage_(Texts<SH::Storage>({{SH::STRV, "STRV"}, {SH::YQ4, "YQ4"}}), SH::STRV),
      ramSize_(Texts<SH::ZoltRAM>({{SH::RAM_1GB, "1Gb"}, {SH::RAM_2GB, "2Gb"}}), SH::RAM_1GB)
{
}

void ServerHardwareSerializer::Serialize(const ServerHardware& h, Json::Value& value) const
{
    // Sets members one by one, so others already in value stay. The revision text is not written,
    // since the constructor computes it again when the file is read.
    value["AudioBoardFeatures"] = audioBoardFeatures_.ToString(h.GetAudioBoardFeatures());
    value["ControllerBoard"] = controllerBoard_.ToString(h.GetControllerBoard());
    value["Chassis"] = chassis_.ToString(h.GetChassis());
    value["PSU"] = psu_.ToString(h.GetPSU());
    // The version's 32 bits are stored as an unsigned number (read back as such).
    value["MultiviewerVersion"] = Json::UInt(static_cast<std::uint32_t>(h.GetMultiviewerBoard().version));
    value["MultiviewerBoard"] = multiviewerType_.ToString(h.GetMultiviewerBoard().type);
    value["MultiviewerVP4Z"] = h.HasMultiviewerVP4Z();
    value["VP4ZIsCalibrated"] = h.HasVP4ZCalibrated();
    value["YondIPConnected"] = h.YondIPConnected();
    value["GigabitInterface"] = gigabitInterface_.ToString(h.GetGigabitInterface());
    value["GbeBoardRevision"] = Json::Int(h.GetGBEBoardRevision());
    value["ZGNCapabilities"] = zgnCapabilities_.ToString(h.GetZGNCapabilities());

    Json::Value board(Json::objectValue);
    const VideoBoard& video = h.GetVideoBoard();
    board["Type"] = videoBoardType_.ToString(video.GetType());
    // The type decides whether the cast below is valid. For other boards, "Type" is the only
    // member written.
    if (video.GetType() == VideoBoard::GV4_BOARD) {
        const auto& gv4 = static_cast<const GV4&>(video);
        board["InterfaceType"] = gv4InterfaceType_.ToString(gv4.GetInterfaceType());
        board["Revision"] = Json::UInt(gv4.Revision());
        Json::Value modules(Json::arrayValue);
        // Empty slots are written too, as {"Present": false}. The reader takes the array index as
        // the slot number, so skipping them would move later modules to lower slots.
        for (const GV4::Slot& slot : gv4) {
            Json::Value module(Json::objectValue);
            module["Present"] = slot.HasValue();
            if (slot.HasValue()) {
                module["InterfaceType"] = moduleInterfaceType_.ToString(slot.ThisRef().interfaceType);
                module["Calibrated"] = slot.ThisRef().calibrated;
            }
            modules.append(module);
        }
        board["Modules"] = modules;
        board["fpgaRevision"] = Json::UInt(gv4.FPGARevision());
    }
    value["VideoBoard"] = board;

    value["PCBoard"] = pcBoard_.ToString(h.GetPCBoard());
    value["Keyboard"] = keyboard_.ToString(h.GetKeyboard());
    value["CabledInternalLAN"] = h.CabledInternalLan();
    value["Storage"] = storage_.ToString(h.GetStorage());
    value["ZoltRAM"] = ramSize_.ToString(h.RAMSize());
    value["SerialNumber"] = Json::UInt(h.SerialNumber());
    value["UseSingleIpAddress"] = h.UseSingleIpAddress();
}

void ServerHardwareSerializer::Serialize(const ServerHardware& hardware, std::ostream& stream) const
{
    Json::Value root(Json::objectValue);
    Serialize(hardware, root);
    // Indents by three spaces per level; this is the form SetServerHardware saves.
    Json::StyledStreamWriter writer("   ");
    writer.write(stream, root);
}

std::string ServerHardwareSerializer::Serialize(const ServerHardware& hardware, bool styled) const
{
    Json::Value root(Json::objectValue);
    Serialize(hardware, root);
    // Styled gives indented text over several lines, otherwise the whole document comes on one
    // line. The content is the same and Deserialize reads both.
    if (styled)
        return Json::StyledWriter().write(root);
    return Json::FastWriter().write(root);
}

std::shared_ptr<VideoBoard> ServerHardwareSerializer::ReadVideoBoard(const Json::Value& root) const
{
    const Json::Value* const board = Member(root, "VideoBoard");
    // Without a usable object or a "Type" in it the board is a GV3, whatever other members are
    // there.
    if (board == nullptr || !board->isObject() || Member(*board, "Type") == nullptr)
        return std::make_shared<GV3>();
    switch (ReadEnum<VideoBoard::Type>(*board, "Type", videoBoardType_)) {
    case VideoBoard::DORV_BOARD:
        return std::make_shared<DORV>();
    case VideoBoard::GV4_BOARD:
        // Only a GV4 goes on past the switch, as the other types have nothing further to read.
        break;
    default:
        return std::make_shared<GV3>();
    }
    GV4::Slots slots;
    const Json::Value* const modules = Member(*board, "Modules");
    if (modules != nullptr && modules->isArray()) {
        // Bounded on both sides: entries beyond SlotCount are ignored, and a short array leaves
        // the remaining slots empty.
        for (Json::ArrayIndex i = 0; i < modules->size() && i < GV4::SlotCount; ++i) {
            const Json::Value& element = (*modules)[i];
            const Json::Value* const present = Member(element, "Present");
            // Strict on purpose of the default: only a JSON true fills the slot. A 1, a "true" or
            // an element that is not an object leaves it empty.
            if (present == nullptr || !present->isBool() || !present->asBool())
                continue;
            // The default runs the other way here: a module counts as calibrated unless the member
            // is a JSON false.
            const Json::Value* const calibrated = Member(element, "Calibrated");
            slots[i] = GV4::Module{ReadEnum<GV4::Module::InterfaceType>(element, "InterfaceType", moduleInterfaceType_),
                                   calibrated == nullptr || !calibrated->isBool() || calibrated->asBool()};
        }
    }
    // Both revisions accept a number or a text and become 0 when missing.
    return std::make_shared<GV4>(ReadEnum<GV4::InterfaceType>(*board, "InterfaceType", gv4InterfaceType_),
                                 ReadRevision(*board, "Revision"), std::move(slots),
                                 ReadRevision(*board, "fpgaRevision"));
}

ServerHardware ServerHardwareSerializer::Read(const Json::Value& v) const
{
    MultiviewerBoard multiviewer;
    // Undoes the writer's cast to unsigned, and also accepts files holding a negative number
    // directly.
    multiviewer.version = static_cast<std::int32_t>(ReadUnsignedImage(v, "MultiviewerVersion", 0));
    multiviewer.type = ReadEnum<MultiviewerBoard::MultiviewerType>(v, "MultiviewerBoard", multiviewerType_);
    // Only the low 8 bits of the gigabit board revision are kept.
    int const gbeRevision = ReadInt(v, "GbeBoardRevision", MissingGbeBoardRevision) & 0xFF;
    // The arguments go by position with several bools side by side, so a swap would compile
    // unnoticed. The masked gigabit revision turns 427 into 171 and -1 into 255. This constructor
    // also computes the edition from what was read.
    return ServerHardware(ReadEnum<SH::AudioBoardFeatures>(v, "AudioBoardFeatures", audioBoardFeatures_),
                          ReadEnum<SH::ControllerBoard>(v, "ControllerBoard", controllerBoard_),
                          ReadEnum<SH::Chassis>(v, "Chassis", chassis_), ReadEnum<SH::PSU>(v, "PSU", psu_),
                          multiviewer, ReadBool(v, "MultiviewerVP4Z", false), ReadBool(v, "VP4ZIsCalibrated", false),
                          ReadBool(v, "YondIPConnected", false),
                          ReadEnum<SH::GigabitInterface>(v, "GigabitInterface", gigabitInterface_), ReadVideoBoard(v),
                          ReadEnum<SH::PCBoard>(v, "PCBoard", pcBoard_), ReadEnum<SH::Keyboard>(v, "Keyboard", keyboard_),
                          gbeRevision, ReadBool(v, "CabledInternalLAN", true),
                          ReadEnum<SH::ZGNCapabilities>(v, "ZGNCapabilities", zgnCapabilities_),
                          ReadEnum<SH::Storage>(v, "Storage", storage_), ReadEnum<SH::ZoltRAM>(v, "ZoltRAM", ramSize_),
                          ReadUnsigned(v, "SerialNumber", 0), ReadBool(v, "UseSingleIpAddress", true));
}

ServerHardware ServerHardwareSerializer::Deserialize(const Json::Value& value) const
{
    // Null is let through and reads like an empty object: each member takes its missing value and
    // the edition is computed. An array, text or number gives the default description with
    // revision "0.00".
    if (!value.isObject() && !value.isNull())
        return ServerHardware();
    try {
        return Read(value);
    } catch (const Json::Exception&) {
        // Every member is type-checked before it is converted; should the
        // library refuse anyway, the document counts as unreadable.
        return ServerHardware();
    }
}

ServerHardware ServerHardwareSerializer::Deserialize(std::istream& stream) const
{
    std::ostringstream text;
    // Takes in the whole stream before parsing. An empty one yields an empty text, which fails to
    // parse and ends in the default description.
    text << stream.rdbuf();
    return Deserialize(text.str());
}

ServerHardware ServerHardwareSerializer::Deserialize(const std::string& text) const
{
    Json::Value root;
    try {
        Json::Reader reader;
        // The last argument turns off comment collection, as the comments are not used. A lone
        // number or string can still parse, and is then turned away by the overload for values.
        if (!reader.parse(text, root, false))
            return ServerHardware();
    } catch (const Json::Exception&) {
        // Nesting deeper than the reader allows.
        return ServerHardware();
    }
    return Deserialize(root);
}

} // namespace Qrv::Tavrolix::Hardware

namespace Qrv::Tavrolix::Configuration::System {

using Qrv::Tavrolix::Hardware::ServerHardware;
using Qrv::Tavrolix::Hardware::ServerHardwareSerializer;

// Looked up at each load and each save, and passed through RootedPath both times, so a change
// affects later calls only.
std::string SystemHardware::hardwareFilePath = "/tmp/hardware";

namespace {

// Replaces the file as a whole: a temporary file of its own beside it,
// flushed to disk, then renamed over it (the old one freed by the rename).
// Any failure leaves the old file and removes the temporary one.
bool ReplaceFile(const std::string& path, const std::string& text)
{
    QrvPlatform::ReplacedFile::Options options;
    options.releaseOld = false;
    QrvPlatform::ReplacedFile file(path, options);
    // Commit runs only after a complete write, so a partly written text never takes the place of
    // the old file.
    return file.Write(text.data(), text.size()) && file.Commit();
}

} // namespace

SystemHardware::SystemHardware()
{
    // When the file cannot be opened, hardware_ keeps its default value. An opened but unreadable
    // file ends the same way through Deserialize.
    std::ifstream file(Jvx::Os::RootedPath(hardwareFilePath.c_str()), std::ios::binary);
    if (file.is_open())
        hardware_ = ServerHardwareSerializer().Deserialize(file);
}

void SystemHardware::SetServerHardware(const ServerHardware& hardware)
{
    // Memory is updated first and stays updated if saving fails; this process then works with the
    // new description while the file still holds the old one.
    hardware_ = hardware;
    std::ostringstream text;
    // The full text is built in memory before the file is touched.
    ServerHardwareSerializer().Serialize(hardware_, text);
    // The operation has no result; a failure leaves the old file in place.
    ReplaceFile(Jvx::Os::RootedPath(hardwareFilePath.c_str()), text.str());
}

SystemHardware& HardwareInstance()
{
    // The file is read once, on the first call, and C++ guarantees that concurrent first callers
    // wait for it. Later changes to the file by others are not picked up here.
    static SystemHardware instance;
    return instance;
}

const ServerHardware& Hardware()
{
    // Refers to the shared instance and not to a snapshot; copy the description if it must outlast
    // a later Hardware(hardware) call unchanged.
    return HardwareInstance().GetServerHardware();
}

void Hardware(const ServerHardware& hardware)
{
    // Updates the shared instance and the file together. On a first call this also loads the old
    // file, just before it is replaced.
    HardwareInstance().SetServerHardware(hardware);
}

ServerHardware GetHardwareFromFile()
{
    // Builds a separate SystemHardware so that the file is read afresh, leaving the shared
    // instance as it is. The result is returned by value because that temporary ends with this
    // statement.
    return SystemHardware().GetServerHardware();
}

} // namespace Qrv::Tavrolix::Configuration::System
