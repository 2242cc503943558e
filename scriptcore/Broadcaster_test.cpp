#include "scriptcore/Broadcaster.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "scriptcore/testing/LibraryEnvironment.h"

using namespace QzCore;

namespace {

constexpr int kPing = 0x50494E47;  // 'PING'
constexpr int kPong = 0x504F4E47;  // 'PONG'

// Records who was told what, in order.
class Recorder : public Listener {
public:
    Recorder(std::vector<std::string>& log, const char* name) : mLog(log), mName(name) {}
    bool notify(Message& message) override
    {
        char code[5] = {char(message.mID >> 24), char(message.mID >> 16), char(message.mID >> 8), char(message.mID), 0};
        mLog.push_back(mName + ":" + code);
        mSenderSeen = message.mSender;
        if (mOnNotify)
            mOnNotify(message);
        if (mThrow)
            throw 1;
        return mAnswer;
    }

    std::vector<std::string>& mLog;
    std::string mName;
    bool mAnswer = false;
    bool mThrow = false;
    const Broadcaster* mSenderSeen = nullptr;
    std::function<void(Message&)> mOnNotify;
};

}  // namespace

TEST(Broadcaster, DeliveryOrderAndHandling)
{
    std::vector<std::string> log;
    Recorder a(log, "a"), b(log, "b"), c(log, "c");
    Broadcaster caster;
    EXPECT_FALSE(caster.broadcast(kPing));
    caster.addListener(a, kPing);
    caster.addListener(b, kPing);
    caster.addListener(c, kPing);
    caster.addListener(a, kPing);  // never twice
    EXPECT_FALSE(caster.broadcast(kPing));
    EXPECT_EQ(log, (std::vector<std::string>{"a:PING", "b:PING", "c:PING"}));

    log.clear();
    b.mAnswer = true;
    EXPECT_TRUE(caster.broadcast(kPing));
    EXPECT_EQ(log, (std::vector<std::string>{"a:PING", "b:PING"})) << "c comes after the handler";

    log.clear();
    b.mAnswer = false;
    b.mThrow = true;
    EXPECT_FALSE(caster.broadcast(kPing));
    EXPECT_EQ(log, (std::vector<std::string>{"a:PING", "b:PING"})) << "an exception ends the delivery";
    b.mThrow = false;
    caster.removeListener(a, kPing);
    caster.removeListener(b, kPing);
    caster.removeListener(c, kPing);
    caster.removeListener(c, kPong);
}

TEST(Broadcaster, AllMessagesRegistration)
{
    std::vector<std::string> log;
    Recorder all(log, "all"), own(log, "own");
    Broadcaster caster;
    all.mAnswer = false;
    caster.addListener(all, kPong);
    caster.addListener(all, Broadcaster::kAll);
    EXPECT_TRUE(caster.isListening(kPing));
    caster.broadcast(kPing);
    EXPECT_EQ(log, std::vector<std::string>{"all:PING"});

    log.clear();
    caster.addListener(own, kPing);
    caster.broadcast(kPing);
    EXPECT_EQ(log, std::vector<std::string>{"own:PING"}) << "a code with its own list skips the all list";
    caster.removeListener(own, kPing);
    log.clear();
    caster.broadcast(kPing);
    EXPECT_TRUE(log.empty()) << "the emptied list still stands for its code";
    log.clear();
    caster.broadcast(kPong);
    EXPECT_EQ(log, std::vector<std::string>{"all:PONG"}) << "the earlier PONG registration went with ALL!";
    caster.removeListener(all, Broadcaster::kAll);
    EXPECT_FALSE(caster.isListening(kPong));
}

TEST(Broadcaster, ListenersChangingRegistrationsDuringDelivery)
{
    std::vector<std::string> log;
    Recorder a(log, "a"), b(log, "b"), c(log, "c");
    Broadcaster caster;
    caster.addListener(a, kPing);
    caster.addListener(b, kPing);
    caster.addListener(c, kPing);
    a.mOnNotify = [&](Message&) { caster.removeListener(a, kPing); };
    b.mOnNotify = [&](Message&) { caster.addListener(a, kPing); };
    caster.broadcast(kPing);
    EXPECT_EQ(log, (std::vector<std::string>{"a:PING", "b:PING", "c:PING"})) << "nobody skipped, nobody twice";
    a.mOnNotify = nullptr;
    b.mOnNotify = nullptr;
    caster.removeListener(a, Broadcaster::kAll);
    caster.removeListener(b, Broadcaster::kAll);
    caster.removeListener(c, Broadcaster::kAll);
}

TEST(Broadcaster, SenderDuringDelivery)
{
    std::vector<std::string> log;
    Recorder a(log, "a");
    Broadcaster caster;
    caster.addListener(a, kPing);
    DataMessage message(kPing, 42);
    EXPECT_EQ(message.getData()->getDouble(), 42);
    caster.broadcast(message);
    EXPECT_EQ(a.mSenderSeen, &caster);
    EXPECT_EQ(message.mSender, nullptr);
    EXPECT_EQ(Message(kPing).getData(), nullptr);
    caster.removeListener(a, kPing);
}

TEST(Broadcaster, DeleteNotices)
{
    std::vector<std::string> log;
    Recorder watcher(log, "w"), other(log, "o");
    {
        Broadcaster silent;
        silent.addListener(other, kPing);
    }
    EXPECT_TRUE(log.empty()) << "nobody listens for deletion";
    {
        Broadcaster dying;
        dying.addListener(watcher, Broadcaster::kDelete);
        dying.addListener(other, kPing);
    }
    EXPECT_EQ(log, std::vector<std::string>{"w:DELE"}) << "DEL! has no list of its own and no all-listener";
    log.clear();
    {
        Broadcaster dying;
        dying.addListener(watcher, Broadcaster::kAll);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"w:DELE", "w:DEL!"}));
    log.clear();
    {
        Broadcaster dying;
        dying.addListener(watcher, Broadcaster::kDeleted);
        dying.removeListener(watcher, Broadcaster::kDeleted);
    }
    EXPECT_TRUE(log.empty()) << "the delete registration was counted down again";
}

namespace {
class Counter : public Listener {
public:
    bool notify(Message&) override
    {
        mCount.fetch_add(1);
        return false;
    }
    std::atomic<int> mCount{0};
};
}  // namespace

// Runs last: the switch to multi-threaded mode holds for the rest of the program.
TEST(BroadcasterThreads, DeliveriesFromSeveralThreads)
{
    InitTerm::setMT();
    Broadcaster caster;
    Counter steady, flicker;
    caster.addListener(steady, kPing);
    constexpr int kThreads = 4, kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i)
                caster.broadcast(kPing);
        });
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            caster.addListener(flicker, kPing);
            caster.removeListener(flicker, kPing);
        }
    });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(steady.mCount.load(), kThreads * kRounds);
    caster.removeListener(steady, Broadcaster::kAll);
}
