#include "scriptcore/Heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "scriptcore/InitTerm.h"
#include "scriptcore/LocalContext.h"

namespace {

using QzCore::Heap;

// Counts what reaches the allocator, so that tests see which blocks the cache kept.
class CountingAllocator : public QzCore::Allocator {
public:
    void* allocMem(std::size_t size) override
    {
        ++allocs;
        lastSize = size;
        if (failuresLeft > 0) {
            --failuresLeft;
            return nullptr;
        }
        return std::malloc(size);
    }
    void* allocMem(std::size_t size, const char* file, int line) override
    {
        lastFile = file;
        lastLine = line;
        return allocMem(size);
    }
    void freeMem(void* p) override
    {
        ++frees;
        std::free(p);
    }
    void* reallocMem(void* p, std::size_t size) override
    {
        ++reallocs;
        if (failuresLeft > 0) {
            --failuresLeft;
            return nullptr;
        }
        return std::realloc(p, size);
    }
    void flush() override { ++flushes; }
    void reset()
    {
        allocs = frees = reallocs = flushes = failuresLeft = 0;
    }

    int allocs = 0, frees = 0, reallocs = 0, flushes = 0, failuresLeft = 0;
    std::size_t lastSize = 0;
    const char* lastFile = nullptr;
    int lastLine = 0;
};

class HeapTest : public ::testing::Test {
protected:
    // Installed allocators must outlive the library's run, which flushes them at its stop.
    CountingAllocator counting;
    CountingAllocator second;
    CountingAllocator allocators[11];

    void SetUp() override { QzCore::InitTerm::init(); }
    void TearDown() override { QzCore::InitTerm::exit(); }

    static int bytesInUse()
    {
        int count, bytes;
        Heap::getMemoryStatistics(count, bytes);
        return bytes;
    }
    static int blocksInUse()
    {
        int count, bytes;
        Heap::getMemoryStatistics(count, bytes);
        return count;
    }
};

struct SizeCase {
    std::size_t request;
    std::size_t block;
    bool cached;
};

// With 16-byte headers on 64 bits: class k holds blocks of 16 * (k + 1) bytes, requests 0 to 304.
const SizeCase kSizeCases[] = {
    {0, 16, true},    {1, 32, true},    {16, 32, true},    {17, 48, true},   {100, 128, true},
    {112, 128, true}, {113, 144, true}, {304, 320, true},  {305, 336, false}, {320, 336, false},
    {1000, 1024, false}, {100000, 100016, false},
};

TEST_F(HeapTest, BlockSizesAndClasses)
{
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(Heap::blockSize(c.request), c.block);
        const int before = bytesInUse();
        void* p = Heap::operator new(c.request);
        EXPECT_EQ(bytesInUse() - before, int(c.block));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << "caller area must keep malloc's alignment";
        std::memset(p, 0xAB, c.request);
        Heap::operator delete(p);
        EXPECT_EQ(bytesInUse(), before);
    }
}

TEST_F(HeapTest, CacheKeepsSmallBlocksOnly)
{
    ASSERT_TRUE(QzCore::Allocator::set(&counting));
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(c.request);
        void* p = Heap::operator new(c.request);
        const int allocsBefore = counting.allocs;
        const int freesBefore = counting.frees;
        Heap::operator delete(p);
        EXPECT_EQ(counting.frees - freesBefore, c.cached ? 0 : 1);
        void* q = Heap::operator new(c.request);
        EXPECT_EQ(counting.allocs - allocsBefore, c.cached ? 0 : 1);
        if (c.cached) {
            EXPECT_EQ(q, p) << "a cached block is handed out again";
        }
        Heap::operator delete(q);
    }
    Heap::flushCache();
    EXPECT_EQ(counting.allocs, counting.frees);
    QzCore::Allocator::set(nullptr);
}

TEST_F(HeapTest, SameBlockAfterFreeOnOneThread)
{
    void* p = Heap::operator new(0);
    const uintptr_t first = reinterpret_cast<uintptr_t>(p);
    Heap::operator delete(p);
    void* q = Heap::operator new(0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q), first);
    Heap::operator delete(q);
}

