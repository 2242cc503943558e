#include "scriptcore/Lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "scriptcore/InitTerm.h"
#include "scriptcore/LocalContext.h"
#include "scriptcore/Thread.h"

namespace {

class LockTest : public ::testing::Test {
protected:
    void SetUp() override { QzCore::InitTerm::init(); }
    void TearDown() override { QzCore::InitTerm::exit(); }
};

// Counts destructions, so that a test sees exactly when release deleted it.
class Counted : public QzCore::Refcountable {
public:
    explicit Counted(std::atomic<int>& deaths) : mDeaths(deaths) {}
    ~Counted() override { ++mDeaths; }

private:
    std::atomic<int>& mDeaths;
};

TEST_F(LockTest, SingleThreadedUntilSetMT)
{
    EXPECT_EQ(QzCore::Globals::get()->mLocks, nullptr);
    EXPECT_EQ(QzCore::Context::get()->mLocks, nullptr);
    int32_t value = 5;
    EXPECT_EQ(QzAtomicInc(&value), 6);
    EXPECT_EQ(QzAtomicDec(&value), 5);

    // Without the lock table a numbered lock holds nothing: another thread gets through at once.
    QzCore::CoreCritical held(3);
    std::atomic<bool> through{false};
    std::thread([&] {
        QzCore::CoreCritical also(3);
        through = true;
    }).join();
    EXPECT_TRUE(through);
}

TEST_F(LockTest, SetMTCreatesTheTableOnce)
{
    QzCore::InitTerm::setMT();
    QzCore::Lock* table = QzCore::Globals::get()->mLocks;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(QzCore::Context::get()->mLocks, table);
    QzCore::InitTerm::setMT();
    EXPECT_EQ(QzCore::Globals::get()->mLocks, table);
    int32_t value = 41;
    EXPECT_EQ(QzAtomicInc(&value), 42);
    EXPECT_EQ(QzAtomicDec(&value), 41);
}

TEST_F(LockTest, StopDestroysTheTable)
{
    QzCore::InitTerm::setMT();
    QzCore::InitTerm::exit();
    EXPECT_EQ(QzCore::Globals::get()->mLocks, nullptr);
    QzCore::InitTerm::init();
    EXPECT_EQ(QzCore::Globals::get()->mLocks, nullptr) << "a new run starts single-threaded";
}

TEST(LockStopped, SetMTBeforeInitFails)
{
    ASSERT_FALSE(QzCore::InitTerm::isInitialized());
    EXPECT_THROW(QzCore::InitTerm::setMT(), std::bad_alloc);
    EXPECT_EQ(QzCore::Globals::get()->mLocks, nullptr);
}

TEST_F(LockTest, NumberedLocksExcludeOtherThreadsAndAreRecursive)
{
    QzCore::InitTerm::setMT();
    std::atomic<bool> through{false};
    std::thread other;
    {
        QzCore::CoreCritical held(3);
        QzCore::CoreCritical again(3);  // the holder may take it again
        other = std::thread([&] {
            QzCore::CoreCritical wait(3);
            through = true;
        });
        QzCore::CoreCritical different(4);
        QzCore::Thread::sleep(100);
        EXPECT_FALSE(through) << "lock 3 is held";
    }
    other.join();
    EXPECT_TRUE(through);
}

TEST_F(LockTest, OwnLockIsRecursive)
{
    QzCore::InitTerm::setMT();
    auto* lock = new QzCore::Lock;
    lock->acquire();
    lock->acquire();
    std::atomic<bool> through{false};
    std::thread other([&] {
        lock->acquire();
        through = true;
        lock->release();
    });
    lock->release();
    QzCore::Thread::sleep(50);
    EXPECT_FALSE(through) << "one of two acquisitions is still held";
    lock->release();
    other.join();
    EXPECT_TRUE(through);
    delete lock;
}

TEST_F(LockTest, ReleaseDeletesAtZero)
{
    for (bool multiThreaded : {false, true}) {
        SCOPED_TRACE(multiThreaded);
        if (multiThreaded)
            QzCore::InitTerm::setMT();
        std::atomic<int> deaths{0};
        auto* object = new Counted(deaths);
        EXPECT_EQ(object->mRefCount, 1);
        QzAtomicInc(&object->mRefCount);
        EXPECT_EQ(object->release(), 1);
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(object->release(), 0);
        EXPECT_EQ(deaths, 1);

        Counted copied(deaths);
        QzAtomicInc(&copied.mRefCount);
        auto* copy = new Counted(copied);
        EXPECT_EQ(copy->mRefCount, 1) << "a copy starts with its own count";
        copy->release();
        EXPECT_EQ(deaths, 2);
    }
}

TEST_F(LockTest, ConcurrentCountsAreExactInMultiThreadedMode)
{
    QzCore::InitTerm::setMT();
    int32_t counter = 0;
    std::atomic<int> deaths{0};
    constexpr int kThreads = 8;
    constexpr int kRounds = 50000;
    std::vector<Counted*> objects;
    for (int i = 0; i < 200; ++i) {
        auto* object = new Counted(deaths);
        object->mRefCount = kThreads;
        objects.push_back(object);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                QzAtomicInc(&counter);
                QzAtomicInc(&counter);
                QzAtomicDec(&counter);
            }
            for (Counted* object : objects)
                object->release();
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, kThreads * kRounds);
    EXPECT_EQ(deaths, 200) << "each object deleted once, by whichever thread let go last";
}

}  // namespace
