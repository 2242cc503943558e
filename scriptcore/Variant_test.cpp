#include "scriptcore/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "scriptcore/Array.h"
#include "scriptcore/Error.h"
#include "scriptcore/HashTable.h"
#include "scriptcore/Rect.h"
#include "scriptcore/RegExp.h"
#include "scriptcore/live/LiveObject.h"
#include "scriptcore/live/UnitValue.h"
#include "scriptcore/testing/LibraryEnvironment.h"
#include "scriptcore/testing/TextOf.h"
#include "scriptengine/StubObject.h"

using namespace QzCore;

namespace {

std::string text(const String& s)
{
    return QzCore::testing::textOf(s);
}

std::string text(const Variant& v)
{
    return text(v.toString());
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

uint16_t low(const Variant& v)
{
    return v.getAttributes() & Variant::kLowAttributes;
}

// An engine object as the script engine shows it to the core.
class EngineObject : public StubObject {
public:
    explicit EngineObject(int& finalized) : mFinalized(finalized) {}
    void finalize() override { ++mFinalized; }
    LiveObject* getLiveObject() const override { return mLive; }
    void getClassName(String& name) const override { name = "Thing"; }
    void setData(Root* data) override { mData = data; }
    void setID(int id) override { mID = id; }
    bool getDefaultValue(Variant& value, bool asText) override
    {
        if (asText)
            value.setString("thing text");
        else
            value.setDouble(7.5);
        return true;
    }
    QzScript::Engine* getJorvexEngine() const override { return nullptr; }
    bool getArray(Array&) const override { return false; }
    int getObjectProperties(THashTable<Variant>&, int, Error*) const override { return 0; }
    int setObjectProperties(const THashTable<Variant>&, Error*) override { return 0; }
    bool isValid() const override { return true; }

    int& mFinalized;
    LiveObject* mLive = nullptr;
};

// The engine's own values hold engine objects the way its variant class does.
class EngineValue : public Variant {
public:
    EngineValue(StubObject& o, bool scriptReference)
    {
        mType = kScriptObject;
        mObject = &o;
        if (scriptReference)
            setAttributes(getAttributes() | kScriptReference);
        addJSRef();
    }
};

}  // namespace

TEST(VariantKinds, ConstructorsAndNumberAttributes)
{
    EXPECT_EQ(Variant().getType(), kUndefined);
    EXPECT_EQ(Variant(true).getType(), kBool);
    EXPECT_EQ(Variant("a").getType(), kString);
    EXPECT_EQ(Variant(static_cast<LiveObject*>(nullptr)).getType(), kNull);

    struct Case {
        Variant value;
        uint16_t attributes;
    } cases[] = {
        {Variant(5), Variant::kNumInt32 | Variant::kNumUInt32},
        {Variant(-5), Variant::kNumInt32},
        {Variant(2.5), 0},
    };
    for (Case& c : cases)
        EXPECT_EQ(low(c.value), c.attributes);

    Variant v;
    v.setInteger(5);
    EXPECT_EQ(low(v), Variant::kNumInt32);
    v.setNumAttrs();
    EXPECT_EQ(low(v), Variant::kNumFinite | Variant::kNumInt32 | Variant::kNumUInt32 | Variant::kNumRangesDone);
    v.setInteger(3000000000u);
    EXPECT_EQ(low(v), Variant::kNumUInt32);
    v.setNumAttrs();
    EXPECT_EQ(low(v), Variant::kNumFinite | Variant::kNumUInt32 | Variant::kNumRangesDone);

    v.setMinus0();
    EXPECT_EQ(low(v), Variant::kNumRangesDone | Variant::kNumMinusZero);
    EXPECT_TRUE(v.isFinite());
    EXPECT_FALSE(v.isNaN());
    EXPECT_EQ(v.validate(-1, 1), 47) << "no range bit";
    v.setDouble(-0.0);
    EXPECT_EQ(v.validate(-1, 1), 0);
    EXPECT_TRUE(v.isFinite());

    v.setNaN();
    EXPECT_TRUE(v.isNaN());
    EXPECT_FALSE(v.isFinite());
}

TEST(VariantKinds, EngineBitsSurviveSettersAndAssignment)
{
    Variant v(1);
    v.setAttributes(v.getAttributes() | 0x8400);
    v.setString("x");
    v = Variant(3.0);
    v.convert(kString);
    EXPECT_EQ(v.getAttributes() & 0xFE00, 0x8400);
}

TEST(VariantKinds, SetObjectID)
{
    Variant v(3, String("Thing"), nullptr);
    v.setObjectID(-5);
    EXPECT_EQ(v.getInteger(), 3);
    v.setObjectID(-11);
    EXPECT_EQ(v.getInteger(), -11);
    EXPECT_FALSE(v.hasUnassignedObjectData());
}

TEST(VariantText, TextOfEachKind)
{
    Array arr;
    arr += Variant(1);
    arr += Variant("a");
    struct Case {
        Variant value;
        const char* expected;
    } cases[] = {
        {Variant(), "undefined"},
        {Variant(nullptr, 0), "null"},
        {Variant(false), "false"},
        {Variant(42), "42"},
        {Variant(-7), "-7"},
        {Variant(0.5), "0.5"},
        {Variant(1e21), "1e+21"},
        {Variant(Point(3.9, -2.5)), "3:-2"},
        {Variant(Rect(1.5, 2, -3.9, 4)), "1:2--3:4"},
        {Variant(arr), "[1,a]"},
        {Variant(RegExp(String("a+b"), 0)), "a+b"},
        {Variant(UnitValue(kUnitNoType, 0)), "UnitValue 0.000000"},
    };
    for (Case& c : cases)
        EXPECT_EQ(text(c.value), c.expected);

    Variant n(12.25);
    n.toString();
    EXPECT_TRUE(n.getAttributes() & Variant::kTextCurrent);
    n.doToString(16);
    EXPECT_FALSE(n.getAttributes() & Variant::kTextCurrent);
    EXPECT_EQ(text(n.getString(1, 3)), "12.250");
}

TEST(VariantConversion, BooleanNumberInteger)
{
    EXPECT_FALSE(Variant(kNaN).getBool());
    EXPECT_FALSE(Variant(0).getBool());
    EXPECT_TRUE(Variant(UnitValue(kUnitNoType, kNaN)).getBool());
    EXPECT_TRUE(Variant("false").getBool());
    Array single;
    single += Variant(true);
    EXPECT_TRUE(Variant(single).getBool());
    EXPECT_FALSE(Variant(Array()).getBool());

    struct NumberCase {
        const char* text;
        double expected;
    } numbers[] = {{" 12 ", 12}, {"12abc", kNaN}, {"0x1A", 26}, {"010", 10}, {"", 0}};
    for (const NumberCase& c : numbers) {
        const double d = Variant(c.text).doGetDouble();
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(d)) << c.text;
        else
            EXPECT_EQ(d, c.expected) << c.text;
    }
    EXPECT_TRUE(std::isnan(Variant().doGetDouble()));
    EXPECT_EQ(Variant(nullptr, 0).doGetDouble(), 0);

