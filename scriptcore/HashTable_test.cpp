#include "scriptcore/HashTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "scriptcore/testing/LibraryEnvironment.h"

using QzCore::HashTable;
using QzCore::SimpleArray;
using QzCore::SparseArray;
using QzCore::String;

namespace {

String key(int i)
{
    return String(("key" + std::to_string(i)).c_str());
}

}  // namespace

TEST(SparseArray, SetFindRemove)
{
    SparseArray t;
    EXPECT_EQ(t.find(5), 0);
    EXPECT_EQ(t.bucketCount(), 0);
    t.set(5, 50);
    t.set(-7, 70);
    t.set(5, 55);
    EXPECT_EQ(t.count(), 2);
    EXPECT_EQ(t.bucketCount(), 32);
    EXPECT_EQ(t.find(5), 55);
    EXPECT_EQ(t.find(-7), 70);
    EXPECT_TRUE(t.hasKey(-7));
    EXPECT_FALSE(t.hasKey(6));
    EXPECT_EQ(t.findKey(70), -7);
    EXPECT_EQ(t.findKey(1234), -1);
    EXPECT_EQ(t.remove(5), 55);
    EXPECT_EQ(t.remove(5), 0);
    EXPECT_EQ(t.count(), 1);
    EXPECT_EQ(t.findItem(-7), nullptr);
}

TEST(SparseArray, GrowsAndShrinksByLoad)
{
    SparseArray t;
    for (int k = 0; k < 17; ++k)
        t.set(k, k + 1);
    EXPECT_EQ(t.bucketCount(), 32);
    t.set(17, 18);  // 17 entries in 32 buckets: load 53
    EXPECT_EQ(t.bucketCount(), 64);
    SimpleArray keys;
    t.getKeys(keys);
    EXPECT_EQ(keys.count(), 18);
    for (int k = 0; k < 18; ++k)
        EXPECT_EQ(t.find(k), k + 1);
    int k = 17;
    while (t.bucketCount() == 64)
        t.remove(k--);
    EXPECT_EQ(t.bucketCount(), 32);
    EXPECT_EQ(t.count(), 18 - (17 - k));
    EXPECT_LT(t.count() * 100 / 64, 30);
    while (t.count() > 0)
        t.remove(k--);
    EXPECT_EQ(t.bucketCount(), 32);  // never below 32
}

TEST(SparseArray, ValuesForEachAndEquality)
{
    SparseArray t;
    t.set(1, 10);
    t.set(2, 20);
    t.set(3, 10);
    t.set(4, 0);
    SimpleArray data;
    t.getData(data);
    EXPECT_EQ(data.count(), 2);  // distinct and non-zero
    t.removeData(10);
    EXPECT_EQ(t.count(), 2);
    EXPECT_FALSE(t.hasKey(1));

    SparseArray copy(t);
    EXPECT_TRUE(copy == t);
    copy.set(2, 21);
    EXPECT_FALSE(copy == t);
    SparseArray sum;
    sum.set(9, 90);
    sum += t;
    EXPECT_EQ(sum.count(), 3);
    sum = sum;
    EXPECT_EQ(sum.count(), 3);

    // Two keys in one bucket, inserted in the other order, make different chains.
    SparseArray a, b;
    a.set(1, 1);
    a.set(33, 2);
    b.set(33, 2);
    b.set(1, 1);
    EXPECT_FALSE(a == b);

    sum.forEach([](int32_t, intptr_t*, intptr_t) { return false; }, 0);
    EXPECT_EQ(sum.count(), 0);
    EXPECT_EQ(sum.find(9), 0);
}

TEST(HashTable, GrowsAndFreesBuckets)
{
    HashTable t;
    for (int i = 0; i < 9; ++i)
        t.set(key(i), i + 1);
    EXPECT_EQ(t.bucketCount(), 16);
    t.set(key(9), 10);  // 9 entries in 16 buckets: load 56
    EXPECT_EQ(t.bucketCount(), 32);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(t.find(key(i)), i + 1);
    for (int i = 9; i > 0; --i)
        t.remove(key(i));
    EXPECT_EQ(t.bucketCount(), 16);
    EXPECT_EQ(t.count(), 1);
    EXPECT_EQ(t.remove(key(0)), 1);
    EXPECT_EQ(t.bucketCount(), 0);  // the last entry at 16 buckets frees the array
}

TEST(HashTable, GrowthKeepsEveryEntry)
{
    HashTable t;
    const int n = 20000;
    for (int i = 0; i < n; ++i)
        t.set(key(i), i);
    EXPECT_EQ(t.count(), n);
    EXPECT_LE(t.count() * 100 / t.bucketCount(), 50);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(t.find(key(i)), i) << i;
    EXPECT_FALSE(t.hasKey(key(n)));
    for (int i = 0; i < n; i += 2)
        ASSERT_EQ(t.remove(key(i)), i);
    EXPECT_EQ(t.count(), n / 2);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(t.hasKey(key(i)), i % 2 == 1) << i;
    QzCore::TSimpleArray<const String> keys;
    t.getKeys(keys);
    EXPECT_EQ(keys.count(), n / 2);
}

