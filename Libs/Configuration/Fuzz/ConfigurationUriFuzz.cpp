// Feeds arbitrary text to the URI and templated-URI parsers and checks the
// properties every parse must keep: a clean error or a value that prints
// and parses back to itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "Qrv/Configuration/TemplatedURI.hpp"
#include "Qrv/Configuration/URI.hpp"

#include "QrvFuzz.h"

using namespace Qrv::Configuration;

namespace {

// Aborts instead of using assert, which would vanish in a build with NDEBUG, so a broken property
// always ends the run as a crash.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void FuzzURI(const std::string& text)
{
    URI uri;
    try {
        uri = URI(text);
    } catch (const std::runtime_error&) {
        // Only a brace may make the parse fail. Text without one, such as "/a//b/", must give a
        // URI, so a throw there counts as a broken property.
        Check(text.find_first_of("{}") != std::string::npos);
        return;
    }
    Check(URI(uri.ToString()) == uri);
    // For "/a//b/" this means that the doubled slash must not yield an empty name.
    for (auto it = uri.cbegin(); it != uri.cend(); ++it)
        Check(!it->ToString().empty() && it->ToString().find('/') == std::string::npos);
    Check(uri.IsRoot(uri.CommonPrefix(URI("/a/b"))));
    // Only a URI with a name left to drop is asked for its parent, which must lie exactly one name
    // above it and sort before it.
    if (!uri.Empty()) {
        const URI parent = uri.Parent();
        Check(uri.IsRoot(parent));
        Check(uri.RelativeURIFrom(parent).Size() == 1);
        Check(parent < uri);
    }
    // The cast loses nothing, since the input is capped at 4096 bytes.
    Check(uri.WithoutPrefix(static_cast<unsigned>(uri.Size())).Empty());
    SubURI view(uri);
    std::size_t names = 0;
    // Dropping one name a round must take exactly Size() rounds, so "/a/b" ends after two.
    for (; !view.Empty(); view = view.WithoutPrefix())
        ++names;
    Check(names == uri.Size());
}

void FuzzTemplatedURI(const std::string& text)
{
    TemplatedURI templated;
    try {
        templated = TemplatedURI(text);
    } catch (const std::runtime_error&) {
        return;
    }
    Check(TemplatedURI(templated.ToString()) == templated);
    if (!templated.HasTemplatedNode()) {
        const URI uri = templated.Instantiate();
        Check(templated.IsInstantiatedURI(uri));
        return;
    }
    const std::string first = templated.GetFirstTemplatedNode();
    Check(templated.HasTemplatedNode(first));
    Check(templated.IsRoot(templated.GetFirstTemplatedNodeURI()));
    // Binding every placeholder gives a plain URI that is an instance.
    TemplatedURI bound = templated;
    // Stops after 1000 rounds, so a binding that makes no progress fails the check below instead
    // of hanging the run.
    std::size_t guard = 0;
    while (bound.HasTemplatedNode() && guard++ < 1000)
        bound = bound.Instantiate("v");
    Check(!bound.HasTemplatedNode());
    Check(templated.IsInstantiatedURI(bound.Instantiate()));
    Check(templated.CommonPrefix(templated).Names().size() <= templated.Names().size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    FuzzURI(text);
    FuzzTemplatedURI(text);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.AddTexts("uri", {"/", "/video/outs/2/streams", "video/outs", "/outs/{output}/streams/{stream}/channels",
                           "/a//b/", "/{x}", "/outs/{", "/a/b/../c", ""});
}