    struct IntegerCase {
        double value;
        int expected;
    } integers[] = {{3000000000.0, -1294967296}, {5000000000.0, 705032704}, {1e20, 0},
                    {-3.7, -3},                  {kNaN, 0},                  {kInf, 0},
                    {-kInf, 0}};
    for (const IntegerCase& c : integers)
        EXPECT_EQ(Variant(c.value).getInteger(), c.expected) << c.value;

    struct ClampCase {
        double value;
        int min, max, expected;
    } clamps[] = {{3000000000.0, 0, 100, 100}, {-kInf, 0, 100, 0}, {kNaN, 0, 100, 0},
                  {42.9, 0, 100, 42},          {7, 10, 5, 10},     {kInf, 0, INT32_MAX, INT32_MAX}};
    for (const ClampCase& c : clamps)
        EXPECT_EQ(Variant(c.value).getInteger(c.min, c.max), c.expected) << c.value;
    EXPECT_EQ(Variant("55").getInteger(0, 50), 50);
}

TEST(VariantConversion, ConvertInPlace)
{
    Variant v("1,2,3");
    v.convert(kArray);
    ASSERT_EQ(v.getType(), kArray);
    ASSERT_EQ(v.getArray()->length(), 3u);
    EXPECT_EQ((*v.getArray())[2].getDouble(), 3);

    Variant u;
    u.convert(kArray);
    EXPECT_EQ(u.getArray()->length(), 0u);

    Variant p(Point(3, 4));
    p.convert(kArray);
    EXPECT_EQ(text(p), "[3,4]");

    Array pair;
    pair += Variant(3.7);
    pair += Variant(4);
    Variant q(pair);
    q.convert(kPoint);
    ASSERT_EQ(q.getType(), kPoint);
    EXPECT_EQ(q.getPoint()->x, 3);
    EXPECT_EQ(q.getPoint()->y, 4);

    Variant s("x");
    s.convert(kScriptObject);
    EXPECT_EQ(s.getType(), kNull);

    Variant n(0.1);
    n.convert(kUnitValue);
    ASSERT_EQ(n.getType(), kUnitValue);
    EXPECT_EQ(n.getUnitValue()->mType, kUnitNoType);
    EXPECT_EQ(n.getUnitValue()->mValue, 0.1);

    Variant r("a|b");
    r.convert(kRegExp);
    ASSERT_EQ(r.getType(), kRegExp);
    EXPECT_TRUE(r.getRegExp()->good());

    Variant live(pair);
    live.convert(kLiveObject);
    ASSERT_EQ(live.getType(), kLiveObject);
    ASSERT_NE(live.getArray(), nullptr);
    EXPECT_EQ(*live.getArray(), pair);
    EXPECT_EQ(live.getDataType(), kArray);
    live.convert(kArray);
    EXPECT_EQ(live.getType(), kArray);
    EXPECT_EQ(live.getArray()->length(), 2u);

    Variant b(2.0);
    b.convert(kBool);
    EXPECT_EQ(b.getType(), kBool);
    EXPECT_TRUE(b.getBool());
}

