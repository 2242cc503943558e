#include "installer/foundation/DiskImageMounter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "installer/foundation/ExecUtils.h"
#include "platform/testing/temp_root.h"

namespace {

// The tool is built beside the test programs.
std::string ToolBesideThisProgram() {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string self(buffer, n > 0 ? size_t(n) : 0);
    return self.substr(0, self.rfind('/')) + "/velmor_hdiutil";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// A payload medium: a folder with a file and a subfolder, packed as a tar archive.
std::string MakeArchive(const velmor::testing::TempDir& dir, const std::string& name, const std::string& compress) {
    std::string source = dir.file("source");
    ::mkdir(source.c_str(), 0755);
    ::mkdir((source + "/Payloads").c_str(), 0755);
    std::ofstream(source + "/Payloads/payload.xml") << "<Payload/>";
    std::ofstream(source + "/Setup.xml") << "setup";
    std::string archive = dir.file(name);
    bool ioError;
    std::vector<std::string> args{"/bin/tar", "-c", "-f", archive, "-C", source, "."};
    if (!compress.empty()) args.insert(args.begin() + 1, compress);
    EXPECT_EQ(ExecUtils::RunExecutable(args, nullptr, 0, nullptr, ioError, true), 0);
    return archive;
}

class DiskImageMounterTest : public ::testing::Test {
protected:
    void SetUp() override { DiskImageMounter::SetDiskImageToolPath(ToolBesideThisProgram()); }
    void TearDown() override { DiskImageMounter::SetDiskImageToolPath(""); }
    velmor::testing::TempDir dir;
};

}  // namespace

TEST_F(DiskImageMounterTest, ArchivesAttachReadOnlyAndEjectClean) {
    for (const char* compress : {"", "--gzip"}) {
        std::string archive = MakeArchive(dir, std::string("media") + compress + ".tar", compress);
        std::string folder;
        {
            DiskImageMounter mounter{FileSystemPath(archive)};
            EXPECT_TRUE(mounter.Unmount());  // not mounted: nothing to do
            ASSERT_TRUE(mounter.MountHidden()) << compress;
            EXPECT_TRUE(mounter.IsMounted());
            EXPECT_FALSE(mounter.MountHidden());
            EXPECT_FALSE(mounter.MountAtPath(FileSystemPath(dir.file("elsewhere")), 3));
            FileSystemPath mountPoint, device;
            ASSERT_TRUE(mounter.GetMountPoint(mountPoint));
            ASSERT_TRUE(mounter.GetDevEntry(device));
            folder = mountPoint.AsUTF8String();
            EXPECT_EQ(ReadFile(folder + "/Setup.xml"), "setup");
            EXPECT_EQ(ReadFile(folder + "/Payloads/payload.xml"), "<Payload/>");
            struct stat info;
            ASSERT_EQ(::stat((folder + "/Setup.xml").c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0222, 0u);
            EXPECT_TRUE(Exists(device.AsUTF8String()));
            EXPECT_EQ(device.AsUTF8String().rfind(velmor::testing::systemRoot() + "/", 0), 0u);

            ASSERT_TRUE(mounter.Unmount());
            EXPECT_FALSE(mounter.IsMounted());
            EXPECT_FALSE(Exists(folder + "/Setup.xml"));
            EXPECT_FALSE(Exists(device.AsUTF8String()));
            EXPECT_TRUE(Exists(folder));  // the private folder lives as long as the mounter
            ASSERT_TRUE(mounter.MountHidden());
            FileSystemPath again;
            ASSERT_TRUE(mounter.GetMountPoint(again));
            EXPECT_EQ(again.AsUTF8String(), folder);
        }
        EXPECT_FALSE(Exists(folder));  // ejected and removed by the destructor
    }
}

TEST_F(DiskImageMounterTest, AFolderAttachesWhereItIs) {
    std::string media = dir.file("media");
    ::mkdir(media.c_str(), 0755);
    std::ofstream(media + "/Setup.xml") << "setup";
    DiskImageMounter mounter{FileSystemPath(media)};
    ASSERT_TRUE(mounter.MountAtPath(FileSystemPath(dir.file("unused")), DiskImageMounter::kReadOnly));
    FileSystemPath mountPoint;
    ASSERT_TRUE(mounter.GetMountPoint(mountPoint));
    EXPECT_EQ(mountPoint.AsUTF8String(), media);
    ASSERT_TRUE(mounter.Unmount());
    EXPECT_EQ(ReadFile(media + "/Setup.xml"), "setup");  // ejecting a folder removes nothing of it
}

TEST_F(DiskImageMounterTest, AFailedEjectCanBeRepeated) {
    DiskImageMounter mounter{FileSystemPath(MakeArchive(dir, "media.tar", ""))};
    ASSERT_TRUE(mounter.MountHidden());
    FileSystemPath mountPoint;
    ASSERT_TRUE(mounter.GetMountPoint(mountPoint));
    DiskImageMounter::SetDiskImageToolPath("/bin/false");
    EXPECT_FALSE(mounter.Unmount());
    EXPECT_TRUE(mounter.IsMounted());
    DiskImageMounter::SetDiskImageToolPath(ToolBesideThisProgram());
    EXPECT_TRUE(mounter.Unmount());
    EXPECT_FALSE(Exists(mountPoint.AsUTF8String() + "/Setup.xml"));
}

TEST_F(DiskImageMounterTest, FailuresLeaveNothingMounted) {
    std::string bad = dir.file("bad.tar");
    std::ofstream(bad) << "this is no archive";
    DiskImageMounter broken{FileSystemPath(bad)};
    EXPECT_FALSE(broken.MountHidden());
    EXPECT_FALSE(broken.IsMounted());
    FileSystemPath unused;
    EXPECT_FALSE(broken.GetMountPoint(unused));

    DiskImageMounter::SetDiskImageToolPath(dir.file("no-such-tool"));
    DiskImageMounter noTool{FileSystemPath(MakeArchive(dir, "media.tar", ""))};
    EXPECT_FALSE(noTool.MountHidden());
}

TEST(DiskImageMountOutput, ReadsTheFirstEntityWithBothPaths) {
    struct Case {
        const char* entities;
        const char* mount;  // null: no result
        const char* device;
    } cases[] = {
        {"<dict><key>dev-entry</key><string>/dev/disk2</string></dict>"
         "<string>not a dict</string>"
         "<dict><key>dev-entry</key><string>/dev/disk2s1</string><key>mount-point</key><string></string></dict>"
         "<dict><key>dev-entry</key><string>/dev/disk2s2</string><key>mount-point</key><string>/Volumes/M</string></dict>",
         "/Volumes/M", "/dev/disk2s2"},
        {"<dict><key>dev-entry</key><integer>3</integer><key>mount-point</key><string>/m</string></dict>", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        std::string text = std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>system-entities</key><array>") +
                           c.entities + "</array></dict></plist>";
        std::vector<unsigned char> bytes(text.begin(), text.end());
        FileSystemPath mount("/unchanged"), device("/unchanged");
        EXPECT_EQ(DiskImageMounter::ExtractInfoFromMountOutput(bytes, mount, device), c.mount != nullptr) << c.entities;
        EXPECT_EQ(mount.AsUTF8String(), c.mount ? c.mount : "/unchanged");
        EXPECT_EQ(device.AsUTF8String(), c.device ? c.device : "/unchanged");
    }
    for (std::string text : {"", "garbage", "<plist><array/></plist>",
                             "<plist><dict><key>system-entities</key><string>x</string></dict></plist>"}) {
        std::vector<unsigned char> bytes(text.begin(), text.end());
        FileSystemPath mount, device;
        EXPECT_FALSE(DiskImageMounter::ExtractInfoFromMountOutput(bytes, mount, device)) << text;
    }
}
