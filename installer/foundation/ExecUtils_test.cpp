#include "installer/foundation/ExecUtils.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

namespace {

struct Result {
    int code;
    bool ioError;
    std::string output;
};

Result RunTool(const std::vector<std::string>& arguments, const std::string& input = {}, bool giveInput = false) {
    std::vector<unsigned char> output;
    bool ioError = true;
    int code = ExecUtils::RunExecutable(arguments, giveInput ? input.data() : nullptr, input.size(), &output, ioError, true);
    return {code, ioError, std::string(output.begin(), output.end())};
}

}  // namespace

TEST(ExecUtils, FormExecArgvLaysArgumentsOneAfterAnother) {
    std::vector<char> buffer{'x'};
    std::vector<char*> argv{nullptr, nullptr};
    ExecUtils::FormExecArgv({"/bin/prog", "", "two words"}, buffer, argv);
    ASSERT_EQ(argv.size(), 4u);
    EXPECT_EQ(buffer.size(), std::string("/bin/prog").size() + 1 + 1 + std::string("two words").size() + 1);
    EXPECT_STREQ(argv[0], "/bin/prog");
    EXPECT_STREQ(argv[1], "");
    EXPECT_STREQ(argv[2], "two words");
    EXPECT_EQ(argv[3], nullptr);
    ExecUtils::FormExecArgv({}, buffer, argv);
    EXPECT_TRUE(buffer.empty());
    ASSERT_EQ(argv.size(), 1u);
    EXPECT_EQ(argv[0], nullptr);
}

TEST(ExecUtils, ExitCodes) {
    struct Case {
        std::vector<std::string> arguments;
        int code;
    } cases[] = {
        {{}, 71},
        {{"/nonexistent/tool"}, 71},
        {{"true"}, 71},  // no search path
        {{"/bin/sh", "-c", "exit 0"}, 0},
        {{"/bin/sh", "-c", "exit 5"}, 5},
        {{"/bin/sh", "-c", "kill -HUP $$"}, 129},
        {{"/bin/sh", "-c", "kill -SEGV $$"}, 129},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunTool(c.arguments).code, c.code) << (c.arguments.empty() ? "(empty)" : c.arguments.back());
    }
    int in = -1, out = -1;
    EXPECT_EQ(ExecUtils::OpenExecutable({}, in, out), -1);
}

TEST(ExecUtils, ChildSeesOnlyThePassedVariables) {
    ::setenv("PATH", "/usr/bin:/bin", 1);
    ::setenv("HOME", "/somewhere", 1);
    ::setenv("SECURITYSESSIONID", "abc", 1);
    ::setenv("__CF_USER_TEXT_ENCODING", "0x0:0:0", 1);
    Result r = RunTool({"/usr/bin/env"});
    EXPECT_EQ(r.code, 0);
    std::string expected;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        if (entry.rfind("SECURITYSESSIONID=", 0) == 0 || entry.rfind("__CF_USER_TEXT_ENCODING=", 0) == 0 ||
            entry.rfind("VELMOR_SYSTEM_ROOT=", 0) == 0)
            expected += entry + "\n";
    }
    EXPECT_EQ(r.output, expected);
    EXPECT_NE(r.output.find("SECURITYSESSIONID=abc\n"), std::string::npos);
    EXPECT_NE(r.output.find("VELMOR_SYSTEM_ROOT="), std::string::npos);
    EXPECT_EQ(r.output.find("PATH="), std::string::npos);
    EXPECT_EQ(r.output.find("HOME="), std::string::npos);
}

TEST(ExecUtils, EchoOfOneMegabyteDoesNotDeadlock) {
    std::string input;
    for (int i = 0; input.size() < (1u << 20); ++i) input += std::to_string(i) + "\n";
    input.resize(1u << 20);
    Result r = RunTool({"/bin/cat"}, input, true);
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.ioError);
    EXPECT_EQ(r.output.size(), input.size());
    EXPECT_TRUE(r.output == input);
}

TEST(ExecUtils, OutputIsAppendedAndOptional) {
    std::vector<unsigned char> output{'>'};
    bool ioError = true;
    EXPECT_EQ(ExecUtils::RunExecutable({"/bin/echo", "hi"}, nullptr, 0, &output, ioError, false), 0);
    EXPECT_FALSE(ioError);
    EXPECT_EQ(std::string(output.begin(), output.end()), ">hi\n");
    EXPECT_EQ(ExecUtils::RunExecutable({"/bin/echo", "hi"}, nullptr, 0, nullptr, ioError, false), 0);
}

TEST(ExecUtils, ChildThatDoesNotReadSetsTheErrorFlagAndLeavesSigpipeAlone) {
    struct sigaction before;
    sigaction(SIGPIPE, nullptr, &before);
    Result r = RunTool({"/bin/sh", "-c", "exec 0<&-; echo done"}, std::string(1 << 20, 'z'), true);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.ioError);
    EXPECT_EQ(r.output, "done\n");
    struct sigaction after;
    sigaction(SIGPIPE, nullptr, &after);
    EXPECT_EQ(before.sa_handler, after.sa_handler);
}

TEST(ExecUtils, IdentityAsRoot) {
    if (::geteuid() != 0) {
        ExecUtils::ExecId id{1, 65534, 0, 0, 0};
        int in, out;
        EXPECT_EQ(ExecUtils::OpenExecutable({"/usr/bin/id"}, &id, in, out), -1);
        return;
    }
    ExecUtils::ExecId nobody{1 | 2 | 8, 65534, 0, 65534, 65534};
    std::vector<unsigned char> output;
    bool ioError;
    EXPECT_EQ(ExecUtils::RunExecutable({"/usr/bin/id", "-G"}, &nobody, nullptr, 0, &output, ioError, true), 0);
    EXPECT_EQ(std::string(output.begin(), output.end()), "65534\n");
    ExecUtils::ExecId impossible{1, 0xFFFFFFFFu, 0, 0, 0};
    output.clear();
    EXPECT_EQ(ExecUtils::RunExecutable({"/bin/echo", "ran"}, &impossible, nullptr, 0, &output, ioError, true), 71);
    EXPECT_TRUE(output.empty());
}

TEST(ExecUtils, WaitWhileProcessExists) {
    EXPECT_FALSE(ExecUtils::WaitWhileProcessExists(::getpid(), 0));
    int in, out;
    pid_t pid = ExecUtils::OpenExecutable({"/bin/sleep", "0.1"}, in, out);
    ASSERT_GT(pid, 0);
    ::close(in);
    ::close(out);
    EXPECT_TRUE(ExecUtils::WaitWhileProcessExists(pid, 0));
    bool ioError;
    (void)ioError;
    pid = ExecUtils::OpenExecutable({"/bin/sleep", "3"}, in, out);
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(ExecUtils::WaitWhileProcessExists(pid, 1));
    ::kill(pid, SIGTERM);
    ::close(in);
    ::close(out);
    EXPECT_TRUE(ExecUtils::WaitWhileProcessExists(pid, 5));
}