TEST(VariantCompare, Equality)
{
    EXPECT_FALSE(Variant(kNaN) == Variant(kNaN));
    EXPECT_TRUE(Variant(0.0) == Variant(-0.0));
    EXPECT_TRUE(Variant() == Variant());
    EXPECT_FALSE(Variant(1) == Variant("1"));
    Array a;
    a += Variant(1);
    Variant x(a), y(a);
    EXPECT_FALSE(x == y) << "two holders of one array";
    EXPECT_TRUE(x == x);
    EXPECT_TRUE(Variant(RegExp(String("ab"), 0)) == Variant(RegExp(String("ab"), 2)));
    EXPECT_FALSE(Variant(Point(kNaN, 1)) == Variant(Point(kNaN, 1)));
    EXPECT_TRUE(Variant(Point(1, 2)) == Variant(Point(1, 2)));
    EXPECT_TRUE(Variant(2, String("A"), nullptr) == Variant(2, String("A"), nullptr));
    EXPECT_FALSE(Variant(2, String("A"), nullptr) == Variant(2, String("B"), nullptr));
}

TEST(VariantCompare, Ordering)
{
    struct Case {
        Variant left, right;
        int sign;  // -1, 0, 1, or 2 for unordered
    } cases[] = {
        {Variant(), Variant(1), -1},
        {Variant(1), Variant(), 1},
        {Variant("a"), Variant(), 1},
        {Variant(5), Variant("10"), -1},
        {Variant("5"), Variant("10"), 1},
        {Variant(kNaN), Variant(1), 2},
        {Variant(-kInf), Variant(-kInf), 0},
        {Variant(-kInf), Variant(kInf), -1},
        {Variant(true), Variant(0), 1},
        {Variant(nullptr, 0), Variant(nullptr, 0), 0},
        {Variant(Point(1, 1)), Variant("1:1"), 0},
    };
    for (Case& c : cases) {
        const int r = c.left.compare(c.right);
        if (c.sign == 2)
            EXPECT_EQ(r, 2147483647);
        else
            EXPECT_EQ((r > 0) - (r < 0), c.sign) << text(c.left) << " vs " << text(c.right);
    }
}

