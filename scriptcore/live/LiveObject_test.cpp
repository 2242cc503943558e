#include "scriptcore/live/LiveObject.h"

#include <gtest/gtest.h>

#include <string>

#include "scriptcore/Error.h"
#include "scriptcore/live/UnitValue.h"
#include "scriptcore/testing/LibraryEnvironment.h"
#include "scriptcore/testing/TextOf.h"

using namespace QzCore;

namespace {

std::string text(const String& s)
{
    return QzCore::testing::textOf(s);
}

class Counted : public Refcountable {
public:
    explicit Counted(int& deaths) : mDeaths(deaths) {}
    ~Counted() override { ++mDeaths; }
    int& mDeaths;
};

}  // namespace

TEST(LiveObject, DynamicPropertiesInCreationOrder)
{
    auto* o = new LiveObject("Thing", true);
    EXPECT_EQ(text(o->getClassName()), "Thing");
    ASSERT_EQ(o->put(String("a"), Variant(1), 0, nullptr), 0);
    ASSERT_EQ(o->put(String("b"), Variant(2), 0, nullptr), 0);
    ASSERT_EQ(o->put(String("c"), Variant(3), 0, nullptr), 0);
    Variant v;
    EXPECT_EQ(o->get(String("c"), v, nullptr), 0);
    EXPECT_EQ(v.getDouble(), 3);
    SimpleArray ids;
    EXPECT_EQ(o->enumerate(ids, kEnumReadWrite), 0);
    ASSERT_EQ(ids.count(), 3);
    String name;
    o->getNameForID(int(ids[0]), name, 0);
    EXPECT_EQ(text(name), "a") << "creation order, not the found-first order";
    EXPECT_EQ(o->deleteID(int(ids[1])), 0);
    SimpleArray after;
    o->enumerate(after, kEnumReadWrite);
    EXPECT_EQ(after.count(), 2);

    EXPECT_EQ(o->defineIDForName(String("a"), 77, 0), 40);
    int id;
    InfoType type;
    EXPECT_EQ(o->getIDForName(String("A"), id, type, kLangJavaScript), 2);
    EXPECT_EQ(o->getIDForName(String("A"), id, type, kLangCaseless), 0);

    Error error;
    EXPECT_EQ(o->put(String("zz"), Variant(1), -1, &error), 2);
    String full;
    error.getFullText(full);
    EXPECT_EQ(text(full), "zz is undefined");
    o->release();

    LiveObject fixed("Fixed", false);
    EXPECT_EQ(fixed.put(String("x"), Variant(1), 0, nullptr), 55);
    EXPECT_EQ(text(LiveObject("", false).getClassName()), "Object");
}

TEST(LiveObject, HostDataValidityAndEquality)
{
    int deaths = 0;
    auto* data = new Counted(deaths);
    {
        LiveObject o("Holder", true);
        o.setData(data);
        EXPECT_EQ(data->mRefCount, 2);
        data->release();
        EXPECT_EQ(o.getData(), data);
        LiveObject twin("Holder", true);
        EXPECT_TRUE(o == twin);
        twin.setObjectID(4);
        EXPECT_FALSE(o == twin);
        o.invalidate();
        EXPECT_FALSE(o.isValid());
        EXPECT_FALSE(o == twin);
        Variant v;
        EXPECT_EQ(o.get(String("x"), v, nullptr), 45);
        o.revalidate();
        EXPECT_TRUE(o.isValid());
    }
    EXPECT_EQ(deaths, 1);
}

TEST(LiveObject, ArraysAndUnitValues)
{
    Array items;
    items += 1;
    items += 2;
    auto* live = new LiveArray(items, "List", 0, true);
    EXPECT_NE(live->getAs(kLiveCollectionTag), nullptr);
    ASSERT_NE(live->getAs(kLiveArrayDataTag), nullptr);
    EXPECT_EQ(*static_cast<const Array*>(live->getAs(kLiveArrayDataTag)), items);
    EXPECT_EQ(live->putByIndex(0, Variant(9), nullptr), 46) << "read-only";
    unsigned length = 0;
    live->getLength(length);
    EXPECT_EQ(length, 2u);
    String s;
    live->toString(s);
    EXPECT_EQ(text(s), "1,2");
    live->release();

    UnitValue pixels(0x70697865, 12);
    auto* unit = new UnitValueObject(&pixels);
    EXPECT_EQ(text(unit->getClassName()), "UnitValue");
    auto* held = static_cast<const UnitValue*>(unit->getAs(kUnitValueTag));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->mValue, 12);
    Variant value(*unit);
    EXPECT_EQ(value.doGetDouble(), 12);
    EXPECT_EQ(value.getDataType(), kUnitValue);
    unit->release();

    EXPECT_EQ(UnitValue(1, 2).cmp(UnitValue(1, 3)), -1);
    // Units without a base of their own are measured in the thread's base unit.
    EXPECT_EQ(UnitValue(1, 2).cmp(UnitValue(2, 2)), 0);
    UnitValue share(kUnitPercent, 50);
    share.mBaseType = kUnitPixel;
    share.mBaseValue = 10;
    EXPECT_EQ(share.cmp(UnitValue(2, 2)), 0x7FFFFFFF) << "pixels have no base type";
}

TEST(LiveObject, ParseValues)
{
    struct Case {
        const char* input;
        int code;
        const char* value;
        const char* rest;
    } cases[] = {
        {"12, next", 0, "12", " next"},
        {"'q\\'s'", 0, "q's", ""},
        {"null,", 0, "null", ""},
        {"true false", 0, "true", "false"},
        {"[1,[2,3]]", 0, "[1,[2,3]]", ""},
        {"{a: 1, 'b c': 'x'}", 0, "[object Object]", ""},
        {"@", 8, "", "@"},
        {"[1,", 8, "", "[1,"},
    };
    for (const Case& c : cases) {
        String in(c.input);
        Variant out;
        EXPECT_EQ(QzLiveObjectParseValue(in, out, 0x10000), c.code) << c.input;
        if (c.code == 0) {
            EXPECT_EQ(text(out.toString()), c.value) << c.input;
        }
        EXPECT_EQ(text(in), c.rest) << c.input;
    }
    String object("{a: 1, b: 'two'}");
    Variant out;
    ASSERT_EQ(QzLiveObjectParseValue(object, out, 0), 0);
    Variant b;
    EXPECT_EQ(out.getLiveObject()->get(String("b"), b, nullptr), 0);
    EXPECT_EQ(text(b.toString()), "two");
}