TEST_F(HeapTest, ClassListsHoldTheirShareOfTheBudget)
{
    EXPECT_EQ(Heap::getCacheSize(), 102400);
    const QzCore::LocalContext* context = QzCore::Context::get();
    for (int k = 0; k < Heap::kSizeClasses; ++k)
        EXPECT_EQ(context->mSizeClasses[k].maxCount, 5120 / (16 * (k + 1))) << "class " << k;
    EXPECT_EQ(context->mSizeClasses[0].maxCount, 320);
    EXPECT_EQ(context->mSizeClasses[19].maxCount, 16);

    struct ClassCase {
        std::size_t request;
        int kept;
    };
    for (const ClassCase c : {ClassCase{0, 320}, ClassCase{304, 16}, ClassCase{48, 80}}) {
        SCOPED_TRACE(c.request);
        counting.reset();
        ASSERT_TRUE(QzCore::Allocator::set(&counting));
        std::vector<void*> blocks;
        for (int i = 0; i < c.kept + 5; ++i)
            blocks.push_back(Heap::operator new(c.request));
        for (void* p : blocks)
            Heap::operator delete(p);
        EXPECT_EQ(counting.frees, 5) << "blocks beyond the class maximum go to the allocator";
        Heap::flushCache();
        EXPECT_EQ(counting.frees, c.kept + 5);
        QzCore::Allocator::set(nullptr);
    }
}

TEST_F(HeapTest, ZeroOrNegativeBudgetBypassesTheCache)
{
    for (int budget : {0, -5}) {
        SCOPED_TRACE(budget);
        counting.reset();
        ASSERT_TRUE(QzCore::Allocator::set(&counting));
        Heap::setCacheSize(budget);
        EXPECT_EQ(Heap::getCacheSize(), 0);
        void* p = Heap::operator new(8);
        Heap::operator delete(p);
        void* q = Heap::operator new(8, __FILE__, __LINE__);
        Heap::operator delete(q, __FILE__, __LINE__);
        EXPECT_EQ(counting.allocs, 2);
        EXPECT_EQ(counting.frees, 2);
        Heap::setCacheSize(102400);
        QzCore::Allocator::set(nullptr);
    }
}

TEST_F(HeapTest, StatisticsCountOnlyBlocksInUse)
{
    const int blocks = blocksInUse();
    const int bytes = bytesInUse();
    void* a = Heap::operator new(10);
    void* b = Heap::operator new(400);
    EXPECT_EQ(blocksInUse(), blocks + 2);
    EXPECT_EQ(bytesInUse(), bytes + 32 + 416);
    Heap::operator delete(a);
    EXPECT_EQ(blocksInUse(), blocks + 1);
    Heap::setCacheSize(4096);
    Heap::flushCache();
    EXPECT_EQ(blocksInUse(), blocks + 1);
    EXPECT_EQ(bytesInUse(), bytes + 416);
    Heap::operator delete(b);
    EXPECT_EQ(blocksInUse(), blocks);
    EXPECT_EQ(bytesInUse(), bytes);
}

TEST_F(HeapTest, FileAndLineReachTheAllocator)
{
    ASSERT_TRUE(QzCore::Allocator::set(&counting));
    void* p = Heap::operator new[](500, "here.cpp", 42);
    EXPECT_STREQ(counting.lastFile, "here.cpp");
    EXPECT_EQ(counting.lastLine, 42);
    EXPECT_EQ(counting.lastSize, 528u);
    Heap::operator delete[](p, "here.cpp", 42);
    QzCore::Allocator::set(nullptr);
}

TEST_F(HeapTest, ReAlloc)
{
    EXPECT_EQ(Heap::reAlloc(nullptr, 10), nullptr);
    auto* p = static_cast<char*>(Heap::operator new(20));
    std::memcpy(p, "0123456789abcdefghi", 20);
    EXPECT_EQ(Heap::reAlloc(p, 30), p) << "20 and 30 bytes both take a 48-byte block";
    const int blocks = blocksInUse();
    const int bytes = bytesInUse();
    auto* q = static_cast<char*>(Heap::reAlloc(p, 5000));
    EXPECT_STREQ(q, "0123456789abcdefghi");
    EXPECT_EQ(blocksInUse(), blocks);
    EXPECT_EQ(bytesInUse(), bytes - 48 + 5024);
    Heap::operator delete(q);
}

TEST_F(HeapTest, FailingAllocatorIsFlushedThenRetried)
{
    ASSERT_TRUE(QzCore::Allocator::set(&counting));
    counting.failuresLeft = 1;
    void* p = Heap::operator new(1000);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(counting.flushes, 1);
    EXPECT_EQ(counting.allocs, 2);

    counting.failuresLeft = 2;
    EXPECT_THROW(Heap::operator new(1000), std::bad_alloc);
    EXPECT_EQ(counting.flushes, 2);

    std::memcpy(p, "kept", 5);
    counting.failuresLeft = 2;
    EXPECT_THROW(Heap::reAlloc(p, 9000), std::bad_alloc);
    EXPECT_STREQ(static_cast<char*>(p), "kept") << "the old block stays valid";
    counting.failuresLeft = 1;
    p = Heap::reAlloc(p, 9000);
    EXPECT_STREQ(static_cast<char*>(p), "kept");
    EXPECT_EQ(counting.flushes, 4);
    Heap::operator delete(p);
    QzCore::Allocator::set(nullptr);
}

