/*
 * Checks the stringer, which builds a JSON document call by call and gives out its compact text
 * once the outermost container is closed. Two tables of call sequences cover the documents that
 * must come out and the calls that must be refused; after a refusal the same document is carried
 * on, to show that its state was kept. Further cases cover the depth limit, reuse of one stringer
 * for several documents, and null references. One case replaces cJSON's process-wide hooks with
 * counting ones for a while, and has to put the library's hooks back before it ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Boolean.hpp"
#include "Core/System/Double.hpp"
#include "Core/System/EnumDeprecated.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/Int64.hpp"
#include "Core/System/Ref.hpp"
#include "Core/System/Single.hpp"
#include "Core/System/UInt32.hpp"
#include "Core/System/UInt64.hpp"
#include "Qrv/Serialization/Json/JSONAllocator.h"
#include "Qrv/Serialization/Json/JSONArray.h"
#include "Qrv/Serialization/Json/JSONObject.h"
#include "Qrv/Serialization/Json/JSONStringer.h"

#include <cJSON.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace JSONStringerTestsCases {

namespace {

using Jvx::System::String;
using Qrv::Serialization::Json::JSONArray;
using Qrv::Serialization::Json::JSONObject;
using Qrv::Serialization::Json::JSONStringer;
using Steps = std::function<void(JSONStringer&)>;

// Turns the library's text into UTF-8 bytes that compare directly with the expected literals.
std::string Text(String const& s)
{
    return s.Text().bytes();
}

// ---- documents built call by call

struct BuildCase {
    char const* name;
    // Runs on a new stringer and must close every container it opens, since the text is asked for
    // right afterwards.
    Steps steps;
    char const* expected;
};

// A key stays in force until the next Key call, so Key("a").Value(1).Value(2) writes "a" twice,
// and a nested object starts with the key of its parent. NaN has no JSON form and comes out as
// null; enumerations come out as their number. The 64-bit row uses 10^15 + 1, which lies below
// 2^53 and is therefore held exactly by a double.
BuildCase const buildCases[] = {
    {"empty object", [](JSONStringer& s) { s.Object().EndObject(); }, "{}"},
    {"empty array", [](JSONStringer& s) { s.Array().EndArray(); }, "[]"},
    {"array elements in order", [](JSONStringer& s) { s.Array().Value(1).NullValue().Value(true).EndArray(); },
     "[1,null,true]"},
    {"switch mode settings",
     [](JSONStringer& s) {
         s.Object().Key("ConfigMode").Value(2u).Key("SwitchType").Value(1u).EndObject();
     },
     R"({"ConfigMode":2,"SwitchType":1})"},
    {"the key stays for a second value", [](JSONStringer& s) { s.Object().Key("a").Value(1).Value(2).EndObject(); },
     R"({"a":1,"a":2})"},
    {"the key stays for a nested object",
     [](JSONStringer& s) { s.Object().Key("k").Object().Value(1).EndObject().EndObject(); }, R"({"k":{"k":1}})"},
    {"containers in an array",
     [](JSONStringer& s) {
         s.Array().Array().Value(1).EndArray().Object().Key("x").Value(2).EndObject().Array().EndArray().EndArray();
     },
     R"([[1],{"x":2},[]])"},
    {"a non-ASCII key names values and containers alike",
     [](JSONStringer& s) { s.Object().Key("Größe").Value(1).Object().EndObject().Array().EndArray().EndObject(); },
     R"({"Größe":1,"Größe":{},"Größe":[]})"},
    {"plain values",
     [](JSONStringer& s) {
         s.Array()
             .Value(4294967295u)
             .Value(-5)
             .Value(5000000000ULL)
             .Value(-5000000000LL)
             .Value(0.5)
             .Value(false)
             .ValueString("é\"\n")
             .ValueEnum(Jvx::System::EnumDeprecated(3))
             .Value(std::nan(""))
             .EndArray();
     },
     R"([4294967295,-5,5000000000,-5000000000,0.5,false,"é\"\n",3,null])"},
    {"boxed values",
     [](JSONStringer& s) {
         using namespace Jvx::System;
         s.Array()
             .Value(Int64(-9))
             .Value(UInt64(9))
             .Value(Int32(-3))
             .Value(UInt32(3))
             .Value(Boolean(true))
             .Value(String("s"))
             .Value(EnumDeprecated(4))
             .Value(Double(2.25))
             .Value(Jvx::Ref<Object>::Null())
             .EndArray();
     },
     R"([-9,9,-3,3,true,"s",4,2.25,null])"},
    {"64-bit integers within the exact range of a double",
     [](JSONStringer& s) { s.Array().Value(-1000000000000001LL).Value(1000000000000001ULL).EndArray(); },
     "[-1000000000000001,1000000000000001]"},
};

TEST(JSONStringerBuild, DocumentsComeOutCompact)
{
    for (BuildCase const& c : buildCases) {
        SCOPED_TRACE(c.name);
        // A new stringer for each row, because a pending key outlives its document and would
        // otherwise leak into the next row.
        JSONStringer stringer;
        c.steps(stringer);
        EXPECT_EQ(Text(stringer.ToString()), c.expected);
        // Both ways of getting the text must agree, and asking for it once must not use it up.
        EXPECT_EQ(Text(stringer.GetString()), c.expected);
    }
}

TEST(JSONStringerBuild, SettingsTextReadsBackThroughTheObjectModel)
{
    JSONStringer stringer;
    // 4000000000 is above the int limit of 2147483647, so it survives only if writing and reading
    // both treat it as unsigned.
    stringer.Object().Key("ConfigMode").Value(4000000000u).Key("SwitchType").Value(0u).EndObject();
    JSONObject json{stringer.ToString()};
    unsigned int mode = 0;
    unsigned int type = 9;
    EXPECT_TRUE(json.Get("ConfigMode", mode));
    EXPECT_TRUE(json.Get("SwitchType", type));
    EXPECT_EQ(mode, 4000000000u);
    EXPECT_EQ(type, 0u);
}

// ---- refusals: each throws FormatException and changes nothing, so the
// document can still be finished

struct RefusalCase {
    char const* name;
    // Brings the stringer into the state in which the next call is wrong; empty when no document
    // is to be open.
    Steps before;
    Steps refused;
    // Finishes the document from exactly the state that "before" left, so it works only if the
    // refused call changed neither the depth nor the key nor the tree.
    Steps after;
    char const* expected; // text once finished; "" when no document was open
};

// A value needs an open container, and inside an object also a key; a key needs an open object; a
// close must match the innermost container. In the row expecting [[]] both arrays are still open
// after the wrong close, so two EndArray calls follow. Asking for the text of an open document is
// refused in the same way as a misplaced value.
RefusalCase const refusalCases[] = {
    {"a value with no document open", [](JSONStringer&) {}, [](JSONStringer& s) { s.Value(1); },
     [](JSONStringer&) {}, ""},
    {"a key with no document open", [](JSONStringer&) {}, [](JSONStringer& s) { s.Key("a"); },
     [](JSONStringer&) {}, ""},
    {"a close with no document open", [](JSONStringer&) {}, [](JSONStringer& s) { s.EndObject(); },
     [](JSONStringer&) {}, ""},
    {"a key inside an array", [](JSONStringer& s) { s.Array(); }, [](JSONStringer& s) { s.Key("a"); },
     [](JSONStringer& s) { s.Value(1).EndArray(); }, "[1]"},
    {"a value in an object without a key", [](JSONStringer& s) { s.Object(); },
     [](JSONStringer& s) { s.Value(1); }, [](JSONStringer& s) { s.Key("a").Value(2).EndObject(); }, R"({"a":2})"},
    {"an object in an object without a key", [](JSONStringer& s) { s.Object(); },
     [](JSONStringer& s) { s.Object(); }, [](JSONStringer& s) { s.EndObject(); }, "{}"},
    {"an array in an object without a key", [](JSONStringer& s) { s.Object(); },
     [](JSONStringer& s) { s.Array(); }, [](JSONStringer& s) { s.EndObject(); }, "{}"},
    {"EndArray closing an object", [](JSONStringer& s) { s.Object(); }, [](JSONStringer& s) { s.EndArray(); },
     [](JSONStringer& s) { s.EndObject(); }, "{}"},
    {"EndObject closing an array", [](JSONStringer& s) { s.Array().Array(); },
     [](JSONStringer& s) { s.EndObject(); }, [](JSONStringer& s) { s.EndArray().EndArray(); }, "[[]]"},
    {"a JSON object as a value", [](JSONStringer& s) { s.Object().Key("k"); },
     [](JSONStringer& s) { s.Value(JSONObject()); }, [](JSONStringer& s) { s.EndObject(); }, "{}"},
    {"a JSON array as a value", [](JSONStringer& s) { s.Array(); }, [](JSONStringer& s) { s.Value(JSONArray()); },
     [](JSONStringer& s) { s.EndArray(); }, "[]"},
    {"a value of an unsupported class", [](JSONStringer& s) { s.Array(); },
     [](JSONStringer& s) { s.Value(Jvx::System::Single(1.0f)); }, [](JSONStringer& s) { s.EndArray(); }, "[]"},
    {"the text while a document is open", [](JSONStringer& s) { s.Object(); },
     [](JSONStringer& s) { (void)s.ToString(); }, [](JSONStringer& s) { s.EndObject(); }, "{}"},
    {"a reference to the text while a document is open", [](JSONStringer& s) { s.Array(); },
     [](JSONStringer& s) { (void)s.GetString(); }, [](JSONStringer& s) { s.EndArray(); }, "[]"},
};

TEST(JSONStringerRefusals, ThrowAndChangeNothing)
{
    for (RefusalCase const& c : refusalCases) {
        SCOPED_TRACE(c.name);
        JSONStringer stringer;
        c.before(stringer);
        // Only this step may throw; an exception from "before" or "after" would escape and fail
        // the test.
        EXPECT_THROW(c.refused(stringer), Jvx::System::FormatException);
        c.after(stringer);
        EXPECT_EQ(Text(stringer.ToString()), c.expected);
    }
}

TEST(JSONStringerNesting, TwentyLevelsAndNoMore)
{
    JSONStringer stringer;
    stringer.Object().Key("k");
    // The first object is already open, so counting from 1 ends at exactly MaxDepth levels. No
    // further Key calls are needed because "k" stays in force for each nested object.
    for (int i = 1; i < JSONStringer::MaxDepth; ++i) {
        stringer.Object();
    }
    EXPECT_THROW(stringer.Object(), Jvx::System::FormatException);
    EXPECT_THROW(stringer.Array(), Jvx::System::FormatException);
    // The refusal left the depth alone: the document still closes.
    stringer.Value(1);
    for (int i = 0; i < JSONStringer::MaxDepth; ++i) {
        stringer.EndObject();
    }
    std::string expected;
    // With a depth of 3 this would give {"k":{"k":{"k":1}}}: two openings from the loop, the
    // innermost with the value, then three closing braces.
    for (int i = 1; i < JSONStringer::MaxDepth; ++i) {
        expected += R"({"k":)";
    }
    expected += R"({"k":1)" + std::string(JSONStringer::MaxDepth, '}');
    EXPECT_EQ(Text(stringer.ToString()), expected);
    // The deepest document the stringer can write must also be accepted by the parser.
    EXPECT_NO_THROW(JSONObject{stringer.ToString()});
}

TEST(JSONStringerDocuments, ANewDocumentReplacesTheTextWhenItIsClosed)
{
    JSONStringer stringer;
    EXPECT_EQ(Text(stringer.ToString()), "");
    stringer.Object().Key("a").Value(1).EndObject();
    EXPECT_EQ(Text(stringer.ToString()), R"({"a":1})");
    stringer.Array().Value(2);
    // The text of the former document is not handed out while a new one is open, so a caller
    // cannot take the old text for the new.
    EXPECT_THROW(stringer.ToString(), Jvx::System::FormatException);
    stringer.EndArray();
    EXPECT_EQ(Text(stringer.ToString()), "[2]");
    // The pending key of the former document is still in force.
    stringer.Object().Value(3).EndObject();
    EXPECT_EQ(Text(stringer.ToString()), R"({"a":3})");
}

// Counts the blocks cJSON holds, through hooks of its own in place of the
// library's (both are malloc and free, so blocks may cross between them).
std::atomic<long> liveBlocks{0};
// Only ever grows. It proves that the counting hooks were in use, since a live count of 0 would
// also result if they had never been called.
std::atomic<long> allocatedBlocks{0};

// A failed allocation is passed on as null and not counted, so the two counters reflect real
// blocks only.
void* CountingAllocate(std::size_t size)
{
    void* block = std::malloc(size);
    if (block != nullptr) {
        ++liveBlocks;
        ++allocatedBlocks;
    }
    return block;
}

void CountingFree(void* block)
{
    // free() accepts null, and a null here was never counted as a block, so it must not lower the
    // count.
    if (block != nullptr)
        --liveBlocks;
    std::free(block);
}

TEST(JSONStringerDocuments, AnAbandonedDocumentIsFreed)
{
    { JSONStringer first; } // the library has installed its hooks
    // The hooks are global to cJSON. They are set only after a first stringer has existed, so that
    // the library's own installation does not replace the counting ones later.
    cJSON_Hooks counting{};
    counting.malloc_fn = &CountingAllocate;
    counting.free_fn = &CountingFree;
    cJSON_InitHooks(&counting);
    {
        JSONStringer stringer;
        // Leaves three containers open on purpose. The inner scope makes the destructor run while
        // the counting hooks are still in place; later, its frees would not be counted.
        stringer.Object().Key("k").Array().Value(1).Object();
    }
    // The library's hooks go back before the checks, so other tests do not allocate through the
    // counters whatever the outcome.
    cJSON_Hooks library{};
    library.malloc_fn = &Qrv::Serialization::Json::JSONAllocator::MemoryAllocate;
    library.free_fn = &Qrv::Serialization::Json::JSONAllocator::MemoryFree;
    cJSON_InitHooks(&library);
    EXPECT_GT(allocatedBlocks.load(), 0);
    EXPECT_EQ(liveBlocks.load(), 0) << "blocks of the open tree left behind";
}

TEST(JSONStringerDocuments, NullTextsAndEnumerationsGiveNull)
{
    JSONStringer stringer;
    // Both calls take a typed null reference and write a null element; neither skips the element
    // nor throws.
    stringer.Array()
        .ValueString(Jvx::Ref<String>::Null())
        .ValueEnum(Jvx::Ref<Jvx::System::EnumDeprecated>::Null())
        .EndArray();
    EXPECT_EQ(Text(stringer.ToString()), "[null,null]");
}

} // namespace

}  // namespace JSONStringerTestsCases
}  // namespace