TEST(VariantCopy, AssignmentAndSelfAssignment)
{
    Variant values[] = {Variant(), Variant(2.5), Variant("s"), Variant(Point(1, 2)), Variant(RegExp(String("q"), 1))};
    for (Variant& v : values) {
        const std::string before = text(v);
        const Variant& same = v;
        v = same;
        EXPECT_EQ(text(v), before);
    }
    Variant r(RegExp(String("q"), 1));
    Variant c = r;
    EXPECT_NE(c.getRegExp(), r.getRegExp()) << "a copy of its own";
    EXPECT_EQ(c.getRegExp()->getFlags(), 1);

    Variant s("text");
    Variant t;
    t = s;
    s.setString("changed");
    EXPECT_EQ(text(t), "text");
}

TEST(VariantObjects, LiveObjectReferencesAndText)
{
    auto* o = new LiveObject("Gadget", true);
    {
        Variant v(*o, 9);
        EXPECT_EQ(o->mRefCount, 2);
        EXPECT_EQ(text(*v.getTextHolder()), "Gadget");
        Variant w = v;
        EXPECT_EQ(o->mRefCount, 3);
        w.setLiveObject(*o);
        EXPECT_EQ(o->mRefCount, 3) << "assigning the same object";
        EXPECT_EQ(text(v), "[object Gadget]");
        EXPECT_TRUE(v.isValidObject());
        EXPECT_EQ(v.getInteger(10, 20), 10) << "the stored identifier, clamped";
        EXPECT_TRUE(v == w);
    }
    EXPECT_EQ(o->mRefCount, 1);
    o->release();
}

TEST(VariantObjects, EngineObjectCounts)
{
    int finalized = 0;
    auto* o = new EngineObject(finalized);
    {
        EngineValue v(*o, true);
        EXPECT_EQ(o->mRefCount, 2u);
        EXPECT_EQ(o->mScriptRefCount, 1u);
        Variant plain;
        plain = v;
        EXPECT_EQ(o->mRefCount, 3u);
        EXPECT_EQ(o->mScriptRefCount, 1u) << "a plain value adds no script reference";
        EXPECT_EQ(text(v), "thing text");
        EXPECT_EQ(v.doGetDouble(), 7.5);
        EXPECT_TRUE(plain == v);
    }
    EXPECT_EQ(o->mRefCount, 1u);
    EXPECT_EQ(o->mScriptRefCount, 0u);
    {
        EngineValue last(*o, false);
        o->mRefCount = 1;
    }
    EXPECT_EQ(finalized, 1);
    o->mRefCount = StubObject::kPermanentCount;
    {
        EngineValue held(*o, false);
        EXPECT_EQ(o->mRefCount, StubObject::kPermanentCount);
    }
    EXPECT_EQ(finalized, 1);
    delete o;
}

