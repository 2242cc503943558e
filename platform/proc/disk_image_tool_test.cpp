#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/proc/Process.h"
#include "platform/testing/temp_root.h"

namespace {

std::string Tool() {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string self(buffer, n > 0 ? size_t(n) : 0);
    return self.substr(0, self.rfind('/')) + "/velmor_hdiutil";
}

struct Outcome {
    int code;
    std::string output;
};

Outcome RunTool(std::vector<std::string> args) {
    args.insert(args.begin(), Tool());
    int in, out;
    pid_t pid = platform::proc::spawn(args, platform::proc::filteredEnvironment({"VELMOR_SYSTEM_ROOT"}), nullptr, in, out);
    if (pid < 0) return {-1, {}};
    std::vector<unsigned char> bytes;
    platform::proc::exchange(in, nullptr, 0, out, &bytes, true);
    return {platform::proc::waitForExit(pid), std::string(bytes.begin(), bytes.end())};
}

bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The text between <string> and </string> after the key.
std::string PlistString(const std::string& plist, const std::string& key) {
    size_t at = plist.find("<key>" + key + "</key>");
    if (at == std::string::npos) return {};
    size_t open = plist.find("<string>", at) + 8;
    return plist.substr(open, plist.find("</string>", open) - open);
}

}  // namespace

TEST(DiskImageTool, FailedEjectKeepsTheRecordForAnotherTry) {
    velmor::testing::TempDir dir;
    std::string source = dir.file("source");
    ::mkdir(source.c_str(), 0755);
    std::ofstream(source + "/file.txt") << "data";
    std::string archive = dir.file("media.tar");
    ASSERT_EQ(std::system(("tar -cf '" + archive + "' -C '" + source + "' .").c_str()), 0);

    std::string mount = dir.file("mount");  // made by the tool, so removed by its eject
    Outcome attached = RunTool({"attach", "-readonly", "-mountpoint", mount, "-plist", archive});
    ASSERT_EQ(attached.code, 0);
    std::string device = PlistString(attached.output, "dev-entry");
    EXPECT_EQ(PlistString(attached.output, "mount-point"), mount);
    ASSERT_TRUE(Exists(device));
    EXPECT_EQ(device.rfind(velmor::testing::systemRoot() + "/", 0), 0u);

    // Something the eject cannot remove stands where the mount folder was.
    ASSERT_EQ(std::system(("chmod -R u+w '" + mount + "' && rm -rf '" + mount + "'").c_str()), 0);
    std::ofstream(mount) << "not a folder";
    EXPECT_NE(RunTool({"eject", device}).code, 0);
    EXPECT_TRUE(Exists(device));

    ::unlink(mount.c_str());
    ::mkdir(mount.c_str(), 0755);
    Outcome ejected = RunTool({"eject", mount});  // found again, by its mount point this time
    EXPECT_EQ(ejected.code, 0);
    EXPECT_FALSE(Exists(device));
    EXPECT_FALSE(Exists(mount));
    EXPECT_NE(RunTool({"eject", device}).code, 0);  // nothing attached any more
}

TEST(DiskImageTool, RefusesBadRequests) {
    velmor::testing::TempDir dir;
    std::string busy = dir.file("busy");
    ::mkdir(busy.c_str(), 0755);
    std::ofstream(busy + "/x") << "x";
    std::ofstream(dir.file("media.tar")) << "garbage";
    EXPECT_NE(RunTool({}).code, 0);
    EXPECT_NE(RunTool({"attach"}).code, 0);
    EXPECT_NE(RunTool({"attach", "-mountpoint", busy, "-plist", dir.file("missing.tar")}).code, 0);
    EXPECT_NE(RunTool({"attach", "-mountpoint", busy, "-plist", dir.file("media.tar")}).code, 0);
    EXPECT_TRUE(Exists(busy + "/x"));  // a folder in use is left alone
    EXPECT_NE(RunTool({"attach", "-mountpoint", dir.file("fresh"), dir.file("media.tar")}).code, 0);
    EXPECT_FALSE(Exists(dir.file("fresh")));  // a failed unpack leaves nothing
}
