#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/Atomic.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Mutex.h"
#include "platform/sys/SysThread.h"
#include "platform/sys/ThreadStorage.h"

namespace {

using namespace velmor::sys;

TEST(PlatformSys, AtomicAddIsExactUnderContention)
{
    int32_t value = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100000; ++i)
                atomicAdd32(&value, (i & 1) ? -1 : 2);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(value, 8 * 50000);
    EXPECT_EQ(atomicAdd32(&value, -400000), 0);
}

TEST(PlatformSys, RecursiveMutexMayBeRelocked)
{
    MutexAttributes recursive;
    ASSERT_TRUE(recursive.init(true));
    Mutex mutex;
    ASSERT_TRUE(mutex.init(&recursive));
    EXPECT_TRUE(mutex.lock());
    EXPECT_TRUE(mutex.tryLock());
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = mutex.tryLock(); }).join();
    EXPECT_FALSE(otherGotIt);
    EXPECT_TRUE(mutex.unlock());
    EXPECT_TRUE(mutex.unlock());
    std::thread([&] {
        otherGotIt = mutex.tryLock();
        if (otherGotIt)
            mutex.unlock();
    }).join();
    EXPECT_TRUE(otherGotIt);
    mutex.destroy();
    recursive.destroy();
}

TEST(PlatformSys, PlainMutexIsNotRecursive)
{
    Mutex mutex;
    ASSERT_TRUE(mutex.init(nullptr));
    EXPECT_TRUE(mutex.lock());
    EXPECT_FALSE(mutex.tryLock());
    EXPECT_TRUE(mutex.unlock());
    mutex.destroy();
}

std::atomic<int> gDestroyed;

TEST(PlatformSys, StorageIsPerThreadAndCleanedAtThreadEnd)
{
    StorageKey key;
    ASSERT_TRUE(allocateStorageKey(key, [](void* value) {
        ++gDestroyed;
        delete static_cast<int*>(value);
    }));
    int mine = 1;
    EXPECT_EQ(getStorageValue(key), nullptr);
    EXPECT_TRUE(setStorageValue(key, &mine));
    void* seenByOther = &mine;
    std::thread([&] {
        seenByOther = getStorageValue(key);
        setStorageValue(key, new int(2));
    }).join();
    EXPECT_EQ(seenByOther, nullptr);
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(getStorageValue(key), &mine);
    setStorageValue(key, nullptr);
    freeStorageKey(key);
}

TEST(PlatformSys, ClocksAgree)
{
    const uint64_t micros = monotonicMicroseconds();
    const uint64_t ticks = tickCount();
    EXPECT_LE(std::llabs(int64_t(ticks) - int64_t(micros * 60 / 1000000)), 1);
    sleepMilliseconds(50);
    EXPECT_GE(monotonicMicroseconds() - micros, 50000u);
    int64_t seconds;
    int32_t nanos;
    utcNow(seconds, nanos);
    EXPECT_LE(std::llabs(seconds - int64_t(time(nullptr))), 1);
    EXPECT_GE(nanos, 0);
    EXPECT_LT(nanos, 1000000000);
}

TEST(PlatformSys, LocalZoneAtAGivenTime)
{
    const char* old = getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "America/New_York", 1);
    refreshTimeZone();
    const LocalZone winter = localZoneAt(1705320000);  // 2024-01-15
    const LocalZone summer = localZoneAt(1721044800);  // 2024-07-15
    EXPECT_EQ(winter.offsetEast, -18000);
    EXPECT_FALSE(winter.daylightSaving);
    EXPECT_EQ(summer.offsetEast, -14400);
    EXPECT_TRUE(summer.daylightSaving);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    refreshTimeZone();
}

TEST(PlatformSys, ThreadsJoinAndIdentify)
{
    struct Arg {
        uintptr_t id = 0;
    } arg;
    ThreadHandle handle;
    ASSERT_TRUE(createThread(handle, [](void* a) -> void* {
        static_cast<Arg*>(a)->id = threadId(currentThread());
        return nullptr;
    }, &arg));
    joinThread(handle);
    EXPECT_NE(arg.id, 0u);
    EXPECT_NE(arg.id, threadId(currentThread()));
    EXPECT_TRUE(sameThread(currentThread(), currentThread()));
}

}  // namespace
