/*
 * Checks how CConfigModel stores typed parameter values (integers, texts, raw bytes) in one blob
 * and which return code each access gives. The tests write through Set and read back through Get,
 * and look at the bytes themselves through GetValuePointer where layout matters. Compare and
 * Equals are then checked on pairs of models that differ in known slots. Some models wrap a
 * ConfigData that the test owns, which lets a test change bytes beneath the model or see whether a
 * write reached the outside blob. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ParameterStore/ConfigModel.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConfigModelTestsCases {

using namespace Qrv::Tavrolix::Configuration::Data;

// The out arguments are filled with non-zero values first, so a zero or empty result can only come
// from Get itself.
TEST(ConfigModel, FreshModelReadsZerosEverywhere)
{
    CConfigModel model;
    unsigned int value = 1;
    EXPECT_EQ(model.Get(CFG_PARAM_NB_AUDIO_XFER_CODA, value), CFG_RC_OK);
    EXPECT_EQ(value, 0u);
    char text[128];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(model.Get(CFG_PARAM_KEYWORD_FILENAME, text, sizeof text), CFG_RC_OK);
    EXPECT_STREQ(text, "");
    std::uint8_t raw[696];
    std::memset(raw, 1, sizeof raw);
    EXPECT_EQ(model.Get(CFG_PARAM_SOM, static_cast<void*>(raw), sizeof raw), CFG_RC_OK);
    for (std::uint8_t b : raw)
        ASSERT_EQ(b, 0);
}

TEST(ConfigModel, TypedAccessCodes)
{
    CConfigModel model;
    unsigned int value = 7;
    char text[128] = {};
    std::uint8_t raw[1024] = {};
    struct Case
    {
        const char* what;
        CONFIGRETURNCODE actual;
        CONFIGRETURNCODE expected;
    };
    // The Get and Set calls run while this array is initialised, in the order listed and on the
    // same model; the loop below only compares the stored codes. Buffer sizes are checked against
    // the parameter, not its current text: the host name holds 8 characters, so 9 bytes pass and 8
    // are refused although the stored text is still empty. Raw writes may be shorter than the slot
    // but not longer: 16 bytes fit the board infos, 17 do not.
    const Case cases[] = {
        {"int unknown id", model.Get(static_cast<CONFIGPARAM>(85), value), CFG_RC_INVALID_ARGUMENT},
        {"int beyond last", model.Get(static_cast<CONFIGPARAM>(25618), value), CFG_RC_INVALID_ARGUMENT},
        {"int of string", model.Get(CFG_PARAM_CONFIG_NAME, value), CFG_RC_WRONG_TYPE},
        {"text of int", model.Get(CFG_PARAM_VIDEO_MODE, text, sizeof text), CFG_RC_WRONG_TYPE},
        {"text exact buffer", model.Get(CFG_PARAM_NET_HOST_NAME, text, 9), CFG_RC_OK},
        {"text short buffer", model.Get(CFG_PARAM_NET_HOST_NAME, text, 8), CFG_RC_INVALID_ARGUMENT},
        {"text null buffer", model.Get(CFG_PARAM_NET_HOST_NAME, static_cast<char*>(nullptr), 128),
         CFG_RC_INVALID_ARGUMENT},
        {"raw of int", model.Get(CFG_PARAM_VIDEO_MODE, static_cast<void*>(raw), 1024), CFG_RC_WRONG_TYPE},
        {"raw short buffer", model.Get(CFG_PARAM_SIM, static_cast<void*>(raw), 383), CFG_RC_INVALID_ARGUMENT},
        {"set int unknown", model.Set(static_cast<CONFIGPARAM>(85), 1u), CFG_RC_INVALID_ARGUMENT},
        {"set int of raw", model.Set(CFG_PARAM_SIM, 1u), CFG_RC_WRONG_TYPE},
        {"set text too long", model.Set(CFG_PARAM_NET_HOST_NAME, "123456789"), CFG_RC_INVALID_ARGUMENT},
        {"set text exact", model.Set(CFG_PARAM_NET_HOST_NAME, "12345678"), CFG_RC_OK},
        {"set text of int", model.Set(CFG_PARAM_VIDEO_MODE, "1"), CFG_RC_WRONG_TYPE},
        {"set raw too long", model.Set(CFG_PARAM_VIDEO_BOARD_INFOS, raw, 17), CFG_RC_INVALID_ARGUMENT},
        {"set raw null", model.Set(CFG_PARAM_VIDEO_BOARD_INFOS, nullptr, 1), CFG_RC_INVALID_ARGUMENT},
        {"set raw exact", model.Set(CFG_PARAM_VIDEO_BOARD_INFOS, raw, 16), CFG_RC_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
    // The three integer reads in the table share this variable and all of them fail, so the
    // initial 7 must survive.
    EXPECT_EQ(value, 7u) << "a failed read leaves its out argument";
}

TEST(ConfigModel, ShorterTextLeavesTheOldTailBehindItsNul)
{
    CConfigModel model;
    ASSERT_EQ(model.Set(CFG_PARAM_CONFIG_NAME, "LONGER NAME"), CFG_RC_OK);
    // Writes 'A', 'B' and the terminator over bytes 0 to 2 only. Byte 3 onwards keeps the old
    // text, so slot + 3 still reads "GER NAME", while Get stops at the terminator.
    ASSERT_EQ(model.Set(CFG_PARAM_CONFIG_NAME, "AB"), CFG_RC_OK);
    auto* slot = reinterpret_cast<const char*>(model.GetValuePointer(CFG_PARAM_CONFIG_NAME));
    EXPECT_STREQ(slot, "AB");
    EXPECT_EQ(std::string(slot + 3), "GER NAME");
    char text[25];
    ASSERT_EQ(model.Get(CFG_PARAM_CONFIG_NAME, text, sizeof text), CFG_RC_OK);
    EXPECT_STREQ(text, "AB");
}

TEST(ConfigModel, ShortRawWriteReplacesOnlyItsLength)
{
    CConfigModel model;
    std::uint8_t ones[16];
    std::memset(ones, 1, sizeof ones);
    ASSERT_EQ(model.Set(CFG_PARAM_VIDEO_BOARD_INFOS, ones, 16), CFG_RC_OK);
    std::uint8_t twos[4] = {2, 2, 2, 2};
    // Only bytes 0 to 3 are replaced, so the checks sit on both sides of the boundary: byte 3 is
    // new, byte 4 still holds the earlier 1.
    ASSERT_EQ(model.Set(CFG_PARAM_VIDEO_BOARD_INFOS, twos, 4), CFG_RC_OK);
    std::uint8_t out[16];
    ASSERT_EQ(model.Get(CFG_PARAM_VIDEO_BOARD_INFOS, static_cast<void*>(out), 16), CFG_RC_OK);
    EXPECT_EQ(out[3], 2);
    EXPECT_EQ(out[4], 1);
}

TEST(ConfigModel, IntegersAreLittleEndianInTheBlob)
{
    CConfigModel model;
    ASSERT_EQ(model.Set(CFG_PARAM_QRV_LINE, 0x01020304u), CFG_RC_OK);
    // Reads the stored bytes directly, as Get would hide their order: the low byte 04 comes first
    // and the high byte 01 last. The distance checked below adds up to 128 + 144 + 212 + 64 = 548
    // bytes, so a change to the slots in between breaks this test.
    const std::uint8_t* slot = model.GetValuePointer(CFG_PARAM_QRV_LINE);
    EXPECT_EQ(slot[0], 4);
    EXPECT_EQ(slot[3], 1);
    // Identifier 54 is row 53 (84 assigned identifiers before the first gap).
    EXPECT_EQ(slot - model.GetValuePointer(CFG_PARAM_CONFIG_NAME), 128 + 36 * 4 + 212 + 16 * 4);
}

TEST(ConfigModel, RecordReadFillsOnlyTheFieldOfItsType)
{
    CConfigModel model;
    ASSERT_EQ(model.Set(CFG_PARAM_NB_PLAYER, 3u), CFG_RC_OK);
    PARAM_DATA data;
    // Marks every byte of the record, so that a field Get does not write can be recognised by its
    // 0x5A. The identifier must be set after this, since Get takes the parameter to read from the
    // descriptor.
    std::memset(&data, 0x5A, sizeof data);
    data.descriptor.id = CFG_PARAM_NB_PLAYER;
    ASSERT_EQ(model.Get(data), CFG_RC_OK);
    EXPECT_EQ(data.value, 3u);
    EXPECT_STREQ(data.descriptor.name, "CFG_PARAM_NB_PLAYER");
    EXPECT_EQ(data.text[0], 0x5A);
    EXPECT_EQ(data.raw[0], 0x5A);
    data.descriptor.id = static_cast<CONFIGPARAM>(85);
    EXPECT_EQ(model.Get(data), CFG_RC_INVALID_ARGUMENT);
}

TEST(ConfigModel, CompareAndEquals)
{
    CConfigModel a;
    CConfigModel b;
    EXPECT_TRUE(a.Compare(a).Empty());
    ASSERT_EQ(b.Set(CFG_PARAM_CONFIG_NAME, "X"), CFG_RC_OK);
    // The result lists the identifiers whose values differ, so one changed text gives exactly one
    // entry.
    auto const differences = a.Compare(b);
    ASSERT_EQ(differences.Size(), 1u);
    EXPECT_EQ(differences[0], CFG_PARAM_CONFIG_NAME);
    EXPECT_FALSE(a.Equals(b));
    EXPECT_FALSE(a.Equals(b, CFG_PARAM_CONFIG_NAME));
    EXPECT_TRUE(a.Equals(b, CFG_PARAM_VIDEO_MODE));
    EXPECT_TRUE(a.Equals(b, 0ull));                  // selects no row
    EXPECT_TRUE(a.Equals(b, 1ull << 4));             // not the name's category
    EXPECT_FALSE(a.Equals(b, CFG_CATEGORY_CONFIG_NAME));
    // An identifier without a row is never equal, even though neither model holds a value for it;
    // a zero category mask, by contrast, compares nothing and gives true.
    EXPECT_FALSE(a.Equals(b, static_cast<CONFIGPARAM>(85)));
}

// The comparison of whole blobs passes over blocks of equal bytes: it must
// still find a difference in the first and the last slot and in a raw value,
// and take a text that differs only after its end as equal.
TEST(ConfigModel, CompareFindsEveryDifferenceOfTheBlob)
{
    // The blobs are declared before the models that wrap them, so they outlive them. Holding them
    // here lets the test copy or flip bytes later without going through Set.
    ConfigData left, right;
    CConfigModel a(MakeUndeletableDataPointer(&left));
    CConfigModel b(MakeUndeletableDataPointer(&right));
    const PARAMDESCRIPTOR* rows = CConfigModel::Definitions().descriptors;
    CONFIGPARAM lastInteger = CFG_PARAM_NONE;
    // Rows are walked in table order and each integer row overwrites the previous find, which
    // leaves the last one.
    for (unsigned r = 0; r < CFG_PARAM_COUNT; ++r)
        if (rows[r].type == CFG_TYPE_INTEGER)
            lastInteger = rows[r].id;
    ASSERT_EQ(b.Set(lastInteger, 7u), CFG_RC_OK);
    ASSERT_EQ(b.Set(CFG_PARAM_NB_PLAYER, 3u), CFG_RC_OK);
    std::uint8_t board[16] = {};
    // Only the final byte of the raw value differs, so a comparison that stops early would miss
    // it.
    board[15] = 1;
    ASSERT_EQ(b.Set(CFG_PARAM_VIDEO_BOARD_INFOS, board, sizeof board), CFG_RC_OK);
    // Same text, other bytes after its terminator.
    b.GetValuePointer(CFG_PARAM_CONFIG_NAME)[100] = 'z';
    auto const differences = a.Compare(b);
    ASSERT_EQ(differences.Size(), 3u);
    EXPECT_TRUE(differences.Contains(lastInteger));
    EXPECT_TRUE(differences.Contains(CFG_PARAM_NB_PLAYER));
    EXPECT_TRUE(differences.Contains(CFG_PARAM_VIDEO_BOARD_INFOS));
    EXPECT_TRUE(b.Compare(a) == differences);
    // Copies the bytes only; both models keep pointing at their own blob and see the new content
    // at once.
    right = left;
    EXPECT_TRUE(a.Compare(b).Empty());
    // One flipped bit in the very first byte must be reported as one differing parameter.
    left.blob[0] ^= 1;
    EXPECT_EQ(a.Compare(b).Size(), 1u);
}

TEST(ConfigModel, AssignmentDetachesFromAnExternalBlob)
{
    ConfigData shared;
    CConfigModel live(MakeUndeletableDataPointer(&shared));
    EXPECT_TRUE(live.HasExternalData());
    ASSERT_EQ(live.Set(CFG_PARAM_NB_PLAYER, 2u), CFG_RC_OK);
    CConfigModel copy;
    // Assignment gives the target its own blob instead of sharing the source's, so the 5 written
    // to the copy below leaves the live model at 2.
    copy = live;
    EXPECT_FALSE(copy.HasExternalData());
    ASSERT_EQ(copy.Set(CFG_PARAM_NB_PLAYER, 5u), CFG_RC_OK);
    unsigned int value = 0;
    ASSERT_EQ(live.Get(CFG_PARAM_NB_PLAYER, value), CFG_RC_OK);
    EXPECT_EQ(value, 2u);
    // The model that wrapped the blob detaches too when assigned.
    live = copy;
    EXPECT_FALSE(live.HasExternalData());
    // The shared blob must still hold the 2 from the first write: the 5 taken over by assignment
    // and this 6 both went to the model's own blob.
    ASSERT_EQ(live.Set(CFG_PARAM_NB_PLAYER, 6u), CFG_RC_OK);
    EXPECT_EQ(LoadLe32(shared.blob + CConfigModel::Definitions().Offset(CFG_PARAM_NB_PLAYER)), 2u);
}

TEST(ConfigModel, CopyDataFromCopiesTheWholeBlob)
{
    CConfigModel a;
    CConfigModel b;
    ASSERT_EQ(a.Set(CFG_PARAM_TIMECODE_SOURCE, 1u), CFG_RC_OK);
    // Only one parameter was set, but Equals without a selection compares all of them.
    EXPECT_EQ(b.CopyDataFrom(a.Adapter()), CFG_RC_OK);
    EXPECT_TRUE(b.Equals(a));
}

TEST(ConfigModel, DeleterWithoutFunctionThrows)
{
    // A default-constructed deleter holds no function, so calling it throws, even for a null
    // pointer.
    CustomDataDeleter empty;
    EXPECT_THROW(empty(nullptr), std::bad_function_call);
}

}  // namespace ConfigModelTestsCases
}  // namespace
