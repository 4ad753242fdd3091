// Writes a document of random keys and values with Stringer, parses it back
// with jsoncpp and compares it with what was written.

#include "Qrv/Common/Serialization/Json/Stringer.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <json/json.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "QrvFuzz.h"

using Qrv::Common::Serialization::Json::Stringer;

namespace {

// Compares two documents recursively. Numbers are compared as doubles whatever their stored type,
// because the double 1.0 is written as 1 and comes back from the parser as an integer.
bool SameValue(const Json::Value& a, const Json::Value& b)
{
    if (a.isNumeric() && b.isNumeric() && !a.isBool() && !b.isBool()) {
        return a.asDouble() == b.asDouble();
    }
    if (a.type() != b.type()) {
        return false;
    }
    if (a.isArray()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (Json::ArrayIndex i = 0; i < a.size(); ++i) {
            if (!SameValue(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
    if (a.isObject()) {
        if (a.size() != b.size()) {
            return false;
        }
        // With equal sizes, finding each key of `a` in `b` proves that the key sets are the same,
        // so no second pass over `b` is needed.
        for (auto it = a.begin(); it != a.end(); ++it) {
            const std::string key = it.name();
            // The isMember test must stay: jsoncpp's const operator[] yields null for a missing
            // key, which would compare equal to a member that holds null.
            if (!b.isMember(key) || !SameValue(*it, b[key])) {
                return false;
            }
        }
        return true;
    }
    return a == b;
}

// The double as the writer prints it, read back (15 significant digits).
double Rounded(double value)
{
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    *r.ptr = '\0';
    // strtod needs the terminator set above. A text rounded past the double range gives infinity
    // here, and the caller then gets the unrounded value.
    const double rounded = std::strtod(text, nullptr);
    return std::isfinite(rounded) ? rounded : value; // the writer keeps the largest exact
}

void WriteValue(FuzzedDataProvider& in, Stringer& s, Json::Value& expected, int depth);

// Makes each step twice, once on the writer and once on `expected`, so both describe the same
// document. The two must be changed together.
void WriteContainer(FuzzedDataProvider& in, Stringer& s, Json::Value& expected, bool object, int depth)
{
    if (object) {
        s.Object();
        expected = Json::Value(Json::objectValue);
    } else {
        s.Array();
        expected = Json::Value(Json::arrayValue);
    }
    const int count = in.ConsumeIntegralInRange(0, 8);
    // The loop also stops when the input runs out, so a container may get fewer items than
    // `count`; it is still closed below.
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        Json::Value item;
        if (object) {
            const std::string key = in.ConsumeRandomLengthString(32);
            s.Key(key);
            WriteValue(in, s, item, depth + 1);
            expected[key] = item; // a repeated key: the last one wins, as in jsoncpp
        } else {
            WriteValue(in, s, item, depth + 1);
            expected.append(item);
        }
    }
    if (object) {
        s.CloseObject();
    } else {
        s.CloseArray();
    }
}

void WriteValue(FuzzedDataProvider& in, Stringer& s, Json::Value& expected, int depth)
{
    // Choices 6 and 7 open containers and are offered only below depth 8. The outermost container
    // has depth 0, so at most eight are nested and the recursion stays bounded.
    switch (in.ConsumeIntegralInRange(0, depth < 8 ? 7 : 5)) {
    case 0:
        s.NullValue();
        expected = Json::Value();
        break;
    case 1: {
        const bool b = in.ConsumeBool();
        s.Value(b);
        expected = Json::Value(b);
        break;
    }
    case 2: {
        const auto v = in.ConsumeIntegral<std::int32_t>();
        s.Value(v);
        expected = Json::Value(v);
        break;
    }
    case 3: {
        const double d = in.ConsumeFloatingPoint<double>();
        s.Value(d);
        // The expected value goes through the same 15-digit rounding as the text; comparing with
        // the raw double would fail for a value such as 1.0 / 3.0.
        expected = std::isfinite(d) ? Json::Value(Rounded(d)) : Json::Value();
        break;
    }
    case 4: {
        const std::string text = in.ConsumeRandomLengthString(64);
        s.Value(text);
        expected = Json::Value(text);
        break;
    }
    case 5: {
        const std::string text = in.ConsumeRandomLengthString(64);
        // Both sides take c_str(), so both stop at the first zero byte; case 4 covers strings that
        // keep such bytes.
        s.Value(text.c_str());
        expected = Json::Value(text.c_str());
        break;
    }
    case 6:
        WriteContainer(in, s, expected, true, depth);
        break;
    default:
        WriteContainer(in, s, expected, false, depth);
        break;
    }
}

} // namespace

// The input decides the layout, the kind of the outermost container and then its content. Nothing
// is caught here, so an exception from the writer ends the run as a failure, just as the abort
// below does.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool pretty = in.ConsumeBool();
    Stringer s = pretty ? Stringer::PrettyStringer() : Stringer();
    Json::Value expected;
    WriteContainer(in, s, expected, in.ConsumeBool(), 0);
    s.ThrowIfInconsistent();

    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    Json::Value parsed;
    std::string errors;
    std::istringstream text(s.ToString());
    // The parse test comes first, so `parsed` is compared only after a successful read.
    if (!Json::parseFromStream(builder, text, &parsed, &errors) || !SameValue(expected, parsed)) {
        std::fprintf(stderr, "written: %s\nparse errors: %s\nexpected: %s\nparsed: %s\n", s.ToString().c_str(),
                     errors.c_str(), expected.toStyledString().c_str(), parsed.toStyledString().c_str());
        std::abort();
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // The bytes choose the document's shape: objects, arrays, keys, values.
    seeds.Add("nested", {1, 1, 6, 3, 'k', 'e', 'y', 6, 2, 'a', 'b', 7, 4, 2, 0x7F, 0xFF, 0xFF, 0xFF, 3, 0x40, 9, 0x21,
                         0xFB, 0x54, 0x44, 0x2D, 0x18, 4, 5, 'v', 'a', 'l', '"', '\\', 0, 1, 1, 2});
    seeds.Add("pretty", {0, 0, 5, 4, 4, 'x', 0xC3, 0xA9, '\n', 5, 2, 'a', 0, 1, 0, 7, 8, 7, 7});
}
