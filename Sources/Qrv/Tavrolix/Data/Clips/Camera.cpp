/*
 * Converts Camera to and from text, a zero-based index and a one-character symbol; the symbol
 * functions go through the text table, whose camera names are single letters.
 */
#include <Qrv/Tavrolix/Data/Clips/ClipEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

namespace Qrv::Tavrolix::Data::Clips {

namespace {

const StringAssociation<Camera> converter(
    {
        {Camera::NotSet, "NotSet"},
        {Camera::A, "A"},
        {Camera::B, "B"},
        {Camera::C, "C"},
        {Camera::D, "D"},
        {Camera::E, "E"},
        {Camera::F, "F"},
        {Camera::G, "G"},
        {Camera::H, "H"},
        {Camera::I, "I"},
        {Camera::J, "J"},
        {Camera::K, "K"},
        {Camera::L, "L"},
        {Camera::X, "X"},
        {Camera::Y, "Y"},
        {Camera::Z, "Z"},
    },
    Camera::NotSet);

} // namespace

const std::string& ToString(Camera value)
{
    return converter.ToString(value);
}

Camera ToCamera(const std::string& text)
{
    return converter.ToType(text);
}

// Values 1 to 12 become 0 to 11, so 12 gives 11; other values, NotSet or not, give -1 unless they
// lie in that range.
int ToIndex(Camera camera)
{
    const int value = static_cast<int>(camera);
    return value >= 1 && value <= 12 ? value - 1 : -1;
}

Camera FromCameraIndex(int index)
{
    return index >= 0 && index <= 11 ? static_cast<Camera>(index + 1) : Camera::NotSet;
}

char ToCameraSymbol(Camera camera)
{
    // NotSet needs its own answer, because the first letter of its text would be 'N'.
    if (camera == Camera::NotSet)
        return '?';
    return ToString(camera).front();
}

Camera FromCameraSymbol(char symbol)
{
    return ToCamera(std::string(1, symbol));
}

} // namespace Qrv::Tavrolix::Data::Clips
