#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "uploadagent/Agent.h"
#include "uploadagent/ResourceLocker.h"
#include "uploadagent/tests/e2e_fixture.h"

namespace ferrytest {
namespace {

const char* const kAgent = LOGFERRY_BINARY;

class LockedRun : public AgentRun {
protected:
    void SetUp() override {
        AgentRun::SetUp();
        std::filesystem::create_directories(std::filesystem::path(configFile()).parent_path());
        writeFile(configFile(), "[System]\nMaxTotalDirSize=0\n");
        std::filesystem::create_directories(defaultLogFolder());
        pruned = addLog("a_1.log", "x", defaultLogFolder());
    }
    std::string pruned;
};

TEST_F(LockedRun, SecondAgentGivesUpAfterAboutASecondWithoutPruning) {
    RecordServer server(serverFolder);
    addLog("abc_1.log", "one");
    Dlv::ResourceLocker other(kLockName, 1000);
    ASSERT_TRUE(other.Lock());
    RunResult r = run(kAgent, args(server.url(), false), env());
    EXPECT_EQ(r.status, 1);
    EXPECT_GT(r.seconds, 0.95);
    EXPECT_LT(r.seconds, 3.0);
    EXPECT_TRUE(exists(pruned));
    EXPECT_TRUE(exists(logs + "/abc_1.log"));
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(other.Unlock(false));
}

TEST_F(LockedRun, NoLockInEverySpellingRunsBesideAHolder) {
    RecordServer server(serverFolder);
    Dlv::ResourceLocker other(kLockName, 1000);
    ASSERT_TRUE(other.Lock());
    struct Spelling {
        std::vector<std::string> extra;
        std::optional<std::string> environment;
    };
    const Spelling spellings[] = {{{"-noLock"}, std::nullopt},   {{"--noLock"}, std::nullopt},
                                  {{"/noLock"}, std::nullopt},   {{"\\noLock"}, std::nullopt},
                                  {{"--noLock=0"}, std::nullopt}, {{"-noLock:no"}, std::nullopt},
                                  {{}, std::string("")},          {{}, std::string("false")}};
    int n = 0;
    for (const Spelling& s : spellings) {
        std::string name = "abc_" + std::to_string(n++) + ".log";
        addLog(name, "one");
        std::vector<std::string> a = args(server.url(), false);
        a.insert(a.end(), s.extra.begin(), s.extra.end());
        Env e = env();
        e["noLock"] = s.environment;
        RunResult r = run(kAgent, a, e);
        EXPECT_EQ(r.status, 0) << name << r.err;
        EXPECT_FALSE(exists(logs + "/" + name));
        EXPECT_TRUE(other.IsLocked());
    }
    EXPECT_EQ(server.requestCount(), n);
    // Nobody took the name away from the holder: a further agent still finds the lock taken.
    addLog("abc_last.log", "one");
    EXPECT_EQ(run(kAgent, args(server.url(), false), env()).status, 1);
    EXPECT_TRUE(other.Unlock(false));
}

TEST_F(LockedRun, AgentTakesAndReleasesTheLock) {
    RecordServer server(serverFolder);
    addLog("abc_1.log", "one");
    RunResult r = run(kAgent, args(server.url(), false), env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(exists(pruned));
    Dlv::ResourceLocker after(kLockName, 0);
    EXPECT_TRUE(after.Lock());
    after.Unlock(false);
}

TEST_F(LockedRun, LockLeftByAKilledAgentIsRecovered) {
    RecordServer server(serverFolder);
    server.setReply("Unknown");
    addLog("abc_1.log", "one");
    {
        Child agent(kAgent, args(server.url(), false), env());
        ASSERT_TRUE(server.waitForRequests(1, 10000));
        agent.signal(SIGKILL);
        agent.wait();
    }
    server.setReply("Active");
    RunResult r = run(kAgent, args(server.url(), false), env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_LT(r.seconds, 0.9);
    EXPECT_FALSE(exists(logs + "/abc_1.log"));
}

TEST_F(LockedRun, LockIsReleasedWhenTheRunEndsOnATerminationRequest) {
    RecordServer server(serverFolder);
    server.setReply("Unknown");
    addLog("abc_1.log", "one");
    Child agent(kAgent, args(server.url(), false), env());
    ASSERT_TRUE(server.waitForRequests(1, 10000));
    agent.signal(SIGTERM);
    EXPECT_EQ(agent.wait().status, 1);
    Dlv::ResourceLocker after(kLockName, 0);
    EXPECT_TRUE(after.Lock());
    after.Unlock(false);
}

}  // namespace
}  // namespace ferrytest
