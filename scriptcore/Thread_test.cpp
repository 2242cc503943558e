#include "scriptcore/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dirent.h>
#include <memory>
#include <thread>

#include "scriptcore/InitTerm.h"

namespace {

using QzCore::Thread;

class ThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QzCore::InitTerm::init();
        QzCore::InitTerm::setMT();
    }
    void TearDown() override { QzCore::InitTerm::exit(); }
};

// Waits up to two seconds for a condition another thread makes true.
template <typename Condition>
bool eventually(Condition condition)
{
    for (int i = 0; i < 400; ++i) {
        if (condition())
            return true;
        Thread::sleep(5);
    }
    return condition();
}

int threadsOfThisProcess()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ++count;
        closedir(dir);
    }
    return count;
}

// The body's observable state lives outside the object, so it may outlive it.
struct Shared {
    std::atomic<int> runs{0};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    std::atomic<uintptr_t> id{0};
};

class Worker : public Thread {
public:
    enum class Body { Count, Block, ThrowBadAlloc, ThrowInt };
    Worker(std::shared_ptr<Shared> shared, Body body) : mShared(std::move(shared)), mBody(body) {}
    void run() override
    {
        // A copy, so that the body never reads the object once it may be gone.
        std::shared_ptr<Shared> shared = mShared;
        const Body body = mBody;
        shared->id = getCurrentID();
        ++shared->runs;
        if (body == Body::Block) {
            while (!shared->release)
                Thread::sleep(1);
        } else if (body == Body::ThrowBadAlloc) {
            throw std::bad_alloc();
        } else if (body == Body::ThrowInt) {
            throw 7;
        }
        shared->finished = true;
    }

private:
    std::shared_ptr<Shared> mShared;
    Body mBody;
};

TEST_F(ThreadTest, BodyWaitsForStart)
{
    auto shared = std::make_shared<Shared>();
    Worker worker(shared, Worker::Body::Count);
    EXPECT_EQ(worker.getError(), 0);
    Thread::sleep(100);
    EXPECT_TRUE(worker.isRunning());
    EXPECT_EQ(shared->runs, 0) << "the body runs only after start";
    worker.start();
    EXPECT_TRUE(eventually([&] { return !worker.isRunning(); }));
    EXPECT_EQ(shared->runs, 1);
    EXPECT_EQ(worker.getError(), 0);
    worker.start();
    Thread::sleep(20);
    EXPECT_EQ(shared->runs, 1) << "a second start does nothing";
    EXPECT_NE(shared->id.load(), 0u) << "only the starting thread has id 0";
}

TEST_F(ThreadTest, ExceptionsInTheBodyBecomeErrors)
{
    struct Case {
        Worker::Body body;
        int32_t error;
    };
    for (const Case c : {Case{Worker::Body::ThrowBadAlloc, -28}, Case{Worker::Body::ThrowInt, -29},
                         Case{Worker::Body::Count, 0}}) {
        auto shared = std::make_shared<Shared>();
        Worker worker(shared, c.body);
        worker.start();
        ASSERT_TRUE(eventually([&] { return !worker.isRunning(); }));
        EXPECT_EQ(worker.getError(), c.error);
        EXPECT_EQ(shared->runs, 1);
    }
}

TEST_F(ThreadTest, DestroyedBeforeStartNeverRunsAndEnds)
{
    const int before = threadsOfThisProcess();
    auto shared = std::make_shared<Shared>();
    {
        Worker worker(shared, Worker::Body::Count);
        EXPECT_EQ(threadsOfThisProcess(), before + 1);
    }
    EXPECT_EQ(threadsOfThisProcess(), before) << "the waiting thread is ended, not left behind";
    Thread::sleep(20);
    EXPECT_EQ(shared->runs, 0);
}

TEST_F(ThreadTest, DestroyedWhileRunningLeavesTheThreadSafe)
{
    auto shared = std::make_shared<Shared>();
    {
        auto* worker = new Worker(shared, Worker::Body::Block);
        worker->start();
        ASSERT_TRUE(eventually([&] { return shared->runs == 1; }));
        delete worker;  // must neither wait for the body nor let it write into freed memory
    }
    EXPECT_FALSE(shared->finished);
    shared->release = true;
    EXPECT_TRUE(eventually([&] { return shared->finished.load(); }));
    Thread::sleep(20);  // the thread's last steps run after the body
}

// A body that touches nothing of its object, so that only the library could touch freed memory.
std::atomic<int> gBareRuns{0};

class Bare : public Thread {
public:
    void run() override { ++gBareRuns; }
};

TEST_F(ThreadTest, DestroyedRightAfterStartNeverRunsOnTheFreedObject)
{
    const int before = threadsOfThisProcess();
    gBareRuns = 0;
    for (int i = 0; i < 200; ++i) {
        auto* thread = new Bare;
        thread->start();
        delete thread;  // mostly before the thread wakes: the body is then skipped
    }
    EXPECT_TRUE(eventually([&] { return threadsOfThisProcess() == before; })) << "every thread ends";
    EXPECT_LE(gBareRuns.load(), 200);
}

TEST_F(ThreadTest, DestroyedAfterFinishingIsReclaimed)
{
    const int before = threadsOfThisProcess();
    auto shared = std::make_shared<Shared>();
    {
        Worker worker(shared, Worker::Body::Count);
        worker.start();
        ASSERT_TRUE(eventually([&] { return !worker.isRunning(); }));
    }
    EXPECT_EQ(threadsOfThisProcess(), before);
}

TEST_F(ThreadTest, CurrentID)
{
    EXPECT_EQ(Thread::getCurrentID(), 0u);
    uintptr_t other = 0;
    std::thread([&] { other = Thread::getCurrentID(); }).join();
    EXPECT_NE(other, 0u);
}

TEST_F(ThreadTest, Sleep)
{
    struct Case {
        unsigned int ms;
        uint64_t atLeast, below;
    };
    for (const Case c : {Case{0, 0, 50000}, Case{30, 30000, 500000}, Case{1500, 1500000, 2500000}}) {
        SCOPED_TRACE(c.ms);
        const uint64_t start = QzCore::Time::getHiResTimer();
        Thread::sleep(c.ms);
        const uint64_t slept = QzCore::Time::getHiResTimer() - start;
        EXPECT_GE(slept, c.atLeast);
        EXPECT_LT(slept, c.below);
    }
}

class Waiter : public Thread {
public:
    Waiter(QzCore::Event& event, std::atomic<int>& woken) : mEvent(event), mWoken(woken) {}
    void run() override
    {
        mEvent.wait();
        ++mWoken;
    }

private:
    QzCore::Event& mEvent;
    std::atomic<int>& mWoken;
};

TEST_F(ThreadTest, EventWakesOnlyThoseWaiting)
{
    QzCore::Event event;
    std::atomic<int> woken{0};
    event.signal();  // nobody waits: forgotten
    Waiter first(event, woken), second(event, woken);
    first.start();
    second.start();
    Thread::sleep(100);
    EXPECT_EQ(woken, 0) << "an earlier signal does not release a later wait";
    EXPECT_TRUE(eventually([&] {
        event.signal();
        return woken == 2;
    }));
    EXPECT_TRUE(eventually([&] { return !first.isRunning() && !second.isRunning(); }));
}

}  // namespace