TEST(VariantObjects, PropertyTables)
{
    Error error;
    THashTable<Variant> table;
    EXPECT_EQ(Variant("abc").getObjectProperties(table, kEnumReadWrite, &error), 21);
    String full;
    error.getFullText(full);
    EXPECT_EQ(text(full), "abc is not an object");

    auto* o = new LiveObject("Bag", true);
    Variant v(*o);
    o->release();
    table.set(String("alpha"), new Variant(1));
    table.set(String("beta"), new Variant("two"));
    EXPECT_EQ(v.setObjectProperties(table, nullptr), 0);
    table.destroyAll();
    EXPECT_EQ(v.getObjectProperties(table, kEnumReadWrite | kEnumReadOnly, nullptr), 0);
    ASSERT_EQ(table.count(), 2);
    EXPECT_EQ(text(*table.find(String("beta"))), "two");
    table.destroyAll();

    InterfacePtr<LiveObject> view;
    EXPECT_TRUE(v.getAsLiveObject(view));
    EXPECT_EQ(view.get(), v.getLiveObject());
    InterfacePtr<LiveCollection> collection;
    EXPECT_FALSE(v.getAsLiveCollection(collection));
    Variant arr(Array{});
    EXPECT_TRUE(arr.getAsLiveCollection(collection));
    EXPECT_EQ(text(collection->getClassName()), "Collection");
    EXPECT_EQ(collection->mRefCount, 1);
}

TEST(VariantObjects, Validation)
{
    EXPECT_EQ(Variant("x").validate(kNumber), 47);
    EXPECT_EQ(Variant(1).validate(kNumber), 0);
    EXPECT_EQ(Variant(kNaN).validate(0.0, 1.0), 41);
    EXPECT_EQ(Variant(0.5).validate(0.0, 1.0), 0);
    EXPECT_EQ(Variant(0.5).validate(0, 1), 47);
    EXPECT_EQ(Variant(5).validate(0, 4), 41);
    EXPECT_EQ(Variant(-1).validate(0u, 10u), 47);
    EXPECT_EQ(Variant(3000000000.0).validate(0u, 4000000000u), 0);
}

namespace {
// Builds, copies, converts and drops values of every kind.
void churnValues()
{
    Array arr;
    for (int i = 0; i < 150; ++i)
        arr += Variant(i);
    auto* live = new LiveObject("L", true);
    live->put(String("p"), Variant("q"), 0, nullptr);
    Variant values[] = {Variant("text"),          Variant(Point(1, 2)),   Variant(Rect(1, 2, 3, 4)),
                        Variant(arr),             Variant(*live),         Variant(RegExp(String("(a)|b*"), 0)),
                        Variant(UnitValue(1, 2)), Variant(5, String("S"), nullptr)};
    live->release();
    for (Variant& a : values)
        for (Variant& b : values) {
            Variant c(a);
            c = b;
            c.convert(kString);
            Variant d(b);
            d.convert(kArray);
            d.convert(kLiveObject);
            d.convert(kRegExp);
            d.convert(kUnitValue);
        }
    Error e(19, String("x"), true);
    e.push(41, values[3], nullptr);
    Error f = e;
    f.push(1);
}
}  // namespace

TEST(VariantCopy, EveryPayloadIsReturnedToTheHeap)
{
    // The first round fills the library's lasting caches (the system locale among them).
    churnValues();
    Heap::flushCache();
    int countBefore, bytesBefore;
    Heap::getMemoryStatistics(countBefore, bytesBefore);
    churnValues();
    Heap::flushCache();
    int countAfter, bytesAfter;
    Heap::getMemoryStatistics(countAfter, bytesAfter);
    EXPECT_EQ(countAfter, countBefore);
    EXPECT_EQ(bytesAfter, bytesBefore);
}

TEST(VariantConversion, UnitValuesReadTheirUnits)
{
    Variant s("5 px");
    s.convert(kUnitValue);
    ASSERT_NE(s.getUnitValue(), nullptr);
    EXPECT_EQ(s.getUnitValue()->mType, kUnitPixel);
    EXPECT_EQ(text(s), "5 px");
    EXPECT_EQ(s.doGetDouble(), 5);
    EXPECT_TRUE(Variant(UnitValue(String("1 in"))) == Variant(UnitValue(String("72 pt"))));
    EXPECT_LT(Variant(UnitValue(String("1 cm"))).compare(Variant(UnitValue(String("1 in")))), 0);
    Variant bad("5 parsecs");
    bad.convert(kUnitValue);
    EXPECT_EQ(bad.getUnitValue()->mType, kUnitNoType);
    EXPECT_EQ(bad.getUnitValue()->mValue, 0);
}
