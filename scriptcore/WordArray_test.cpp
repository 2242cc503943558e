#include "scriptcore/WordArray.h"

#include <gtest/gtest.h>

#include <vector>

#include "scriptcore/testing/LibraryEnvironment.h"

using QzCore::SimpleArray;

namespace {

std::vector<intptr_t> words(const SimpleArray& a)
{
    return std::vector<intptr_t>(a.words(), a.words() + a.count());
}

SimpleArray make(std::initializer_list<intptr_t> list)
{
    SimpleArray a;
    for (intptr_t w : list)
        a.append(w);
    return a;
}

}  // namespace

TEST(SimpleArray, WordsArePointerSized)
{
    int x = 0;
    SimpleArray a;
    a.append(reinterpret_cast<intptr_t>(&x));
    EXPECT_EQ(reinterpret_cast<int*>(a[0]), &x);
    static_assert(sizeof(a[0]) == sizeof(void*));
}

TEST(SimpleArray, GrowsByIncrement)
{
    SimpleArray a;
    EXPECT_EQ(a.capacity(), 0);
    EXPECT_EQ(a.increment(), 8);
    for (int i = 1; i <= 9; ++i)
        a.append(i);
    EXPECT_EQ(a.count(), 9);
    EXPECT_EQ(a.capacity(), 16);
    a.setIncrement(0);
    EXPECT_EQ(a.increment(), 1);
    a.setIncrement(5);
    a.setSize(17);
    EXPECT_EQ(a.capacity(), 20);
    EXPECT_EQ(a[16], 0);  // new words are zero
    a.setSize(2);
    EXPECT_EQ(words(a), (std::vector<intptr_t>{1, 2}));
    EXPECT_EQ(a.capacity(), 5);
    a.setSize(0);
    EXPECT_EQ(a.capacity(), 0);
    EXPECT_EQ(a.increment(), 8);  // back on the shared empty block
}

TEST(SimpleArray, InsertAndRemoveClampIndexes)
{
    SimpleArray a = make({10, 20, 30});
    EXPECT_EQ(a.removeAt(7), 30);
    EXPECT_EQ(a.removeAt(-2), 10);
    EXPECT_EQ(words(a), (std::vector<intptr_t>{20}));
    SimpleArray empty;
    EXPECT_EQ(empty.removeAt(0), 0);

    SimpleArray b = make({1, 2, 3});
    b.insert(99, 99);
    b.insert(0, -5);
    EXPECT_EQ(words(b), (std::vector<intptr_t>{0, 1, 2, 3, 99}));
    b.insertGap(2, 2);
    EXPECT_EQ(words(b), (std::vector<intptr_t>{0, 1, 0, 0, 2, 3, 99}));
    b.removeGap(1, 3);
    EXPECT_EQ(words(b), (std::vector<intptr_t>{0, 2, 3, 99}));
    b.removeGap(3, 10);
    EXPECT_EQ(words(b), (std::vector<intptr_t>{0, 2, 3}));
    b.removeGap(9, 1);
    EXPECT_EQ(b.count(), 3);
    EXPECT_EQ(b.remove(2), 2);
    EXPECT_EQ(b.remove(42), -1);
    EXPECT_EQ(b.indexOf(3), 1);
    EXPECT_EQ(b.indexOf(42), -1);
    b.clear();
    EXPECT_EQ(b.count(), 0);
    EXPECT_EQ(b.capacity(), 8);
}

TEST(SimpleArray, CopySharesUntilChanged)
{
    SimpleArray a;
    for (int i = 0; i < 10; ++i)
        a.append(i + 1);
    SimpleArray b = a;
    EXPECT_TRUE(b.sharesWith(a));
    b.setSize(3);
    EXPECT_EQ(a.count(), 10);
    EXPECT_EQ(words(b), (std::vector<intptr_t>{1, 2, 3}));
    SimpleArray c = a;
    c.append(11);
    EXPECT_EQ(a.count(), 10);
    SimpleArray d = a;
    d.writableWords()[0] = 100;
    EXPECT_EQ(a[0], 1);

    SimpleArray e = a;
    a.makeUnique();
    EXPECT_FALSE(e.sharesWith(a));
    SimpleArray f = a;
    EXPECT_FALSE(f.sharesWith(a));
    EXPECT_TRUE(f == a);
    f = f;
    EXPECT_EQ(f.count(), 10);
}

