#include "scriptcore/Array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scriptcore/Variant.h"
#include "scriptcore/live/LiveObject.h"
#include "scriptcore/testing/LibraryEnvironment.h"
#include "scriptcore/testing/TextOf.h"

using namespace QzCore;

namespace {

std::string text(const String& s)
{
    return QzCore::testing::textOf(s);
}

std::string joined(const Array& a)
{
    String s;
    a.toString(s);
    return text(s);
}

Array letters(const char* chars)
{
    Array a;
    for (const char* c = chars; *c; ++c) {
        const char one[2] = {*c, 0};
        a += Variant(one);
    }
    return a;
}

// Indexes below limit that hold an element.
std::vector<unsigned> definedBelow(const Array& a, unsigned limit)
{
    std::vector<unsigned> out;
    for (unsigned i = 0; i < limit; ++i)
        if (a.isDefined(i))
            out.push_back(i);
    return out;
}

Array tableWithKeys(std::initializer_list<unsigned> keys, unsigned length)
{
    Array a;
    for (unsigned k : keys)
        a[k] = Variant(int(k));
    // Writing the last index sets the length; deleting it again leaves the length.
    if (std::find(keys.begin(), keys.end(), length - 1) == keys.end()) {
        a[length - 1] = Variant();
        a.deleteAt(length - 1);
    }
    return a;
}

}  // namespace

TEST(ArrayAccess, ReadAndWriteBeyondTheLength)
{
    Array a = letters("abc");
    const Array& reader = a;
    EXPECT_TRUE(reader[5].isUndefined());
    EXPECT_EQ(a.length(), 3u);
    a[5] = Variant("f");
    EXPECT_EQ(a.length(), 6u);
    EXPECT_FALSE(a.isDefined(3));
    EXPECT_FALSE(a.isDefined(4));
    EXPECT_TRUE(a.isDefined(5));
    EXPECT_EQ(joined(a), "a,b,c,,,f");
}

TEST(ArrayAccess, VectorAndTableThresholds)
{
    Array low;
    low[99] = Variant(1);
    EXPECT_EQ(low.kind(), ArrayData::kPointerVector);
    EXPECT_EQ(low.length(), 100u);

    Array high;
    high[150] = Variant(1);
    EXPECT_EQ(high.kind(), ArrayData::kSparseTable);
    EXPECT_EQ(high.length(), 151u);
    EXPECT_EQ(definedBelow(high, 200), std::vector<unsigned>{150});

    Array grows = letters("ab");
    grows[100] = Variant("z");
    EXPECT_EQ(grows.kind(), ArrayData::kSparseTable);
    EXPECT_EQ(definedBelow(grows, 200), (std::vector<unsigned>{0, 1, 100}));
    EXPECT_EQ(text(grows[1].toString()), "b");

    Array top;
    top[4294967295u] = Variant(7);
    EXPECT_EQ(top.length(), 0u) << "the highest index leaves the length";
    EXPECT_EQ(top.kind(), ArrayData::kSparseTable);
}

TEST(ArrayAccess, StaticBlockBecomesVectorOnWrite)
{
    Variant block[3] = {Variant(1), Variant(2), Variant(3)};
    Array a(block, 3);
    EXPECT_EQ(a.kind(), ArrayData::kStaticBlock);
    EXPECT_TRUE(a.isDefined(2));
    a[1] = Variant(20);
    EXPECT_EQ(a.kind(), ArrayData::kPointerVector);
    EXPECT_EQ(a.length(), 3u);
    EXPECT_EQ(joined(a), "1,20,3");
    EXPECT_EQ(block[1].getDouble(), 2) << "the caller's block is not written";
}

TEST(ArrayShare, CopyOnWrite)
{
    Array a = letters("xy");
    Array b = a;
    EXPECT_TRUE(a.sharesWith(b));
    b[0] = Variant("changed");
    EXPECT_EQ(joined(a), "x,y");
    EXPECT_EQ(joined(b), "changed,y");

    Array c = letters("pq");
    c.makeUnique();
    Array d = c;
    EXPECT_FALSE(c.sharesWith(d)) << "copy-on-share data is copied at once";
    EXPECT_EQ(joined(d), "p,q");
}

TEST(ArrayStructure, RemoveAt)
{
    Array a = letters("pqrs");
    a.removeAt(1, 2);
    EXPECT_EQ(joined(a), "p,s");
    EXPECT_EQ(a.length(), 2u);

    Array b = letters("pqrs");
    b.removeAt(10, 2);
    EXPECT_EQ(joined(b), "p,q,r,s");

    struct Case {
        unsigned length;
    } cases[] = {{201}, {300}};
    for (const Case& c : cases) {
        Array t = tableWithKeys({0, 5, 200}, c.length);
        t.removeAt(5, 1);
        EXPECT_EQ(definedBelow(t, 400), (std::vector<unsigned>{0, 199})) << c.length;
        EXPECT_EQ(t.length(), 200u) << c.length;
        EXPECT_EQ(t[199].getDouble(), 200);
    }

    Array none = tableWithKeys({0, 150}, 160);
    none.removeAt(155, 2);
    EXPECT_EQ(none.length(), 158u) << "nothing moved: the removed positions below the length go";
    none.removeAt(0, 1);
    EXPECT_EQ(definedBelow(none, 200), std::vector<unsigned>{149});
    EXPECT_EQ(none.length(), 150u);
}

