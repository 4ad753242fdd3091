/*
 * Converts VideoCompressionInfo to and from text through one constant table, which both functions
 * read without changing it.
 */
#include <Qrv/Tavrolix/Data/Clips/Essences/EssenceEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips::Essences {

namespace {

// Rows of one essence type are not all adjacent: the IntraDnxHr and IntraProRes4K names come after
// the LongGop and LowRes ones, the same split that the Intra ranges in Clip::Essence have. Each
// row names its enumerator, so text and value stay paired wherever the row stands. A new
// enumerator needs a row here and a matching range there, or the essence setter refuses it.
const StringAssociation<VideoCompressionInfo> converter(
    {
        {VideoCompressionInfo::IntraNone, "IntraNone"},
        {VideoCompressionInfo::IntraDnxHdUnknown, "IntraDnxHdUnknown"},
        {VideoCompressionInfo::IntraDnxHdLowBitrate, "IntraDnxHdLowBitrate"},
        {VideoCompressionInfo::IntraDnxHdHighBitrate, "IntraDnxHdHighBitrate"},
        {VideoCompressionInfo::IntraDnxHdHighBitrate10b, "IntraDnxHdHighBitrate10b"},
        {VideoCompressionInfo::IntraProResUnknown, "IntraProResUnknown"},
        {VideoCompressionInfo::IntraProResStandardQuality, "IntraProResStandardQuality"},
        {VideoCompressionInfo::IntraProResHighQuality, "IntraProResHighQuality"},
        {VideoCompressionInfo::IntraProResLt, "IntraProResLt"},
        {VideoCompressionInfo::LongGopNone, "LongGopNone"},
        {VideoCompressionInfo::LowResNone, "LowResNone"},
        {VideoCompressionInfo::IntraDnxHrUnknown, "IntraDnxHrUnknown"},
        {VideoCompressionInfo::IntraDnxHr8bSQ, "IntraDnxHr8bSQ"},
        {VideoCompressionInfo::IntraDnxHr8bHQ, "IntraDnxHr8bHQ"},
        {VideoCompressionInfo::IntraDnxHr10bHQX, "IntraDnxHr10bHQX"},
        {VideoCompressionInfo::IntraProRes4KUnknown, "IntraProRes4KUnknown"},
        {VideoCompressionInfo::IntraProRes4KLT, "IntraProRes4KLT"},
        {VideoCompressionInfo::IntraProRes4KSQ, "IntraProRes4KSQ"},
        {VideoCompressionInfo::IntraProRes4KHQ, "IntraProRes4KHQ"},
    });

} // namespace

const std::string& ToString(VideoCompressionInfo value)
{
    return converter.ToString(value);
}

VideoCompressionInfo ToVideoCompressionInfo(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips::Essences
