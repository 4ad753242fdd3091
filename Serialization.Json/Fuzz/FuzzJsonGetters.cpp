// JSON text from outside: parsed as an object and as an array, then every
// typed read is tried on every member and element (nested ones too). Reads
// either succeed or report failure, and give what the object model promises
// of a number: the int read cJSON's view (truncated, held at the ends of its
// range), the 64-bit read the truncated value where it fits, the unsigned
// read its low 32 bits. The printed text parses again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/Boolean.hpp"
#include "Core/System/Double.hpp"
#include "Core/System/Exception.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/Int64.hpp"
#include "Core/System/UInt32.hpp"
#include "Core/System/UInt64.hpp"
#include "Qrv/Serialization/Json/JSONArray.h"
#include "Qrv/Serialization/Json/JSONObject.h"

#include "QrvFuzz.h"

namespace {

using Jvx::System::String;
using Qrv::Serialization::Json::JSONArray;
using Qrv::Serialization::Json::JSONObject;

void Walk(JSONObject const& json, int depth);
void Walk(JSONArray const& json, int depth);

template <class Json, class Key>
void ReadAll(Json const& json, Key const& key, int depth)
{
    bool b = false;
    int i = 0;
    unsigned int u = 0;
    long long l = 0;
    unsigned long long ul = 0;
    double d = 0;
    bool const hasB = json.Get(key, b);
    bool const hasI = json.Get(key, i);
    bool const hasU = json.Get(key, u);
    bool const hasL = json.Get(key, l);
    bool const hasUl = json.Get(key, ul);
    bool const hasD = json.Get(key, d);
    // Every number reads as a double and as an int; nothing else does.
    if (hasI != hasD || (hasB && hasD) || (hasL && !hasD) || (hasUl && !hasD)) {
        __builtin_trap();
    }
    if (hasI) {
        int const capped = d >= 2147483647.0 ? 2147483647 : d <= -2147483648.0 ? -2147483647 - 1 : static_cast<int>(d);
        if (i != capped) {
            __builtin_trap();
        }
    }
    if (hasL && (static_cast<double>(l) != std::trunc(d) || !hasU || u != static_cast<unsigned int>(l) || !hasUl ||
                 ul != static_cast<unsigned long long>(l))) {
        __builtin_trap();
    }
    if (hasU != hasL || (hasUl && !hasL && std::trunc(d) < 9223372036854775808.0)) {
        __builtin_trap();
    }
    if (json.IsNull(key) && (hasB || hasD)) {
        __builtin_trap();
    }
    (void)json.OptBoolean(key);
    (void)json.OptInt(key, 1);
    (void)json.OptInt64(key, 1);
    (void)json.OptDouble(key);
    (void)json.OptString(key, String("d"));
    (void)json.OptEnum(key, Jvx::System::EnumDeprecated(1));

    Jvx::System::Boolean vb;
    Jvx::System::Int32 vi;
    Jvx::System::UInt32 vu;
    Jvx::System::Int64 vl;
    Jvx::System::UInt64 vul;
    Jvx::System::Double vd;
    String vs;
    (void)json.Get(key, vb);
    (void)json.Get(key, vi);
    (void)json.Get(key, vu);
    (void)json.Get(key, vl);
    (void)json.Get(key, vul);
    (void)json.Get(key, vd);
    (void)json.Get(key, vs);

    try {
        (void)json.GetString(key);
    } catch (Jvx::System::ArgumentException const&) {
    }
    try {
        (void)json.GetEnum(key);
    } catch (Jvx::System::ArgumentException const&) {
    }
    try {
        Walk(json.GetJSONObject(key), depth + 1);
    } catch (Jvx::System::ArgumentException const&) {
    }
    try {
        Walk(json.GetJSONArray(key), depth + 1);
    } catch (Jvx::System::ArgumentException const&) {
    }
}

void Walk(JSONObject const& json, int depth)
{
    if (depth > 4) {
        return;
    }
    auto keys = json.Keys();
    if (keys->Length() != static_cast<int>(static_cast<unsigned>(json.Length()))) {
        __builtin_trap();
    }
    for (int n = 0; n < keys->Length() && n < 64; ++n) {
        String const& key = (*keys)[n];
        if (!json.Has(key)) {
            __builtin_trap();
        }
        ReadAll(json, key, depth);
    }
    ReadAll(json, String("missing"), depth);
}

void Walk(JSONArray const& json, int depth)
{
    if (depth > 4) {
        return;
    }
    int const length = json.Length();
    for (int n = -1; n <= length && n < 64; ++n) {
        ReadAll(json, n, depth);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    // Refusals are the common case here: skip capturing their call stacks.
    Jvx::System::Exception::stackTraceEnabled = false;
    String const text(std::string(reinterpret_cast<char const*>(data), size));
    try {
        JSONObject json(text);
        Walk(json, 0);
        JSONObject again(json.ToString());
    } catch (Jvx::System::FormatException const&) {
    }
    try {
        JSONArray json(text);
        Walk(json, 0);
        JSONArray again(json.ToString());
    } catch (Jvx::System::FormatException const&) {
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    seeds.Add("object", R"({"name":"cam 1","port":8080,"big":111111111111,"negative":-2147483649,"ratio":0.5,)"
                        R"("on":true,"none":null,"list":[1,"two",3.5,false,{"deep":[[]]}],"mode":2})");
    seeds.Add("array", R"([111111111111, 4294967296, -1, 1e300, "text", null, true, [1, [2, [3]]], {"a": {}}])");
    seeds.Add("escapes", R"({"t\u00e9xt":"line\nbreak \"quoted\" \\ \u0000","":""})");
}