TEST_F(HeapTest, BlockReturnsToTheAllocatorThatMadeIt)
{
    CountingAllocator& first = counting;
    ASSERT_TRUE(QzCore::Allocator::set(&first));
    void* big = Heap::operator new(2000);
    void* small = Heap::operator new(8);
    ASSERT_TRUE(QzCore::Allocator::set(&second));
    EXPECT_EQ(QzCore::Allocator::get(), &second);
    Heap::operator delete(big);
    EXPECT_EQ(first.frees, 1);
    EXPECT_EQ(second.frees, 0);
    Heap::operator delete(small);
    Heap::flushCache();
    EXPECT_EQ(first.frees, 2);
    EXPECT_EQ(second.frees, 0);
    QzCore::Allocator::set(nullptr);
}

TEST_F(HeapTest, AllocatorTableHoldsTenHostAllocators)
{
    QzCore::Allocator* standard = QzCore::Allocator::get();
    ASSERT_NE(standard, nullptr);
    EXPECT_TRUE(QzCore::Allocator::set(&allocators[0]));
    EXPECT_TRUE(QzCore::Allocator::set(&allocators[0])) << "the same allocator keeps its slot";
    for (int i = 1; i < 10; ++i)
        EXPECT_TRUE(QzCore::Allocator::set(&allocators[i])) << i;
    EXPECT_EQ(QzCore::Allocator::get(), &allocators[9]);
    EXPECT_FALSE(QzCore::Allocator::set(&allocators[10]));
    EXPECT_EQ(QzCore::Allocator::get(), &allocators[9]) << "a refused allocator changes nothing";
    EXPECT_TRUE(QzCore::Allocator::set(&allocators[3]));
    EXPECT_EQ(QzCore::Allocator::get(), &allocators[3]);
    EXPECT_TRUE(QzCore::Allocator::set(nullptr));
    EXPECT_EQ(QzCore::Allocator::get(), standard);
}

TEST_F(HeapTest, HostAllocatorsAreForgottenAtStop)
{
    {
        CountingAllocator gone;
        ASSERT_TRUE(QzCore::Allocator::set(&gone));
        QzCore::Allocator::set(nullptr);
        QzCore::InitTerm::exit();
        EXPECT_EQ(gone.flushes, 1);
    }
    // The host has deleted its allocator; the next run must neither flush nor reuse it.
    QzCore::InitTerm::init();
    EXPECT_TRUE(QzCore::Allocator::set(&counting));
    QzCore::Allocator::set(nullptr);
    QzCore::InitTerm::exit();
    EXPECT_EQ(counting.flushes, 1);
    QzCore::InitTerm::init();
}

TEST(HeapStopped, RefusesWhileNotStarted)
{
    ASSERT_FALSE(QzCore::InitTerm::isInitialized());
    EXPECT_THROW(Heap::operator new(16), std::bad_alloc);
    EXPECT_THROW(Heap::operator new[](16, __FILE__, __LINE__), std::bad_alloc);
    int notFromTheHeap = 7;
    void* volatile foreign = &notFromTheHeap;
    Heap::operator delete(foreign);
    Heap::operator delete[](nullptr);
    EXPECT_EQ(notFromTheHeap, 7);
    EXPECT_THROW(Heap::reAlloc(foreign, 10), std::bad_alloc);
}

TEST_F(HeapTest, HeapObjects)
{
    struct Node : QzCore::Root {
        explicit Node(int v) : value(v) {}
        int value;
        char payload[40];
    };
    const int blocks = blocksInUse();
    Node* n = new Node(3);
    Node* many = new Node[4]{Node(1), Node(2), Node(3), Node(4)};
    EXPECT_EQ(blocksInUse(), blocks + 2);
    EXPECT_EQ(many[3].value, 4);
    delete[] many;
    delete n;
    EXPECT_EQ(blocksInUse(), blocks);
    alignas(Node) unsigned char storage[sizeof(Node)];
    Node* placed = new (storage) Node(9);
    EXPECT_EQ(placed->value, 9);
    EXPECT_EQ(blocksInUse(), blocks);
    placed->~Node();
}

TEST_F(HeapTest, ThreadsShareOneCacheUntilMultiThreaded)
{
    void* p = Heap::operator new(24);
    Heap::operator delete(p);
    void* fromThread = nullptr;
    std::thread([&] { fromThread = Heap::operator new(24); }).join();
    EXPECT_EQ(fromThread, p) << "before multi-threaded mode every thread uses the one context";
    Heap::operator delete(fromThread);
}

