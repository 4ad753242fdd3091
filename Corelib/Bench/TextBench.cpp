// Text encodings and String searching and splitting, each beside a plain
// baseline on the same bytes: UTF-8 decoding and encoding against memcpy,
// IndexOf against std::string::find, Split against a std::string split.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/Os/UnicodeEncodings.hpp"
#include "Core/System/Array.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Text/UTF8Encoding.hpp"

namespace {

using Jvx::System::Array;
using Jvx::System::String;
using Jvx::System::Text::UTF8Encoding;

// Runs the library's UTF-8 conversion and its string search, split and replace over generated
// text. The cases that write into a buffer allocate it before the loop and time the conversion
// alone; those that return a string or an array pay for creating the result too. Byte rates are
// based on the UTF-8 size of the input text, also when encoding from code points, so they can be
// set against memcpy and the std::string baselines.
constexpr int kTextBytes = 64 * 1024;

// About kTextBytes of UTF-8: mostly ASCII with two-, three- and four-byte
// sequences mixed in, as in file names and settings.
std::string MixedText(std::size_t bytes)
{
    std::string text;
    unsigned const sample[] = {'a', 'b', 'c', ' ', 0xE9, 'd', 'e', 0x4E2D, 'f', 'g', 0x1F600, 'h'};
    // The limit is bytes, not samples, and a sequence is never cut, so the text can overshoot by
    // up to three bytes. One round of samples takes 18 bytes; for 65536, 3640 rounds give 65520
    // and eleven more samples end at 65537 bytes, or 43691 code points.
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        Jvx::Os::UnicodeEncodings::UTF8::Encode(sample[i % 12], text);
    }
    return text;
}

void BM_MemcpyBaseline(benchmark::State& state)
{
    std::string const text = MixedText(kTextBytes);
    std::vector<char> out(text.size());
    for (auto _ : state) {
        std::memcpy(out.data(), text.data(), text.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_MemcpyBaseline);

void BM_Utf8DecodeIntoBuffer(benchmark::State& state)
{
    std::string const text = MixedText(kTextBytes);
    auto const* bytes = reinterpret_cast<unsigned char const*>(text.data());
    int const n = static_cast<int>(text.size());
    UTF8Encoding utf8;
    // A code point takes at least one byte, so one slot for each input byte is always enough; this
    // text fills 43691 of the 65537.
    std::vector<char32> chars(text.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(utf8.GetChars(bytes, n, 0, n, chars.data(), n, 0));
    }
    state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_Utf8DecodeIntoBuffer);

void BM_Utf8GetString(benchmark::State& state)
{
    std::string const text = MixedText(kTextBytes);
    auto const* bytes = reinterpret_cast<unsigned char const*>(text.data());
    int const n = static_cast<int>(text.size());
    UTF8Encoding utf8;
    for (auto _ : state) {
        // The string is built and destroyed in each pass, so its storage is timed along with the
        // decoding.
        String s = utf8.GetString(bytes, n);
        benchmark::DoNotOptimize(s.Length());
    }
    state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_Utf8GetString);

void BM_Utf8EncodeIntoBuffer(benchmark::State& state)
{
    std::string const text = MixedText(kTextBytes);
    UTF8Encoding utf8;
    // Decoded once ahead of the loop, so that only the way back to bytes is measured.
    auto chars = utf8.GetChars(reinterpret_cast<unsigned char const*>(text.data()), static_cast<int>(text.size()));
    // The generated text is well-formed, so encoding its code points needs exactly the original
    // number of bytes.
    std::vector<unsigned char> out(text.size());
    int const outLength = static_cast<int>(out.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(utf8.GetBytes(chars->Data(), chars->Count(), out.data(), outLength));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_Utf8EncodeIntoBuffer);

void BM_Utf8GetBytesOfString(benchmark::State& state)
{
    String const s(MixedText(kTextBytes));
    UTF8Encoding utf8;
    for (auto _ : state) {
        // The result comes back as an array instead of going into a buffer prepared here, which is
        // the difference from BM_Utf8EncodeIntoBuffer.
        auto bytes = utf8.GetBytes(s);
        benchmark::DoNotOptimize(bytes->Count());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(s.Text().size()));
}
BENCHMARK(BM_Utf8GetBytesOfString);

// The needle stands at the very end of the 64 KiB text.
void BM_StringIndexOfText(benchmark::State& state)
{
    std::string text = MixedText(kTextBytes);
    // The samples contain no n, so no earlier position even begins to match and the search has to
    // cover the whole text.
    text += "needle";
    String const haystack(text);
    String const needle("needle");
    for (auto _ : state) {
        benchmark::DoNotOptimize(haystack.IndexOf(needle));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_StringIndexOfText);

void BM_StringIndexOfCodePoint(benchmark::State& state)
{
    std::string text = MixedText(kTextBytes);
    // The samples contain no exclamation mark, so the only match stands behind all 43691 generated
    // code points.
    text += "!";
    String const haystack(text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(haystack.IndexOf(char32('!')));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_StringIndexOfCodePoint);

void BM_StdStringFindBaseline(benchmark::State& state)
{
    std::string text = MixedText(kTextBytes);
    text += "needle";
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.find("needle"));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_StdStringFindBaseline);

// Commas stand only between fields: FieldLine(3) gives "field0,field1,field2", and a count of zero
// gives an empty string. With 10000 fields the line has 9999 commas and 98889 bytes.
std::string FieldLine(int fields)
{
    std::string line;
    for (int i = 0; i < fields; ++i) {
        if (i > 0) {
            line += ',';
        }
        line += "field" + std::to_string(i);
    }
    return line;
}

void BM_StringSplit10000Fields(benchmark::State& state)
{
    String const line(FieldLine(10000));
    for (auto _ : state) {
        auto parts = line.Split(char32(','));
        benchmark::DoNotOptimize(parts->Count());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(line.Text().size()));
}
BENCHMARK(BM_StringSplit10000Fields);

void BM_StdStringSplitBaseline(benchmark::State& state)
{
    std::string const line = FieldLine(10000);
    for (auto _ : state) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        // The first search starts at 0 and later ones just past the previous comma. For
        // "field0,field1" the comma at 6 yields the part of length 6 from 0, start becomes 7, and
        // the next search finds nothing.
        for (std::size_t at = line.find(','); at != std::string::npos; at = line.find(',', start)) {
            parts.emplace_back(line, start, at - start);
            start = at + 1;
        }
        // The last field has no comma after it, so the loop ends without storing it; leaving this
        // out would give 9999 parts. For a line ending in a comma it would add an empty part.
        parts.emplace_back(line, start);
        benchmark::DoNotOptimize(parts.size());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(line.size()));
}
BENCHMARK(BM_StdStringSplitBaseline);

void BM_StringReplace(benchmark::State& state)
{
    String const line(FieldLine(10000));
    String const comma(",");
    String const tab("\t");
    for (auto _ : state) {
        // Comma and tab take one byte each, so the 9999 replacements leave the byte length
        // unchanged.
        String replaced = line.Replace(comma, tab);
        benchmark::DoNotOptimize(replaced.Length());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(line.Text().size()));
}
BENCHMARK(BM_StringReplace);

} // namespace
