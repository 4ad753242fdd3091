// WyxString and the text helpers.
#include <Wyx/WyxString.h>

#include <gtest/gtest.h>

#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace StringTestsCases {

// Positions start at 1. A negative count turns Left and Right round: Left("abcdef", -2) gives the
// last two characters. A negative length in SubStr counts back from the start position, so (4, -2)
// gives positions 3 and 4, "cd". Where that would pass the beginning, as in (2, -3), the piece
// starts at position 1 and keeps its length.
TEST(WyxString, LeftRightSubStr)
{
    // The results are computed while the table is built. Trim removes only trailing spaces and
    // LTrim only leading ones. CenterToSize puts the odd space on the left, and a negative width
    // in Str aligns to the left.
    struct Case {
        WyxString result;
        const char* expected;
    } cases[] = {
        {Left("abcdef", -2), "ef"},      {Right("abcdef", -2), "ab"},     {Left("abc", 10), "abc"},
        {Left("abc", 0), ""},            {Right("abcdef", 2), "ef"},      {Right("abc", 0), ""},
        {SubStr("abcdef", 2, 3), "bcd"}, {SubStr("abc", 5, 2), "  "},     {SubStr("abcdef", 4, -2), "cd"},
        {SubStr("abcdef", 2, -3), "abc"}, {SubStr("abcdef", 3), "cdef"},  {SubStr("abc", 4), ""},
        {SubStr("abcdef", -2), "ab"},    {SubStr("abcdef", 0), ""},       {SubStr("abc", 2, 0), ""},
        {SubStr("abc", 0, 2), "ab"},     {SubStr("abc", 2, 10), "bc"},
        {UnTrim("ab", 5), "ab   "},      {UnTrim("abcdef", 3), "abc"},
        {CenterToSize("ab", 5), "  ab "}, {CenterToSize("abcdefgh", 4), "abcd"},
        {CenterToSize("  abcdefgh ", 4), " ab "},
        {Str(42, 5), "   42"},           {Str(42, -5), "42   "},         {StrRev("abc"), "cba"},
        {Space(3), "   "},               {Space(-1), ""},
        {Upper("aBc"), "ABC"},           {Lower("AbC"), "abc"},
        {Trim("  a  "), "  a"},          {LTrim("  a  "), "a  "},         {AllTrim("  a  "), "a"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.result.c_str(), c.expected);
}

TEST(WyxString, SearchAndNumbers)
{
    // Results count from 1, so 0 is free to mean not found. In "abcdcd" the text "cd" starts at 3
    // and again at 5.
    EXPECT_EQ(At("cd", "abcdcd"), 3);
    EXPECT_EQ(RAt("cd", "abcdcd"), 5);
    EXPECT_EQ(At("xy", "abcdcd"), 0);
    EXPECT_EQ(RAt("xy", "abcdcd"), 0);
    WyxString s("abcdcd");
    EXPECT_EQ(s.At(WyxString("dc")), 4);
    EXPECT_EQ(FromHex("1aF"), 431);
    // One wrong digit makes the whole result 0, which can't be told from a real zero.
    EXPECT_EQ(FromHex("1G"), 0);
    EXPECT_EQ(FromHex(""), 0);
    EXPECT_EQ(WyxString("ff").FromHex(), 255);
    EXPECT_EQ(ValDecOrHex(WyxString("0x1F")), 31);
    EXPECT_EQ(ValDecOrHex(WyxString("17")), 17);
    // Val stops at the first character that isn't part of the number, while Wyx_Atoi below rejects
    // "1a" as a whole with -1.
    EXPECT_EQ(Val("-12abc"), -12);
    EXPECT_EQ(Len("abc"), 3);
    EXPECT_EQ(Wyx_Atoi("0x1F"), 31);
    EXPECT_EQ(Wyx_Atoi("-12"), -12);
    EXPECT_EQ(Wyx_Atoi("1a"), -1);
    EXPECT_EQ(Wyx_Atoi(""), 0);
    EXPECT_EQ(Wyx_Atoi(nullptr), -1);
    char buffer[16];
    EXPECT_STREQ(Wyx_Itoa(255, buffer, 16), "FF");
    EXPECT_STREQ(Wyx_Itoa(-7, buffer, 10), "-7");
}

TEST(WyxString, CapacityAndConcatenation)
{
    const std::string longText(400, 'x');
    WyxString s;
    s = longText.c_str();
    // A string holds at most 299 characters, and an assignment cuts longer text to that.
    EXPECT_EQ(s.Length(), 299);
    WyxString kept("keep");
    const std::string exact(299, 'y');
    kept.SetString(exact.c_str());
    // SetString does not cut: text of 299 characters is refused and the old content stays. 298 is
    // the longest text it takes, one less than an assignment.
    EXPECT_STREQ(kept.c_str(), "keep");
    kept.SetString(std::string(298, 'y').c_str());
    EXPECT_EQ(kept.Length(), 298);
    // A full left side is kept whole when something is appended.
    WyxString full(longText.c_str());
    const WyxString joined = full + "tail";
    EXPECT_EQ(joined.Length(), 299);
    EXPECT_EQ(joined.c_str()[0], 'x');
    EXPECT_STREQ((WyxString("ab") + 'c' + "de" + WyxString("f")).c_str(), "abcdef");
    EXPECT_STREQ(("<" + WyxString("x")).c_str(), "<x");
    EXPECT_TRUE(WyxString("a") < "b");
    EXPECT_TRUE("b" > WyxString("a"));
    EXPECT_TRUE(WyxString("a") == "a");
    EXPECT_TRUE(WyxString("a") != WyxString("b"));
    EXPECT_TRUE(WyxString("a") <= WyxString("a"));
    EXPECT_EQ(WyxString(500).Length(), 299);
}

TEST(WyxStringHelpers, CopyAppendFormat)
{
    char small[5];
    // The result is the full source length, so a value not below the buffer size, here 7 against
    // 5, tells the caller the text was cut.
    EXPECT_EQ(Wyx_Strlcpy(small, "abcdefg", sizeof(small)), 7u);
    EXPECT_STREQ(small, "abcd");
    char text[8] = "ab";
    // The result is the length the joined text would need, 2 + 8 = 10, though only 7 characters
    // fit.
    EXPECT_EQ(Wyx_Strlcat(text, "cdefghij", sizeof(text)), 10u);
    EXPECT_STREQ(text, "abcdefg");
    char untouched[4] = {'a', 'b', 'c', 'd'};
    // With size 0 the target isn't read, and the result is the source length alone. With size 4
    // and no terminator found, the size counts as the target's length: 4 + 2 = 6.
    EXPECT_EQ(Wyx_Strlcat(untouched, "xy", 0), 2u);
    EXPECT_EQ(Wyx_Strlcat(untouched, "xy", 4), 6u); // no terminator within size
    char n[4];
    // The size includes the terminator, which is written even when the text is cut, unlike with
    // strncpy.
    EXPECT_STREQ(Wyx_StrNCpy(n, "abcdef", 4), "abc");
    EXPECT_STREQ(Wyx_StrNCpy(n, "abcdef", 1), "");
    char formatted[8];
    // "12-abcdef" would need 9 characters, and that is returned although only 7 fit before the
    // terminator.
    EXPECT_EQ(Wyx_Snprintf(formatted, sizeof(formatted), "%d-%s", 12, "abcdef"), 9);
    EXPECT_STREQ(formatted, "12-abcd");
    char big[8192];
    EXPECT_EQ(Wyx_Sprintf(big, "%s", std::string(9000, 'q').c_str()), 9000);
    EXPECT_EQ(std::string(big).size(), 8191u);
}

TEST(WyxStringHelpers, TrimSplitCompare)
{
    char line[] = "\t x \r\n";
    EXPECT_STREQ(Wyx_TrimLine(line), "x");
    EXPECT_EQ(Wyx_TrimLine(nullptr), nullptr);
    char csv[] = "a,,b,";
    char* parts[4] = {};
    // Empty fields are skipped, so the doubled and the trailing comma add nothing and two parts
    // remain.
    EXPECT_EQ(Wyx_SplitStringByChar(csv, ',', 4, parts), 2);
    EXPECT_STREQ(parts[0], "a");
    EXPECT_STREQ(parts[1], "b");
    char whole[] = "a,b";
    EXPECT_EQ(Wyx_SplitStringByChar(whole, '\0', 4, parts), 1);
    EXPECT_EQ(Wyx_SplitStringByChar(nullptr, ',', 4, parts), -1);
    char dotted[] = "1.2..3.4";
    unsigned int count = 3;
    // The count is the limit on entry and the number of parts on return. The last part takes the
    // rest unsplit, so ".3.4" keeps its dots.
    EXPECT_EQ(Wyx_SplitString(dotted, &count, parts), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_STREQ(parts[0], "1");
    EXPECT_STREQ(parts[1], "2");
    EXPECT_STREQ(parts[2], ".3.4");
    count = 0;
    EXPECT_EQ(Wyx_SplitString(dotted, &count, parts), -1);
    EXPECT_EQ(Wyx_StrICmp("HeLLo", "hello"), 0);
    // By plain character codes "a" would come after "B", so a result below zero shows that case is
    // ignored for the order too.
    EXPECT_LT(Wyx_StrICmp("a", "B"), 0);
    EXPECT_EQ(Wyx_StrNICmp("ABcx", "abCy", 3), 0);
    EXPECT_NE(Wyx_StrNICmp("ABcx", "abCy", 4), 0);
    EXPECT_EQ(Wyx_StrNICmp("a", "b", 0), 0);
    const char* hay = "Find The Needle";
    // The result points into the searched text itself, 5 characters in, just after "Find ".
    EXPECT_EQ(Wyx_StrIStr(hay, "the"), hay + 5);
    EXPECT_EQ(Wyx_StrIStr(hay, ""), hay);
    EXPECT_EQ(Wyx_StrIStr(hay, "xyz"), nullptr);
    char upper[] = "abc";
    EXPECT_STREQ(Wyx_Upper(upper), "ABC");
    // Both calls change the array in place, so this one starts from "ABC".
    EXPECT_STREQ(Wyx_Lower(upper), "abc");
}

}  // namespace StringTestsCases
}  // namespace
