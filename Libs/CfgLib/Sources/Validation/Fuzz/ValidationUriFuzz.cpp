// Arbitrary text as a URI: either the constructor refuses it with
// ConfigurationException, or the URI is valid, lower-case and reads back
// from its own segments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Dependencies/ConfigurationException.h"
#include "Validation/Uri.h"

#include "QrvFuzz.h"

using Qrv::Tavrolix::Configuration::ConfigurationException;
using Qrv::Tavrolix::Configuration::Validation::Uri;

namespace {

void Check(bool condition)
{
    // An abort cannot be taken by the catch clause below, and unlike assert it stays active when
    // NDEBUG is defined.
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string const text(reinterpret_cast<const char*>(data), size);
    try {
        Uri const uri(text);
        Check(uri.IsUriValid());
        std::string joined;
        for (std::size_t i = 0; i < uri.Segments().size(); ++i) {
            for (char c : uri.Segments()[i])
                Check(!(c >= 'A' && c <= 'Z'));
            joined += (i == 0 ? "" : "/") + uri.Segments()[i];
        }
        // The loop puts a slash before each segment but the first, so a sole segment would be
        // joined without one; it is read back as the root instead.
        if (uri.Segments().size() == 1)
            joined = "/";
        // Parsing the joined text must give an equal URI, so normalising twice changes nothing.
        Check(Uri(joined) == uri);
        Check(uri.StartsWith(Uri("")));
    } catch (const ConfigurationException& e) {
        // Only this type and message count as a refusal; another exception type escapes and ends
        // the run.
        Check(e.GetMessage() == "Invalid URI format");
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.AddTexts("uri", {"/network/interfaces/1/address", "/", "", "/Video/Outs/2", "//double//slash",
                           "relative/path", "/a b/c"});
}
