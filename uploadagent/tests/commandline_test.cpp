#include <gtest/gtest.h>
#include <stdlib.h>

#include "uploadagent/CommandLine.h"

namespace {

struct ParseCase {
    const char* argument;
    bool ok;
    const char* name;
    const char* value;
};

class Grammar : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Grammar, ParsesOneArgument) {
    const ParseCase& c = GetParam();
    Dlv::CommandLineTokenParser parser;
    EXPECT_EQ(parser.Parse(c.argument), c.ok) << c.argument;
    if (c.ok) {
        EXPECT_EQ(parser.Name(), c.name);
        EXPECT_EQ(parser.Value(), c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, Grammar,
    ::testing::Values(ParseCase{"-noLock", true, "noLock", "1"}, ParseCase{"--noLock", true, "noLock", "1"},
                      ParseCase{"/noLock", true, "noLock", "1"}, ParseCase{"\\noLock", true, "noLock", "1"},
                      ParseCase{"---noLock", false, "", ""}, ParseCase{"noLock", false, "", ""},
                      ParseCase{"--logDir=/var/log/x", true, "logDir", "/var/log/x"},
                      ParseCase{"--logDir=/var/log/x/", false, "", ""},
                      ParseCase{"--logDir:abc", true, "logDir", "abc"},
                      ParseCase{"--logDir=\"abc\"", true, "logDir", "\"abc\""},
                      ParseCase{"--logDir=\"a b\"", false, "", ""}, ParseCase{"--logDir=a b", false, "", ""},
                      ParseCase{"--logDir=a/ b", true, "logDir", "a/ b"}, ParseCase{"--logDir=", false, "", ""},
                      ParseCase{"--receiverURL=https://host.example/beaconry/FileDataCaptureServlet", true,
                                "receiverURL", "https://host.example/beaconry/FileDataCaptureServlet"},
                      ParseCase{"--log-dir=x", false, "", ""}, ParseCase{"-psn_0_123456", true, "psn_0_123456", "1"},
                      ParseCase{"--a=*:x", true, "a", "*:x"}, ParseCase{"--a=\xc3\xa9", false, "", ""},
                      ParseCase{"-", false, "", ""}, ParseCase{"", false, "", ""}));

TEST(AgentCommandLine, LastOfTwoWinsAndBadArgumentsThrowWithTheirText) {
    const char* argv[] = {"Logferry", "--logDir=first", "-logDir=second"};
    Dlv::AgentCommandLine line(3, argv);
    std::string value;
    EXPECT_TRUE(line.GetArgument("logDir", value));
    EXPECT_EQ(value, "second");
    const char* bad[] = {"Logferry", "--noLock", "--logDir=/a/"};
    try {
        Dlv::AgentCommandLine broken(3, bad);
        FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "--logDir=/a/");
    }
}

TEST(AgentCommandLine, FallsBackToTheEnvironment) {
    const char* argv[] = {"Logferry", "--receiverURL=fromArgs"};
    Dlv::AgentCommandLine line(2, argv);
    ::setenv("receiverURL", "fromEnv", 1);
    ::setenv("ferryEmpty", "", 1);
    ::unsetenv("ferryMissing");
    std::string value = "untouched";
    EXPECT_TRUE(line.GetArgument("receiverURL", value));
    EXPECT_EQ(value, "fromArgs");
    EXPECT_TRUE(line.HasArgument("ferryEmpty"));
    EXPECT_TRUE(line.GetArgument("ferryEmpty", value));
    EXPECT_EQ(value, "");
    value = "untouched";
    EXPECT_FALSE(line.HasArgument("ferryMissing"));
    EXPECT_FALSE(line.GetArgument("ferryMissing", value));
    EXPECT_EQ(value, "untouched");
    ::unsetenv("receiverURL");
    ::unsetenv("ferryEmpty");
}

TEST(AgentCommandLine, NamesCompareWithCase) {
    const char* argv[] = {"Logferry", "--nolock"};
    Dlv::AgentCommandLine line(2, argv);
    ::unsetenv("noLock");
    EXPECT_FALSE(line.HasArgument("noLock"));
    EXPECT_TRUE(line.HasArgument("nolock"));
}

}  // namespace
