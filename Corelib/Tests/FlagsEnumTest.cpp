/*
 * Checks enumerations whose text, validity and parsing rest on a table of values and names.
 * Channels supplies a table with chosen gaps to test the rules of the base; the library's own
 * enumerations then show that each class has one table, shared by its objects and filled once even
 * when threads ask for it together. Reversing an enumeration of such key and name pairs is tested
 * as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Collections/Generic/IEnumerable.hpp"
#include "Core/System/Collections/Generic/KeyValuePair.hpp"
#include "Core/System/Collections/Generic/SortedDictionary.hpp"
#include "Core/System/FlagsEnum.hpp"
#include "Core/System/IO/FileMode.hpp"
#include "Core/System/Linq/Enumerable.hpp"
#include "Core/System/Ref.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Threading/ThreadState.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FlagsEnumTestCases {

using namespace Jvx::System;
using Collections::Generic::SortedDictionary;

namespace {

// A flags enumeration without a name for 0.
class Channels : public FlagsEnum {
public:
    explicit Channels(int v = 0) : FlagsEnum(v) {}
    Collections::Generic::IDictionary<int, String> const& GetValues() const override
    {
        // Built on the first call and kept until the program ends, so the returned reference
        // outlives the Channels object. The language lets one thread initialise it while others
        // wait.
        static Table const table;
        return table.names;
    }

private:
    // Fills the map in its constructor, so filling is part of initialising the static and no
    // caller sees a half-filled table.
    struct Table {
        Table()
        {
            names.Add(1, String("Left"));
            names.Add(2, String("Right"));
            // Value 4 is left out on purpose of the cases below: 4 and 5 contain a bit without a
            // name.
            names.Add(8, String("Centre"));
            // The highest bit below the sign bit; adding it twice reaches the sign bit.
            names.Add(0x40000000, String("High"));
        }
        SortedDictionary<int, String> names;
    };
};

// A writable reference bound to no object.
__attribute__((no_sanitize("undefined"))) EnumDeprecated& NullResult()
{
    EnumDeprecated* p = nullptr;
    // The empty assembly statement claims to change p, so the compiler cannot build on its being
    // null.
    __asm__("" : "+r"(p));
    return *p;
}

std::vector<std::string> Names(Collections::Generic::IEnumerable<Linq::Enumerable::NamedValue> const& values)
{
    // Keeps the order of enumeration, since that order is what the callers check.
    std::vector<std::string> names;
    for (auto const& entry : values) {
        names.emplace_back(std::to_string(entry.Key()) + ":" + entry.Value().c_str());
    }
    return names;
}

} // namespace

TEST(FlagsEnumTest, TextValidityAndParsingOfAnyTable)
{
    struct Case {
        int value;
        char const* text;
        bool valid;
    };
    // Names come in key order: 11 is 1 + 2 + 8. One unnamed bit turns the whole text into a
    // number, so 5 prints as "5" and not as "Left" with a rest.
    Case const cases[] = {
        {0, "0", false},          {1, "Left", true},          {11, "Left, Right, Centre", true},
        {9, "Left, Centre", true}, {4, "4", false},            {5, "5", false},
        {0x40000009, "Left, Centre, High", true},
        // A sign bit has no name: the number is printed, not the named bits.
        {-2147483647, "-2147483647", false},                   {-1, "-1", false},
    };
    for (Case const& c : cases) {
        EXPECT_STREQ(c.text, Channels(c.value).ToString().c_str()) << c.value;
        EXPECT_EQ(c.valid, Channels(c.value).IsValid()) << c.value;
    }

    struct Parse {
        char const* text;
        bool ok;
        int value;
    };
    // A number is accepted alone, even 7 with its unnamed bit, but not as an item of a list.
    Parse const parses[] = {
        {"Centre,Left", true, 9}, {"  Right  ", true, 2}, {"7", true, 7}, {" 7 ", true, 7},
        {"Right, 1", false, 2},   {"", false, 0},         {"Left,", false, 1},
    };
    for (Parse const& p : parses) {
        // Starting from 99 shows that a failed parse also writes the result: it holds the sum
        // reached so far, 2 for "Right, 1", 1 for "Left," and 0 for empty text.
        Channels result(99);
        EXPECT_EQ(p.ok, Channels().TryParse(String(p.text), false, result)) << p.text;
        EXPECT_EQ(p.value, result.Value()) << p.text;
    }
    // Repeated names add up, and a long run of them wraps instead of overflowing.
    std::string many = "Centre";
    // One name plus 40 times 8 makes 321, so the sum is 2568; combining the bits with OR would
    // give 8.
    for (int i = 0; i < 40; ++i) {
        many += ",Centre,Centre,Centre,Centre,Centre,Centre,Centre,Centre";
    }
    Channels big;
    EXPECT_TRUE(Channels().TryParse(String(many.c_str()), false, big));
    EXPECT_EQ(8 * 321, big.Value());
    // Twice 0x40000000 is 2147483648, which wraps to the smallest int. The 2568 left in big must
    // not be added in.
    EXPECT_TRUE(Channels().TryParse(String("High, High"), false, big));
    // Written as a subtraction because 2147483648 does not fit in an int literal.
    EXPECT_EQ(-2147483647 - 1, big.Value());
    EXPECT_STREQ("-2147483648", big.ToString().c_str());

    EXPECT_THROW(Channels().TryParse(String("Left"), false, NullResult()), ArgumentNullException);
}

TEST(FlagsEnumTest, ReverseGivesANewListLastFirst)
{
    SortedDictionary<int, String> table;
    EXPECT_TRUE(Names(*Linq::Enumerable::Reverse(table)).empty());
    // Added out of order so that the sorted order 1, 2, 3 and its reverse both differ from the
    // order of insertion.
    table.Add(3, String("c"));
    table.Add(1, String("a"));
    table.Add(2, String("b"));
    EXPECT_EQ((std::vector<std::string>{"3:c", "2:b", "1:a"}), Names(*Linq::Enumerable::Reverse(table)));
    // The source must still enumerate forwards after being reversed.
    EXPECT_EQ((std::vector<std::string>{"1:a", "2:b", "3:c"}), Names(table));
    EXPECT_THROW(
        Linq::Enumerable::Reverse(Jvx::Ref<Collections::Generic::IEnumerable<Linq::Enumerable::NamedValue>>::Null()),
        ArgumentNullException);
}

TEST(FlagsEnumTest, LibraryTablesFilledOnceFromAnyThread)
{
    using IO::FileMode;
    using IO::FileShare;
    using Threading::ThreadPriority;
    using Threading::ThreadState;
    std::vector<std::thread> threads;
    // Has its full size before the threads start, and each thread writes only its own element, so
    // no lock is needed.
    std::vector<Collections::Generic::IDictionary<int, String> const*> seen(8);
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop goes on changing it.
        threads.emplace_back([&seen, i] {
            // Threads i and i + 4 ask for the same class, so two of them may race to fill each
            // table. The enumeration objects are temporaries; the stored pointers stay good
            // because the tables outlive them.
            switch (i % 4) {
            case 0: seen[i] = &FileMode(FileMode::Open).GetValues(); break;
            case 1: seen[i] = &FileShare(FileShare::Read).GetValues(); break;
            case 2: seen[i] = &ThreadState(ThreadState::Running).GetValues(); break;
            default: seen[i] = &ThreadPriority(ThreadPriority::Normal).GetValues(); break;
            }
        });
    }
    // All threads must have ended before seen is read.
    for (std::thread& t : threads) {
        t.join();
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i], seen[i + 4]);
    }
    EXPECT_EQ(6, seen[0]->Count());
    EXPECT_EQ(6, seen[1]->Count());
    EXPECT_EQ(10, seen[2]->Count());
    EXPECT_EQ(5, seen[3]->Count());
    EXPECT_NE(static_cast<void const*>(seen[0]), static_cast<void const*>(seen[1]));

    struct Case {
        // A reference to the base, so the calls go through it; the named objects below must
        // outlive the cases.
        EnumDeprecated const& value;
        char const* text;
        bool valid;
    };
    FileMode const append(FileMode::Append);
    FileMode const seven(7);
    FileShare const inheritable(FileShare::Inheritable);
    FileShare const five(5);
    ThreadPriority const highest(ThreadPriority::Highest);
    // Combined as Stopped, then Background, yet the text lists Background first: the order follows
    // the table, not the expression.
    ThreadState const stopped(ThreadState::Stopped | ThreadState::Background);
    Case const cases[] = {
        {append, "Append", true},           {seven, "7", false},       {inheritable, "Inheritable", true},
        {five, "5", false},                 {highest, "Highest", true}, {stopped, "Background, Stopped", true},
    };
    for (Case const& c : cases) {
        EXPECT_STREQ(c.text, c.value.ToString().c_str());
        EXPECT_EQ(c.valid, c.value.IsValid()) << c.text;
    }

    // The services of the base: parsing by name, equality within one class.
    FileMode parsed(FileMode::Open);
    // The flag true ignores case. The same object does the parsing and receives the result.
    EXPECT_TRUE(parsed.TryParse(String("truncate"), true, parsed));
    EXPECT_EQ(FileMode::Truncate, static_cast<int>(parsed));
    EXPECT_FALSE(FileShare(FileShare::Read).Equals(FileMode(FileMode::CreateNew)));
    EXPECT_TRUE(FileShare(FileShare::Read).Equals(FileShare(1)));
    EXPECT_LT(FileMode(FileMode::Create).CompareTo(FileMode(FileMode::Open)), 0);
    ThreadState state;
    EXPECT_TRUE(ThreadState::TryParse(String("Aborted, Unstarted"), false, state));
    EXPECT_EQ(ThreadState::Aborted | ThreadState::Unstarted, static_cast<int>(state));
}

}  // namespace FlagsEnumTestCases
}  // namespace