TEST(SimpleArray, CopyMergeAppend)
{
    SimpleArray a = make({'p', 'q', 'r'});
    EXPECT_EQ(words(a.copy(1, -1)), (std::vector<intptr_t>{'q', 'r'}));
    EXPECT_EQ(a.copy(5, 2).count(), 0);
    EXPECT_EQ(words(a.copy(-3, 2)), (std::vector<intptr_t>{'p', 'q'}));
    EXPECT_EQ(words(a.copy(2, 9)), (std::vector<intptr_t>{'r'}));

    SimpleArray b = make({1, 2});
    b += b;
    EXPECT_EQ(words(b), (std::vector<intptr_t>{1, 2, 1, 2}));
    SimpleArray c = make({2, 0, 3});
    SimpleArray m = make({1, 2});
    m.merge(c, false);
    EXPECT_EQ(words(m), (std::vector<intptr_t>{1, 2, 3}));
    m.merge(c, true);
    EXPECT_EQ(words(m), (std::vector<intptr_t>{1, 2, 3, 0}));

    EXPECT_TRUE(make({1, 2}) == make({1, 2}));
    EXPECT_FALSE(make({1, 2}) == make({1, 3}));
    EXPECT_FALSE(make({1, 2}) == make({1}));
}

TEST(SimpleArray, ForEachVisitsNonZeroWords)
{
    SimpleArray a = make({5, 0, 7});
    SimpleArray shared = a;
    static std::vector<int> seen;
    seen.clear();
    a.forEach([](int index, intptr_t* word, intptr_t data) {
        seen.push_back(index);
        *word += data;
    }, 100);
    EXPECT_EQ(seen, (std::vector<int>{0, 2}));
    EXPECT_EQ(words(a), (std::vector<intptr_t>{105, 0, 107}));
    EXPECT_EQ(words(shared), (std::vector<intptr_t>{5, 0, 7}));
}

namespace {

struct Counted : QzCore::Refcountable {
    static int sAlive;
    Counted() { ++sAlive; }
    ~Counted() override { --sAlive; }
};
int Counted::sAlive = 0;

}  // namespace

TEST(InterfacePtr, AddsAndDropsReferences)
{
    auto* object = new Counted;  // count 1, owned by this test
    {
        QzCore::InterfacePtr<Counted> p(object);
        EXPECT_EQ(object->mRefCount, 2);
        QzCore::InterfacePtr<Counted> q = p;
        EXPECT_EQ(object->mRefCount, 3);
        q = nullptr;
        EXPECT_EQ(object->mRefCount, 2);
        QzCore::InterfacePtr<Counted> empty;
        EXPECT_FALSE(empty);
        EXPECT_TRUE(p);
    }
    EXPECT_EQ(object->mRefCount, 1);
    object->release();
    EXPECT_EQ(Counted::sAlive, 0);
}

TEST(SimpleArray, BlocksAreReturned)
{
    int before = 0, bytes = 0;
    QzCore::Heap::getMemoryStatistics(before, bytes);
    {
        SimpleArray a = make({1, 2, 3});
        SimpleArray b = a;
        b.setSize(40);
        SimpleArray c = b.copy(3, -1);
        c.makeUnique();
        SimpleArray d = c;
        d += a;
        a.setSize(0);
        b.setIncrement(3);
    }
    int after = 0;
    QzCore::Heap::getMemoryStatistics(after, bytes);
    EXPECT_EQ(after, before);
}
