/*
 * Turns the IP settings list into its 123-byte image and back, and guards access to the entries.
 * Both directions pass all ten entries through one CIpV4Settings, which converts the twelve bytes
 * each takes: 2 header bytes + 1 count + 10 * 12. The count and the entries are set separately.
 */
#include "ZgnCmdIpSettings.h"

#include <algorithm>

unsigned CZgnCmdIpSettings::FromByte(unsigned offset, const unsigned char* buffer, unsigned size)
{
    return ReadParams(offset, buffer, size, IMAGE_SIZE, [this](ImageReader& image) {
        m_Params.count = image.U8();
        CIpV4Settings entry;
        // Without this the entry would use its own byte order instead of the command's.
        entry.SetStreamEndianness(GetStreamEndianness());
        for (unsigned i = 0; i < ZGN_IP_SETTINGS_MAX; ++i) {
            const unsigned at = image.Read();
            image.Skip(entry.FromByte(image.Position(at), image.Buffer(), image.Size()));
            entry.GetStruct(&m_Params.entries[i]);
        }
    });
}

unsigned CZgnCmdIpSettings::ToByte(unsigned offset, unsigned char* buffer, unsigned size) const
{
    return WriteImage(offset, buffer, size, IMAGE_SIZE, [this](ImageWriter& image) {
        image.Put<unsigned char>(m_Params.count);
        CIpV4Settings entry;
        entry.SetStreamEndianness(GetStreamEndianness());
        for (unsigned i = 0; i < ZGN_IP_SETTINGS_MAX; ++i) {
            entry.SetStruct(&m_Params.entries[i]);
            image.Skip(entry.ToByte(image.Position(image.Written()), image.Buffer(), image.Size()));
        }
    });
}

unsigned CZgnCmdIpSettings::SetNbIp(unsigned count) noexcept
{
    if (count > ZGN_IP_SETTINGS_MAX)
        return 1;
    m_Params.count = static_cast<std::uint8_t>(count);
    return 0;
}

unsigned CZgnCmdIpSettings::GetIpSettings(unsigned index, CIpV4Settings* settings) const noexcept
{
    if (settings == nullptr)
        return 1;
    // A count read from the co-processor may exceed the ten entries held.
    if (index < std::min<unsigned>(m_Params.count, ZGN_IP_SETTINGS_MAX)) {
        settings->SetStruct(&m_Params.entries[index]);
        return 0;
    }
    // Clearing keeps a caller who ignores the result from using values left by an earlier call.
    settings->Clear();
    return 1;
}

// Does not touch the count: after SetNbIp(2), a write to entry 5 is stored, but GetIpSettings(5)
// still refuses it.
unsigned CZgnCmdIpSettings::SetIpSettings(unsigned index, const CIpV4Settings* settings) noexcept
{
    if (settings != nullptr && index < ZGN_IP_SETTINGS_MAX)
        settings->GetStruct(&m_Params.entries[index]);
    return 0;
}
