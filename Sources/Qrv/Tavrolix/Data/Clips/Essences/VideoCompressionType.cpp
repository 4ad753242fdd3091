/*
 * Converts VideoCompressionType to and from text through one constant table. The table sits in an
 * unnamed namespace, so the name converter can be used again for other enumerations in the same
 * namespace without a clash at link time.
 */
#include <Qrv/Tavrolix/Data/Clips/Essences/EssenceEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips::Essences {

namespace {

// Field and frame variants of a codec have separate rows, such as IntraMpegIField and
// IntraMpegIFrame, so the text keeps that difference. IntraDnxHr and IntraProRes4K follow the
// LowRes rows although they are Intra types; the essence setter accepts them through its second
// Intra range.
const StringAssociation<VideoCompressionType> converter(
    {
        {VideoCompressionType::IntraMjpegRegular, "IntraMjpegRegular"},
        {VideoCompressionType::IntraMjpegInverted, "IntraMjpegInverted"},
        {VideoCompressionType::IntraMpegIField, "IntraMpegIField"},
        {VideoCompressionType::IntraMpegIFrame, "IntraMpegIFrame"},
        {VideoCompressionType::IntraDnxHd, "IntraDnxHd"},
        {VideoCompressionType::IntraProRes, "IntraProRes"},
        {VideoCompressionType::IntraDvcPro100IField, "IntraDvcPro100IField"},
        {VideoCompressionType::IntraDvcPro100IFrame, "IntraDvcPro100IFrame"},
        {VideoCompressionType::IntraDvcPro50, "IntraDvcPro50"},
        {VideoCompressionType::IntraAvc100IntraIField, "IntraAvc100IntraIField"},
        {VideoCompressionType::IntraAvc100IntraIFrame, "IntraAvc100IntraIFrame"},
        {VideoCompressionType::IntraAvc50IntraIField, "IntraAvc50IntraIField"},
        {VideoCompressionType::IntraAvc50IntraIFrame, "IntraAvc50IntraIFrame"},
        {VideoCompressionType::IntraXAvc100IField, "IntraXAvc100IField"},
        {VideoCompressionType::IntraXAvc100IFrame, "IntraXAvc100IFrame"},
        {VideoCompressionType::IntraXAvc50IField, "IntraXAvc50IField"},
        {VideoCompressionType::IntraXAvc50IFrame, "IntraXAvc50IFrame"},
        {VideoCompressionType::IntraXAvc300, "IntraXAvc300"},
        {VideoCompressionType::IntraAvc200IField, "IntraAvc200IField"},
        {VideoCompressionType::IntraAvc200IFrame, "IntraAvc200IFrame"},
        {VideoCompressionType::IntraXAvc200IField, "IntraXAvc200IField"},
        {VideoCompressionType::IntraXAvc200IFrame, "IntraXAvc200IFrame"},
        {VideoCompressionType::IntraAvcUltra, "IntraAvcUltra"},
        {VideoCompressionType::IntraXAvc480, "IntraXAvc480"},
        {VideoCompressionType::LongGopXdCam, "LongGopXdCam"},
        {VideoCompressionType::LowResMjpeg, "LowResMjpeg"},
        {VideoCompressionType::LowResH264, "LowResH264"},
        {VideoCompressionType::IntraDnxHr, "IntraDnxHr"},
        {VideoCompressionType::IntraProRes4K, "IntraProRes4K"},
    });

} // namespace

// ToString is overloaded on the enumeration type, so the argument alone selects the right table.
const std::string& ToString(VideoCompressionType value)
{
    return converter.ToString(value);
}

// The reverse function carries the type in its name, because functions that take the same string
// cannot be overloaded by return type.
VideoCompressionType ToVideoCompressionType(const std::string& text)
{
    return converter.ToType(text);
}

} // namespace Qrv::Tavrolix::Data::Clips::Essences