TEST(HashTable, HashReadsFiveUnitsIgnoringCase)
{
    EXPECT_EQ(HashTable::hash(String("abcdeX")), HashTable::hash(String("abcdeY")));
    EXPECT_EQ(HashTable::hash(String("Width")), HashTable::hash(String("WIDTH")));
    EXPECT_EQ(HashTable::hash(String("ab")), uint32_t(2 * 'A' + 'B'));
    EXPECT_EQ(HashTable::hash(String(u"\u00E9")), 0xC9u);
    HashTable t;
    t.set(String("abcdeX"), 1);
    t.set(String("abcdeY"), 2);
    EXPECT_EQ(t.count(), 2);
    EXPECT_EQ(t.find(String("abcdeX")), 1);
    EXPECT_EQ(t.find(String("abcdeY")), 2);
}

// Matching with and without case, on small tables (chains) and large ones (with the index).
TEST(HashTable, CaseRules)
{
    for (int filler : {0, 200}) {
        HashTable t;
        for (int i = 0; i < filler; ++i)
            t.set(key(i), 1000 + i);
        t.set(String("Width"), 1);
        t.set(String("WIDTH"), 2);
        EXPECT_EQ(t.count(), filler + 2);
        EXPECT_EQ(t.find(String("Width")), 1);
        EXPECT_EQ(t.find(String("width")), 0);
        // Both match without case: the first in chain order (the later insertion) wins.
        EXPECT_EQ(t.find(String("width"), true), 2);

        HashTable u;
        for (int i = 0; i < filler; ++i)
            u.set(key(i), 1000 + i);
        u.set(String("Width"), 1, true);
        const String* stored = u.set(String("WIDTH"), 2, true);
        EXPECT_EQ(u.count(), filler + 1);
        EXPECT_EQ(*stored, String("WIDTH"));
        EXPECT_EQ(u.find(String("wIdTh"), true), 2);
        EXPECT_EQ(u.find(String("Width")), 0);
        EXPECT_EQ(u.find(String("WIDTH")), 2);
        EXPECT_EQ(*u.findKey(2), String("WIDTH"));
        EXPECT_EQ(u.remove(String("width"), true), 2);
        EXPECT_EQ(u.count(), filler);

        // Letters outside ASCII, in and out of four-unit groups.
        u.set(String(u"\u00C4rgerlich\u0394x"), 5);
        EXPECT_EQ(u.find(String(u"\u00E4RGERLICH\u03B4X"), true), 5);
        EXPECT_EQ(u.find(String(u"\u00E4RGERLICH\u03B4X")), 0);
        EXPECT_EQ(u.find(String(u"\u00C4rgerlich\u0394x")), 5);
    }
}

TEST(HashTable, ForEachEqualityAndCopies)
{
    HashTable t;
    t.set(String("a"), 1);
    t.set(String("b"), 2);
    t.set(String("c"), 1);
    SimpleArray data;
    t.getData(data);
    EXPECT_EQ(data.count(), 2);
    HashTable copy = t;
    EXPECT_TRUE(copy == t);
    copy.set(String("b"), 3);
    EXPECT_FALSE(copy == t);

    static std::vector<std::u16string> seen;
    seen.clear();
    t.forEach([](const String& k, intptr_t* value, intptr_t) {
        seen.emplace_back(k.units(), std::size_t(k.length()));
        return *value != 1;  // drop the entries holding 1
    }, 0);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(t.count(), 1);
    EXPECT_TRUE(t.hasKey(String("b")));
    t.removeData(2);
    EXPECT_EQ(t.count(), 0);

    HashTable all;
    for (int i = 0; i < 100; ++i)
        all.set(key(i), i + 1);
    all.forEach([](const String&, intptr_t*, intptr_t) { return false; }, 0);
    EXPECT_EQ(all.count(), 0);
    EXPECT_FALSE(all.hasKey(key(5)));
    all.set(key(5), 6);
    EXPECT_EQ(all.find(key(5)), 6);
}

namespace {

struct Element {
    static int sAlive;
    int mValue;
    explicit Element(int v) : mValue(v) { ++sAlive; }
    ~Element() { --sAlive; }
};
int Element::sAlive = 0;

struct Shared : QzCore::Refcountable {
    static int sAlive;
    Shared() { ++sAlive; }
    ~Shared() override { --sAlive; }
};
int Shared::sAlive = 0;

}  // namespace

