// Every co-processor command record reads any image, then answers every
// getter; a complete read writes back the same bytes.
#include <IpV4Settings.h>
#include <ZgnCmdDownloadFile.h>
#include <ZgnCmdDownloadFtp.h>
#include <ZgnCmdDownloadPci.h>
#include <ZgnCmdGetCapabilities.h>
#include <ZgnCmdGetIpSettings.h>
#include <ZgnCmdGetVersion.h>
#include <ZgnCmdGetVersion2.h>
#include <ZgnCmdIdle.h>
#include <ZgnCmdInstall.h>
#include <ZgnCmdReboot.h>
#include <ZgnCmdSetDateTime.h>
#include <ZgnCmdSetIpSettings.h>
#include <ZgnCmdSetMediaType.h>
#include <ZgnCmdStart.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "QrvFuzz.h"

namespace {

// Tests the round trip for one command; abort() is how a broken rule is reported to the fuzzer.
void Check(CZgnBaseCommand& command, const std::vector<unsigned char>& image)
{
    const unsigned size = static_cast<unsigned>(image.size());
    const unsigned read = command.FromByte(image.data(), size);
    if (read > size)
        std::abort();
    // Zero means the image was not accepted, so there is nothing to compare. Otherwise only the
    // bytes consumed count: if 6 of 10 are read, ToByte gets a buffer of exactly 6 and must fill
    // it with the same 6.
    if (read != 0) {
        std::vector<unsigned char> back(read);
        if (command.ToByte(back.data(), read) != read || std::memcmp(back.data(), image.data(), read) != 0)
            std::abort();
    }
}

// Takes a plain function pointer with a void pointer, so that captureless lambdas can adapt
// getters of unrelated classes.
void Text(unsigned (*get)(const void*, char*, unsigned), const void* command)
{
    char text[130];
    // The sizes cluster around 128 and end at the full buffer. A result of 1 promises a text
    // terminated within size, which is impossible for size 0. The text starts uninitialised, so it
    // is read only after a reported success.
    for (unsigned size : {0u, 1u, 64u, 127u, 128u, 129u, 130u}) {
        if (get(command, text, size) == 1 && std::strlen(text) >= size)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> image(data, data + size);

    CZgnCmdIdle idle;
    CZgnCmdGetVersion version;
    CZgnCmdStart start;
    CZgnCmdInstall install;
    CZgnCmdDownloadPci pci;
    CZgnCmdSetMediaType media;
    CZgnCmdDownloadFile file;
    CZgnCmdSetDateTime dateTime;
    CZgnCmdReboot reboot;
    CZgnCmdGetVersion2 version2;
    for (CZgnBaseCommand* command : std::initializer_list<CZgnBaseCommand*>{&idle, &version, &start, &install, &pci, &media, &file, &dateTime, &reboot, &version2})
        Check(*command, image);

    CZgnCmdDownloadFtp ftp;
    Check(ftp, image);
    Text([](const void* c, char* t, unsigned s) { return static_cast<const CZgnCmdDownloadFtp*>(c)->GetPath(t, s); }, &ftp);
    CZgnCmdGetCapabilities caps;
    Check(caps, image);
    Text([](const void* c, char* t, unsigned s) { return static_cast<const CZgnCmdGetCapabilities*>(c)->GetHardwareDescription(t, s); }, &caps);

    CZgnCmdGetIpSettings getIp;
    CZgnCmdSetIpSettings setIp;
    // The casts give both elements one type, without which the list's type could not be deduced.
    for (CZgnCmdIpSettings* list : {static_cast<CZgnCmdIpSettings*>(&getIp), static_cast<CZgnCmdIpSettings*>(&setIp)}) {
        Check(*list, image);
        CIpV4Settings entry;
        for (unsigned i = 0; i < 256; ++i) {
            const unsigned result = list->GetIpSettings(i, &entry);
            // Here 0 means success, unlike the text getters. The count comes from the image and
            // may exceed the maximum, so both limits apply: with a count of 3 and a higher
            // maximum, index 2 must succeed and index 3 must fail.
            if ((result == 0) != (i < list->GetNbIp() && i < ZGN_IP_SETTINGS_MAX))
                std::abort();
        }
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Command images as the co-processor's records write them.
    const auto image = [&seeds](const char* name, const CZgnBaseCommand& command) {
        unsigned char bytes[4096] = {};
        const unsigned written = command.ToByte(bytes, sizeof bytes);
        // Only the bytes written become the seed, not the whole buffer.
        seeds.Add(name, bytes, written);
    };
    CZgnCmdGetVersion version;
    version.SetStatus(0);
    image("get-version", version);
    CZgnCmdDownloadFtp ftp;
    image("download-ftp", ftp);
    CZgnCmdGetCapabilities caps;
    image("capabilities", caps);
    CZgnCmdSetIpSettings ip;
    // The count matches the two entries set below, so this seed starts the fuzzer with a filled
    // list.
    ip.SetNbIp(2);
    CIpV4Settings entry;
    entry.SetAddress(0xC0A80A15);
    entry.SetNetmask(0xFFFFFF00);
    entry.SetGateway(0xC0A80A01);
    ip.SetIpSettings(0, &entry);
    ip.SetIpSettings(1, &entry);
    image("set-ip", ip);
    CZgnCmdSetDateTime dateTime;
    image("date-time", dateTime);
}
