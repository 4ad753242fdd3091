#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Runtime/Serialization/SerializationInfo.hpp"

using namespace Jvx::System;
using namespace Jvx::System::Runtime::Serialization;

namespace {

// Writes two numbers as text, the way a value type writes its fields.
class Point : public Object, public ISerializable {
public:
    void GetObjectData(SerializationInfo& info) const override
    {
        info.AddValue(String("X"), String("3"));
        info.AddValue(String("Y"), String("4"));
    }
};

std::vector<std::string> Names(SerializationInfo const& info)
{
    std::vector<std::string> names;
    Jvx::Up<Collections::Generic::IEnumerator<SerializationInfo::Pair>> e = info.GetEnumerator();
    while (e->MoveNext()) {
        names.emplace_back(e->Current().Key().c_str());
    }
    return names;
}

} // namespace

TEST(SerializationInfoTest, AddAndRead)
{
    SerializationInfo info;
    info.AddValue(String("b"), String("1"));
    info.AddValue(String("B"), String("2"));
    info.AddValue(String("a"), String("3"));
    EXPECT_EQ((std::vector<std::string>{"B", "a", "b"}), Names(info));
    EXPECT_STREQ("2", info.GetString(String("B")).c_str());
    EXPECT_THROW(info.GetString(String("c")), ArgumentException);

    EXPECT_THROW(info.AddValue(String("b"), String("other")), ArgumentException);
    EXPECT_STREQ("1", info.GetString(String("b")).c_str());
    EXPECT_THROW(info.AddValue(String("n"), Jvx::Sp<Object>(), String("Object")), ArgumentNullException);

    // A String read as a String is the stored box itself.
    Jvx::Sp<String> shared = info.GetValue<String>(String("a"));
    EXPECT_EQ(shared.ToPointer(), &info.GetObject(String("a")));
}

TEST(SerializationInfoTest, NestedBags)
{
    SerializationInfo info;
    Point p;
    info.AddValue(String("point"), p);
    auto& nested = dynamic_cast<SerializationInfo&>(info.GetObject(String("point")));
    EXPECT_NE(std::string::npos, std::string(nested.TypeName().c_str()).find("Point"));
    EXPECT_EQ((std::vector<std::string>{"X", "Y"}), Names(nested));
    EXPECT_STREQ("4", nested.GetString(String("Y")).c_str());
    // A nested bag is no String, but it has a text.
    EXPECT_THROW(info.GetValue<Point>(String("point")), SerializationException);
    EXPECT_FALSE(info.GetString(String("point")).IsEmpty());
    EXPECT_THROW(info.AddValue(String("point"), p, String("Again")), ArgumentException);
    try {
        info.GetValue<Point>(String("point"));
    } catch (SerializationException const& e) {
        EXPECT_STREQ("Serialization error.", e.Message().c_str());
    }
}