TEST(TypedTables, DisposeElements)
{
    QzCore::THashTable<Element> byName;
    QzCore::TSparseArray<Element> byId;
    for (int i = 0; i < 5; ++i) {
        byName.set(key(i), new (QzCore::Heap::operator new(sizeof(Element))) Element(i));
        byId.set(i, new (QzCore::Heap::operator new(sizeof(Element))) Element(i));
    }
    EXPECT_EQ(byName.find(key(3))->mValue, 3);
    EXPECT_EQ(byId.find(4)->mValue, 4);
    byName.destroyAll();
    byId.destroyAll();
    EXPECT_EQ(Element::sAlive, 0);
    EXPECT_EQ(byName.count(), 0);

    QzCore::TSparseArray<Shared> virtuals;
    virtuals.set(1, new Shared);
    virtuals.destroyAll();
    QzCore::TIHashTable<Shared> counted;
    auto* s = new Shared;
    QzAtomicInc(&s->mRefCount);  // the table's reference
    counted.set(String("s"), s);
    counted.releaseAll();
    EXPECT_EQ(Shared::sAlive, 1);
    s->release();
    EXPECT_EQ(Shared::sAlive, 0);
}

namespace {

std::vector<std::pair<String, intptr_t>> gEntries;

// Every entry in bucket and chain order.
std::vector<std::pair<String, intptr_t>> entries(HashTable& t)
{
    gEntries.clear();
    t.forEach([](const String& k, intptr_t* v, intptr_t) {
        gEntries.emplace_back(k, *v);
        return true;
    }, 0);
    // Nothing of the library's heap may outlive the test in a static.
    std::vector<std::pair<String, intptr_t>> result;
    result.swap(gEntries);
    return result;
}

// The value a look-up must give: the first match in chain order.
intptr_t expected(const std::vector<std::pair<String, intptr_t>>& all, const String& key, bool ignoreCase)
{
    for (auto& [k, v] : all) {
        if (ignoreCase ? (k.length() == key.length() && k.ucmp(key) == 0) : k == key)
            return v;
    }
    return 0;
}

}  // namespace

// Random sets and removals, with and without case, on a table large enough to use its index,
// checked against a scan of its chains; case variants of one name make ties that only chain
// order settles.
TEST(HashTable, LookupsAgreeWithChainOrder)
{
    HashTable t;
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    auto randomKey = [&next] {
        std::string s = "Name" + std::to_string(next() % 150);
        for (char& c : s) {
            if (std::isalpha(static_cast<unsigned char>(c)) && next() % 4 == 0)
                c = char(c ^ 0x20);  // the other case
        }
        return String(s.c_str());
    };
    for (int step = 0; step < 4000; ++step) {
        String k = randomKey();
        bool ignoreCase = next() % 2;
        if (next() % 3 == 0)
            t.remove(k, ignoreCase);
        else
            t.set(k, intptr_t(step + 1), ignoreCase);
        if (step % 10 == 0) {
            auto all = entries(t);
            ASSERT_EQ(int(all.size()), t.count());
            for (int probe = 0; probe < 20; ++probe) {
                String q = randomKey();
                bool ci = next() % 2;
                ASSERT_EQ(t.find(q, ci), expected(all, q, ci)) << step;
            }
        }
    }
    EXPECT_GT(t.count(), 64);  // large enough to use the index
}

TEST(HashTable, NodesAndBucketsAreReturned)
{
    int before = 0, bytes = 0;
    QzCore::Heap::getMemoryStatistics(before, bytes);
    {
        HashTable t;
        SparseArray s;
        for (int i = 0; i < 500; ++i) {
            t.set(key(i), i);
            s.set(i, i);
        }
        for (int i = 0; i < 500; i += 3) {
            t.remove(key(i));
            s.remove(i);
        }
        HashTable copy = t;
        SparseArray sparseCopy = s;
        copy.forEach([](const String&, intptr_t* v, intptr_t) { return *v % 2 == 0; }, 0);
    }
    int after = 0;
    QzCore::Heap::getMemoryStatistics(after, bytes);
    EXPECT_EQ(after, before);
}

// Keys that agree in their first five units all land in one chain; removals in any order keep
// the chain and every look-up intact.
TEST(HashTable, RemovalsFromOneLongChain)
{
    HashTable t;
    const int n = 3000;
    auto name = [](int i) { return String(("propertyName" + std::to_string(i)).c_str()); };
    for (int i = 0; i < n; ++i)
        t.set(name(i), i + 1);
    EXPECT_EQ(HashTable::hash(name(1)), HashTable::hash(name(2999)));
    std::vector<int> order;
    for (int i = 0; i < n; ++i)
        order.push_back(i * 1237 % n);
    for (int step = 0; step < n; ++step) {
        ASSERT_EQ(t.remove(name(order[std::size_t(step)])), order[std::size_t(step)] + 1);
        if (step % 500 == 0) {
            auto all = entries(t);
            ASSERT_EQ(int(all.size()), n - step - 1);
            for (auto& [k, v] : all)
                ASSERT_EQ(t.find(k), v);
        }
    }
    EXPECT_EQ(t.count(), 0);
    EXPECT_EQ(t.bucketCount(), 0);
}