TEST(ArrayStructure, InsertAt)
{
    Array a = letters("ab");
    a.insertAt(1, 2);
    EXPECT_EQ(a.length(), 4u);
    EXPECT_EQ(definedBelow(a, 4), (std::vector<unsigned>{0, 3}));

    Array b = letters("ab");
    b.insertAt(1, 100);
    EXPECT_EQ(b.kind(), ArrayData::kSparseTable);
    EXPECT_EQ(b.length(), 102u);
    EXPECT_EQ(definedBelow(b, 200), (std::vector<unsigned>{0, 101}));
    EXPECT_EQ(text(b[101].toString()), "b");

    Array empty;
    empty.insertAt(0, 3);
    EXPECT_EQ(empty.length(), 0u);

    Array t = tableWithKeys({0, 150}, 151);
    t.insertAt(100, 5);
    EXPECT_EQ(definedBelow(t, 200), (std::vector<unsigned>{0, 155}));
    EXPECT_EQ(t.length(), 156u);
}

TEST(ArrayStructure, DeleteAndSetLength)
{
    Array a = letters("abc");
    a.deleteAt(1);
    EXPECT_EQ(a.length(), 3u);
    EXPECT_FALSE(a.isDefined(1));
    a.deleteAt(9);
    EXPECT_EQ(a.length(), 3u);

    Array t = tableWithKeys({0, 2, 150}, 151);
    t.setLength(2);
    EXPECT_EQ(definedBelow(t, 300), std::vector<unsigned>{0});
    t.setLength(200);
    EXPECT_FALSE(t.isDefined(2));
    EXPECT_FALSE(t.isDefined(150));
    EXPECT_EQ(t.length(), 200u);

    Array v = letters("abcd");
    v.setLength(2);
    EXPECT_EQ(joined(v), "a,b");
    v.setLength(0);
    EXPECT_EQ(v.length(), 0u);
    EXPECT_TRUE(v.sharesWith(Array())) << "back on the shared empty data";
}

TEST(ArrayCompare, EqualityAndText)
{
    Variant block[2] = {Variant(1), Variant(2)};
    Array fixed(block, 2);
    Array vec;
    vec += 1;
    vec += 2;
    EXPECT_FALSE(fixed == vec) << "different storage kinds";
    Array other;
    other += 1;
    other += 2;
    EXPECT_TRUE(vec == other);
    other[1] = Variant(3);
    EXPECT_FALSE(vec == other);

    Array mixed;
    mixed += 1;
    mixed += Variant("a");
    mixed += Variant();
    mixed += Variant(static_cast<LiveObject*>(nullptr));
    EXPECT_EQ(joined(mixed), "1,a,,null");

    Array big;
    big.setLength(1001);
    EXPECT_EQ(joined(big), "[too many elements]");

    // A live array listed among its own elements.
    auto* live = new LiveArray(nullptr, 0, false);
    live->mItems += 5;
    live->mItems += *live;
    EXPECT_EQ(joined(live->mItems), "5,[this]");
    live->mItems.setLength(0);
    live->release();
}

TEST(ArrayParse, CommaSeparatedValues)
{
    Array a;
    EXPECT_TRUE(a.parse(String("1, 'x', [2,3]"), 0x10000));
    ASSERT_EQ(a.length(), 3u);
    EXPECT_EQ(a[0].getDouble(), 1);
    EXPECT_EQ(text(a[1].toString()), "x");
    ASSERT_EQ(a[2].getType(), kArray);
    EXPECT_EQ(a[2].getArray()->length(), 2u);

    Array b;
    EXPECT_FALSE(b.parse(String("  "), 0));
    Array c;
    EXPECT_FALSE(c.parse(String("1, ]"), 0));
    EXPECT_EQ(c.length(), 1u) << "values read before the error stay";
}

TEST(ArrayStructure, ElementsAreReturnedToTheHeap)
{
    auto churn = [] {
        Array t = tableWithKeys({0, 5, 150, 200}, 300);
        t.removeAt(5, 1);
        t.insertAt(0, 4294967290u);
        t.setLength(2);
        Array v = letters("abcdef");
        Array shared = v;
        v.removeAt(1, 2);
        v.insertAt(1, 120);
        v.deleteAt(0);
        Variant* block = static_cast<Variant*>(Heap::operator new[](sizeof(Variant) * 2));
        new (block) Variant("owned");
        new (block + 1) Variant(2);
        Array owner(block, 2, true);
        owner[5] = Variant(1);
        Array copy = owner;
        copy.setStaticData(nullptr, 0);
    };
    churn();
    Heap::flushCache();
    int countBefore, bytesBefore;
    Heap::getMemoryStatistics(countBefore, bytesBefore);
    churn();
    Heap::flushCache();
    int countAfter, bytesAfter;
    Heap::getMemoryStatistics(countAfter, bytesAfter);
    EXPECT_EQ(countAfter, countBefore);
    EXPECT_EQ(bytesAfter, bytesBefore);
}
