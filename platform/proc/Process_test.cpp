#include "platform/proc/Process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

using namespace platform::proc;

namespace {

struct Outcome {
    int code = -1;
    bool complete = false;
    std::string output;
};

Outcome run(const std::vector<std::string>& args, const std::string& input = {}, const Identity* id = nullptr,
        const std::vector<std::string>& env = {}) {
    Outcome r;
    int in = -1, out = -1;
    pid_t pid = spawn(args, env, id, in, out);
    if (pid < 0) return r;
    std::vector<unsigned char> bytes;
    r.complete = exchange(in, reinterpret_cast<const unsigned char*>(input.data()), input.size(), out, &bytes, true);
    r.code = waitForExit(pid);
    r.output.assign(bytes.begin(), bytes.end());
    return r;
}

}  // namespace

TEST(Process, ExitCodesAndSignals) {
    EXPECT_EQ(run({"/bin/sh", "-c", "exit 3"}).code, 3);
    EXPECT_EQ(run({"/bin/sh", "-c", "kill -TERM $$"}).code, kEndedBySignal);
    EXPECT_EQ(run({"/bin/sh", "-c", "kill -KILL $$"}).code, kEndedBySignal);
    EXPECT_EQ(run({"/nonexistent/program"}).code, kCannotRun);
    // No search along PATH: a bare name is not found.
    EXPECT_EQ(run({"sh", "-c", "exit 0"}).code, kCannotRun);
    int in, out;
    EXPECT_EQ(spawn({}, {}, nullptr, in, out), -1);
}

TEST(Process, EnvironmentIsExactlyWhatIsGiven) {
    Outcome r = run({"/usr/bin/env"}, {}, nullptr, {"A=1", "B=two"});
    EXPECT_EQ(r.output, "A=1\nB=two\n");
    ::setenv("VELMOR_PROC_KEEP", "yes", 1);
    ::setenv("VELMOR_PROC_DROP", "no", 1);
    auto env = filteredEnvironment({"VELMOR_PROC_KEEP"});
    ASSERT_EQ(env.size(), 1u);
    EXPECT_EQ(env[0], "VELMOR_PROC_KEEP=yes");
}

TEST(Process, LargeEchoDoesNotDeadlock) {
    std::string input(1 << 20, 'x');
    for (size_t i = 0; i < input.size(); i += 997) input[i] = char('a' + i % 26);
    Outcome r = run({"/bin/cat"}, input);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.output, input);
}

TEST(Process, ChildThatStopsReadingGivesIncompleteNotSignal) {
    struct sigaction before;
    sigaction(SIGPIPE, nullptr, &before);
    std::string input(1 << 20, 'y');
    Outcome r = run({"/bin/sh", "-c", "exit 0"}, input);
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.complete);
    struct sigaction after;
    sigaction(SIGPIPE, nullptr, &after);
    EXPECT_EQ(before.sa_handler, after.sa_handler);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST(Process, IdentityChangesAreChecked) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    // User, real and effective group, and no supplementary group of root's left.
    Identity nobody{1 | 2 | 8, 65534, 0, 65534, 65534};
    Outcome r = run({"/bin/sh", "-c", "id -u; id -ru; id -g; id -rg; id -G"}, {}, &nobody);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output, "65534\n65534\n65534\n65534\n65534\n");
    // Only the effective user: the real one stays root's.
    Identity effective{4, 0, 65534, 0, 0};
    EXPECT_EQ(run({"/usr/bin/id", "-u"}, {}, &effective).output, "65534\n");
    EXPECT_EQ(run({"/usr/bin/id", "-ru"}, {}, &effective).output, "0\n");
    // An id the system refuses ends the child with the set-up failure code, the program never runs.
    for (Identity bad : {Identity{2, 0, 0, 0xFFFFFFFFu, 0}, Identity{1, 0xFFFFFFFFu, 0, 0, 0},
                         Identity{8, 0, 0, 0, 0xFFFFFFFFu}, Identity{4, 0, 0xFFFFFFFFu, 0, 0}}) {
        Outcome failed = run({"/bin/echo", "ran"}, {}, &bad);
        EXPECT_EQ(failed.code, kCannotRun) << bad.flags;
        EXPECT_EQ(failed.output, "") << bad.flags;
    }
}

TEST(Process, WaitWhileExists) {
    int in, out;
    pid_t pid = spawn({"/bin/sleep", "0.2"}, {}, nullptr, in, out);
    ASSERT_GT(pid, 0);
    ::close(in);
    ::close(out);
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitWhileExists(pid, 0));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(waitForExit(pid), 0);
    // Gone: answered at once.
    EXPECT_TRUE(waitWhileExists(pid, 0));

    pid = spawn({"/bin/sleep", "5"}, {}, nullptr, in, out);
    ASSERT_GT(pid, 0);
    ::close(in);
    ::close(out);
    EXPECT_FALSE(waitWhileExists(pid, 1));
    ::kill(pid, SIGKILL);
    EXPECT_EQ(waitForExit(pid), kEndedBySignal);
}
