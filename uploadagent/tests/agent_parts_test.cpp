#include <gtest/gtest.h>
#include <signal.h>

#include <climits>

#include "uploadagent/Agent.h"
#include "uploadagent/FileUpload.h"
#include "uploadagent/Settings.h"

namespace {

TEST(ProductKey, NameUpToTheFirstUnderscore) {
    struct Case {
        const char* path;
        const char* key;
    } cases[] = {{"/logs/abc_2024_1.log", "abc"}, {"/logs/ABC_x", "ABC"}, {"/logs/plain.log", ""},
                 {"abc_1.log", ""},              {"/a_b/c.log", ""},    {"/logs/_x.log", ""}};
    for (const Case& c : cases) EXPECT_EQ(ProductKey(c.path), c.key) << c.path;
}

TEST(ReplyWord, TextUpToTheFirstWhiteSpace) {
    struct Case {
        const char* reply;
        const char* word;
    } cases[] = {{"Active", "Active"},         {"Active more", "Active"}, {"Hibernate\t3", "Hibernate"},
                 {"Delete\r\n", "Delete"},     {"", ""},                  {" Active", ""},
                 {"Disabled\nx", "Disabled"}};
    for (const Case& c : cases) EXPECT_EQ(ReplyWord(c.reply), c.word) << c.reply;
}

TEST(HibernateDays, NumberAfterTheFirstSpaceWithinTheStorableRange) {
    struct Case {
        const char* reply;
        bool ok;
        int days;
    } cases[] = {{"Hibernate 30\n", true, 30},       {"Hibernate", true, 0},          {"Hibernate -5", true, -5},
                 {"Hibernate   +7 days", true, 7},    {"Hibernate x", true, 0},        {"Hibernate\t30", true, 0},
                 {"Hibernate 99999999", false, 0},    {"Hibernate 2147483648", false, 0},
                 {"Hibernate -99999999999", false, 0}, {"Hibernate 365", true, 365}};
    for (const Case& c : cases) {
        int days = 12345;
        EXPECT_EQ(HibernateDays(c.reply, days), c.ok) << c.reply;
        if (c.ok) {
            EXPECT_EQ(days, c.days) << c.reply;
        }
    }
}

TEST(UploadFileWithRetry, NoAttemptWithoutAPositiveCountOrWithTheStopFlagSet) {
    StopFlag stop{0};
    EXPECT_EQ(UploadFileWithRetry(stop, "http://127.0.0.1:1/", "/nonexistent/abc_1.log", 0, 60000), 1);
    stop.store(1);
    EXPECT_EQ(UploadFileWithRetry(stop, "http://127.0.0.1:1/", "/nonexistent/abc_1.log", 10, 60000), 1);
}

TEST(OnTerminateSignal, DoesNothingWhenNoFileIsInProgress) {
    InstallTerminateHandler();
    raise(SIGTERM);  // the process goes on
    EXPECT_EQ(UploadLogFolder("http://127.0.0.1:1/", "/nonexistent-folder"), 1);
}

TEST(BuiltInEndpoint, IsTheCollectionServletOverHttps) {
    std::string e = kBuiltInEndpoint;
    EXPECT_EQ(e.rfind("https://", 0), 0u);
    EXPECT_EQ(e.substr(e.size() - 32), "/beaconry/FileDataCaptureServlet");
    EXPECT_STREQ(kLockName, "VelmorUsageTrackerFileUploadLocker");
}

}  // namespace
