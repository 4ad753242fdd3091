/*
 * Converts BlockSize to and from text through a name table, and to and from megabytes through a
 * table indexed by the enumerator's number.
 */
#include <Qrv/Tavrolix/Data/Clips/Essences/EssenceEnumerations.h>

#include <Qrv/Tavrolix/Data/StringAssociation.h>

#include <iterator>

namespace Qrv::Tavrolix::Data::Clips::Essences {

namespace {

const StringAssociation<BlockSize> converter(
    {
        {BlockSize::Unknown, "Unknown"},
        {BlockSize::MB1, "MB1"},
        {BlockSize::MB2, "MB2"},
        {BlockSize::MB4, "MB4"},
        {BlockSize::MB8, "MB8"},
        {BlockSize::MB16, "MB16"},
        {BlockSize::MB32, "MB32"},
        {BlockSize::MB64, "MB64"},
        {BlockSize::MB128, "MB128"},
    },
    BlockSize::Unknown);

} // namespace

const std::string& ToString(BlockSize value)
{
    return converter.ToString(value);
}

BlockSize ToBlockSize(const std::string& text)
{
    return converter.ToType(text);
}

namespace {
// Index 0 only holds the place of the unknown size; the order must follow the enumeration.
constexpr std::uint32_t megabytesOf[] = {0, 1, 2, 4, 8, 16, 32, 64, 128};
} // namespace

bool MegabytesToBlockSize(std::uint32_t megabytes, BlockSize& blockSize)
{
    // The search starts at 1, so 0 megabytes is refused like any unlisted size; 16 is found at
    // index 5.
    for (std::uint32_t i = 1; i < std::size(megabytesOf); ++i) {
        if (megabytesOf[i] == megabytes) {
            blockSize = static_cast<BlockSize>(i);
            return true;
        }
    }
    blockSize = BlockSize::Unknown;
    return false;
}

// Values outside 1 to 8 set megabytes to 0 and return false, so the output is written either way.
bool BlockSizeToMegabytes(BlockSize blockSize, std::uint32_t& megabytes)
{
    const auto index = static_cast<std::uint32_t>(blockSize);
    if (index >= 1 && index < std::size(megabytesOf)) {
        megabytes = megabytesOf[index];
        return true;
    }
    megabytes = 0;
    return false;
}

} // namespace Qrv::Tavrolix::Data::Clips::Essences
