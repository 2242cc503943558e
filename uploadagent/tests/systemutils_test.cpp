#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/testing/temp_root.h"
#include "uploadagent/tests/test_server.h"
#include "uploadagent/utils/FileSystemUtils.h"
#include "uploadagent/utils/SystemUtils.h"

namespace {

using namespace SystemUtils;

struct TwoWords {};
std::ostream& operator<<(std::ostream& os, const TwoWords&) { return os << "two words"; }

TEST(SystemUtils, EnvironmentVariables) {
    std::string value = "untouched";
    ::unsetenv("FERRY_UNSET");
    EXPECT_FALSE(GetEnvironmentVariable("FERRY_UNSET", value));
    EXPECT_EQ(value, "untouched");
    EXPECT_TRUE(SetEnvironmentVariable("FERRY_EMPTY", ""));
    EXPECT_TRUE(GetEnvironmentVariable("FERRY_EMPTY", value));
    EXPECT_EQ(value, "");
    EXPECT_TRUE(SetEnvironmentVariable("FERRY_EMPTY", "x"));
    EXPECT_TRUE(GetEnvironmentVariable("FERRY_EMPTY", value));
    EXPECT_EQ(value, "x");
    ::unsetenv("FERRY_EMPTY");
}

TEST(FormatString, PlaceholdersAndPercentSigns) {
    std::string out;
    EXPECT_TRUE(FormatString(out, "%0.%1.%2", 10, 4, 9));
    EXPECT_EQ(out, "10.4.9");
    EXPECT_TRUE(FormatString(out, "100%% of %0, %x and %", std::string("files")));
    EXPECT_EQ(out, "100% of files, %x and %");
    EXPECT_TRUE(FormatString(out, "%1%0", "a", "b"));
    EXPECT_EQ(out, "ba");
    EXPECT_TRUE(FormatString(out, "n=%0 m=%1", 1, 2.5));
    EXPECT_EQ(out, "n=1 m=2.5");
    // A value whose text is more than one word does not convert: the scan stops there.
    EXPECT_FALSE(FormatString(out, "a%0b%1", TwoWords{}, 1));
    EXPECT_EQ(out, "a");
    EXPECT_THROW(FormatString(out, "%10", 1), std::logic_error);
}

TEST(SystemUtils, VersionsAndPlatform) {
    EXPECT_EQ(DecimalFromCoded(0x10, 16), 10u);
    EXPECT_EQ(DecimalFromCoded(0x4, 16), 4u);
    EXPECT_EQ(DecimalFromCoded(0x1049, 16), 1049u);
    std::string v;
    EXPECT_TRUE(OSVersionFromRelease("6.1.0-18-amd64", v));
    EXPECT_EQ(v, "6.1.0");
    EXPECT_TRUE(OSVersionFromRelease("5.10", v));
    EXPECT_EQ(v, "5.10.0");
    EXPECT_FALSE(OSVersionFromRelease("unknown", v));
    EXPECT_FALSE(GetOSVersionString().empty());
    std::string name;
    EXPECT_TRUE(GetPlatformName(name));
    EXPECT_EQ(name, "linux");
    EXPECT_FALSE(RestartComputer());
    EXPECT_FALSE(FindProcessBySignature(0x6c676e77, 0x4150504c, nullptr));
}

TEST(LaunchApplication, StartsOnlyExistingProgramsAndNeverAShell) {
    velmor::testing::TempDir dir;
    std::string marker = dir.file("ran");
    std::string program = dir.file("it's a \"program\"");
    ferrytest::writeFile(program, "#!/bin/sh\necho \"$FERRY_LAUNCH\" > \"$FERRY_MARK\"\n");
    chmod(program.c_str(), 0755);
    pid_t pid = 0;
    ASSERT_TRUE(LaunchApplication(program, {{"FERRY_LAUNCH", "hello"}, {"FERRY_MARK", marker}}, &pid));
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(ferrytest::readFile(marker), "hello\n");
    // A command line is not a program: nothing runs.
    std::string injected = dir.file("injected");
    EXPECT_FALSE(LaunchApplication("touch " + injected, {}));
    EXPECT_FALSE(LaunchApplication("/bin/true; touch " + injected, {}));
    EXPECT_FALSE(FileSystemUtils::Exists(injected));
    EXPECT_FALSE(LaunchApplication(dir.path(), {}));
}

TEST(OpenURL, HandsTheURLToTheDesktopOpenerAsOneArgument) {
    velmor::testing::TempDir dir;
    ferrytest::writeFile(dir.file("xdg-open"), "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$FERRY_OPENED\"\n");
    chmod(dir.file("xdg-open").c_str(), 0755);
    std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);
    setenv("FERRY_OPENED", dir.file("opened").c_str(), 1);
    EXPECT_TRUE(OpenURL("https://example.invalid/a b;$(touch x)"));
    for (int i = 0; i < 200 && ferrytest::readFile(dir.file("opened")).empty(); ++i) usleep(10000);
    EXPECT_EQ(ferrytest::readFile(dir.file("opened")), "1|https://example.invalid/a b;$(touch x)");
    EXPECT_FALSE(OpenURL(""));
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("FERRY_OPENED");
}

TEST(RebootMarkers, NamedByTheDigestWithoutSymbols) {
    std::string path;
    ASSERT_TRUE(RebootMarkerPath("/Applications/Some.app", path));
    EXPECT_EQ(path.rfind(velmor::testing::systemRoot() + "/tmp/disposable-items/Velmor/Updater/RebootCheck/", 0), 0u);
    std::string leaf = FileSystemUtils::LeafName(path);
    EXPECT_EQ(leaf.find_first_of("+/="), std::string::npos);
    EXPECT_TRUE(IsRestartDone("/Applications/Some.app"));
    EXPECT_TRUE(CreateRebootMarker("/Applications/Some.app"));
    EXPECT_TRUE(CreateRebootMarker("/Applications/Some.app"));
    EXPECT_FALSE(IsRestartDone("/Applications/Some.app"));
    EXPECT_TRUE(IsRestartDone("/Applications/Other.app"));
    EXPECT_TRUE(AddLoginItem("/Applications/Some.app", "", false));
    EXPECT_FALSE(RemoveLoginItem("/Applications/Some.app", true));
    EXPECT_FALSE(IsRestartDone("/Applications/Some.app"));
    EXPECT_TRUE(RemoveLoginItem("/Applications/Some.app", false));
    EXPECT_TRUE(IsRestartDone("/Applications/Some.app"));
    EXPECT_THROW(AddLoginItem("/x", "-flag", false), std::invalid_argument);
    EXPECT_THROW(AddLoginItem("/x", "", true), std::invalid_argument);
}

TEST(Processes, FindsAProcessByItsProgram) {
    pid_t found = 0;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    EXPECT_TRUE(FindProcessByBundleLocation(self, found));
    EXPECT_GT(found, 0);
    EXPECT_FALSE(FindProcessByBundleLocation("/no/such/program", found));
}

}  // namespace