TEST_F(HeapTest, EachThreadHasItsOwnCacheInMultiThreadedMode)
{
    QzCore::InitTerm::setMT();
    ASSERT_TRUE(QzCore::Allocator::set(&counting));
    void* mine = Heap::operator new(24);
    void* theirs = nullptr;
    void* theirsAgain = nullptr;
    std::thread([&] {
        // A block freed here lands in this thread's cache, whoever made it.
        Heap::operator delete(mine);
        theirs = Heap::operator new(24);
        Heap::operator delete(theirs);
        theirsAgain = Heap::operator new(24);
        Heap::operator delete(theirsAgain);
    }).join();
    EXPECT_EQ(theirs, mine);
    EXPECT_EQ(theirsAgain, mine);
    EXPECT_EQ(counting.allocs, 1);
    EXPECT_EQ(counting.frees, 1) << "the thread's cache is handed back when the thread ends";
    void* again = Heap::operator new(24);
    EXPECT_EQ(counting.allocs, 2) << "the main thread's cache never held that block";
    Heap::operator delete(again);
    Heap::flushCache();
    QzCore::Allocator::set(nullptr);
}

TEST_F(HeapTest, ManyThreadsAllocateAtOnce)
{
    QzCore::InitTerm::setMT();
    std::atomic<int> damaged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &damaged] {
            // A block handed to two threads at once would show the other thread's mark.
            std::vector<std::pair<unsigned char*, std::size_t>> held;
            for (int i = 0; i < 20000; ++i) {
                const std::size_t size = std::size_t((i * 7 + t) % 400) + 1;
                auto* p = static_cast<unsigned char*>(Heap::operator new(size));
                std::memset(p, t, size);
                held.emplace_back(p, size);
                if (held.size() > 50) {
                    auto [q, n] = held.front();
                    for (std::size_t k = 0; k < n; ++k)
                        if (q[k] != t)
                            ++damaged;
                    Heap::operator delete(q);
                    held.erase(held.begin());
                }
            }
            for (auto [q, n] : held)
                Heap::operator delete(q);
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(damaged.load(), 0);
}

TEST_F(HeapTest, ConversionBuffer)
{
    QzCore::LocalContext* context = QzCore::Context::get();
    char* buffer = context->mbcsAlloc(10);
    EXPECT_EQ(context->mConversionSize, 14);
    std::memcpy(buffer, "abcdefghij", 10);
    EXPECT_EQ(std::memcmp(buffer + 10, "\0\0\0\0", 4), 0);
    buffer = context->mbcsAlloc(100);
    EXPECT_EQ(context->mConversionSize, 104);
    EXPECT_EQ(std::memcmp(buffer, "abcdefghij", 10), 0) << "growing keeps the contents";
    EXPECT_EQ(std::memcmp(buffer + 100, "\0\0\0\0", 4), 0);
    buffer = context->mbcsAlloc(3);
    EXPECT_EQ(context->mConversionSize, 104) << "a small buffer does not shrink";
    EXPECT_EQ(std::memcmp(buffer, "abc\0\0\0\0", 7), 0);
    context->mbcsAlloc(20000);
    EXPECT_EQ(context->mConversionSize, 20004);
    context->mbcsAlloc(50);
    EXPECT_EQ(context->mConversionSize, 54) << "an oversized buffer shrinks";
    context->mbcsAlloc(-3);
    EXPECT_EQ(context->mConversionSize, 54);
}

TEST_F(HeapTest, ContextStartsWithItsDefaults)
{
    const QzCore::LocalContext* context = QzCore::Context::get();
    EXPECT_EQ(context->mCacheBudget, 102400);
    EXPECT_EQ(context->mBaseUnitType, 0x696E6368u);
    EXPECT_DOUBLE_EQ(context->mBaseUnitValue, 1.0 / 72.0);
    EXPECT_EQ(context->mConversionBuffer, nullptr);
    EXPECT_EQ(context->mConversionSize, 0);
    EXPECT_EQ(context->mEncodedLength, 0);
    EXPECT_FALSE(context->mCurrentFolderValid);
    EXPECT_EQ(context->mLocks, nullptr);
    EXPECT_EQ(context->mEngine, nullptr);
    EXPECT_EQ(context->mLocalizerStack.count(), 0);
    EXPECT_TRUE(context->mDefaultNamespace.isEmpty());
    EXPECT_EQ(QzCore::Context::get(), context);
}

}  // namespace
