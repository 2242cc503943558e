#include "platform/fs/fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/folders.h"
#include "platform/testing/temp_root.h"

namespace {

namespace pfs = platform::fs;

void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(FileIdentity, TwoSpellingsOfOneObjectShareIt) {
    velmor::testing::TempDir dir;
    ::mkdir(dir.file("d").c_str(), 0755);
    writeText(dir.file("d/f"), "x");
    ASSERT_EQ(::symlink("d", dir.file("link").c_str()), 0);
    auto a = pfs::identity(dir.file("d/f"));
    auto b = pfs::identity(dir.file("link/../d/./f"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    EXPECT_FALSE(*a == *pfs::identity(dir.file("d")));
    int error = 0;
    EXPECT_FALSE(pfs::identity(dir.file("missing"), &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(pfs::identity(dir.file("d/f/below"), &error));
    EXPECT_EQ(error, ENOTDIR);
}

TEST(Mounts, TableHasRootAndNumbersEveryEntry) {
    auto list = pfs::mounts();
    ASSERT_FALSE(list.empty());
    bool sawRoot = false;
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].refNum, int16_t(-1 - int(i)));
        EXPECT_FALSE(list[i].mountPoint.empty());
        EXPECT_FALSE(list[i].fsType.empty());
        sawRoot = sawRoot || list[i].mountPoint == "/";
        auto again = pfs::mountByRefNum(list[i].refNum);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->mountPoint, list[i].mountPoint);
    }
    EXPECT_TRUE(sawRoot);
    EXPECT_FALSE(pfs::mountByRefNum(int16_t(-1 - int(list.size()))));
}

TEST(Mounts, PathsFindTheirDeepestMountPoint) {
    EXPECT_EQ(pfs::mountPointOf("/"), std::optional<std::string>("/"));
    if (pfs::mountAt("/proc")) {
        EXPECT_EQ(pfs::mountPointOf("/proc/self"), "/proc");
    }
    velmor::testing::TempDir dir;
    auto mine = pfs::mountPointOf(dir.path());
    ASSERT_TRUE(mine);
    EXPECT_EQ(dir.path().compare(0, mine->size(), *mine), 0);
    int error = 0;
    EXPECT_FALSE(pfs::mountPointOf(dir.file("not-there"), &error));
    EXPECT_EQ(error, ENOENT);
}

TEST(Mounts, CaseRuleAndDisplayName) {
    struct Case {
        const char* type;
        bool sensitive;
    };
    const Case cases[] = {{"ext4", true}, {"tmpfs", true}, {"overlay", true}, {"xfs", true},
                          {"vfat", false}, {"exfat", false}, {"ntfs3", false}, {"hfsplus", false}, {"cifs", false}};
    for (const Case& c : cases) {
        pfs::Mount m;
        m.fsType = c.type;
        EXPECT_EQ(pfs::caseSensitive(m), c.sensitive) << c.type;
    }
    pfs::Mount m;
    m.mountPoint = "/media/Backup Disk";
    m.source = "none";
    EXPECT_EQ(pfs::displayName(m), "Backup Disk");
    m.mountPoint = "/";
    m.source = "overlay";
    EXPECT_EQ(pfs::displayName(m), "overlay");
}

TEST(Modes, RootDoesNotFollowAPlantedLink) {
    velmor::testing::TempDir dir;
    const std::string target = dir.file("target"), link = dir.file("link");
    writeText(target, "t");
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    if (pfs::runningAsRoot()) {
        EXPECT_EQ(pfs::setMode(link, 0777), ELOOP);
        EXPECT_EQ(modeOf(target), 0644u);
        EXPECT_EQ(pfs::setOwner(link, 1234, 1234), ELOOP);
        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(pfs::setOwner(target, 1234, 4321), 0);
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, 1234u);
        EXPECT_EQ(after.st_gid, 4321u);
    } else {
        EXPECT_EQ(pfs::setMode(link, 0600), 0);  // an ordinary user's change follows the link
        EXPECT_EQ(modeOf(target), 0600u);
    }
    EXPECT_EQ(pfs::setMode(target, 04751), 0);
    EXPECT_EQ(modeOf(target), 04751u);
    EXPECT_EQ(pfs::setMode(dir.file("missing"), 0600), ENOENT);
}

TEST(Copy, KeepsDataModeTimesAndAttributes) {
    velmor::testing::TempDir dir;
    const std::string src = dir.file("src"), dst = dir.file("dst");
    std::string data(300000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
    writeText(src, data);
    ASSERT_EQ(::chmod(src.c_str(), 0754), 0);
    const bool xattrs = ::setxattr(src.c_str(), "user.velmor.type", "TEXT", 4, 0) == 0;
    const timespec times[2] = {{1000000000, 5}, {1100000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, src.c_str(), times, 0), 0);

    ASSERT_EQ(pfs::copyFile(src, dst, pfs::CopyTarget::New), 0);
    struct stat st {};
    ASSERT_EQ(::stat(dst.c_str(), &st), 0);  // before reading it changes the access time
    EXPECT_EQ(readText(dst), data);
    EXPECT_EQ(modeOf(dst), 0754u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
    if (xattrs) {
        char value[16] = {};
        EXPECT_EQ(::getxattr(dst.c_str(), "user.velmor.type", value, sizeof value), 4);
        EXPECT_STREQ(value, "TEXT");
    }
}

TEST(Copy, NeverReplacesOrFollowsAnExistingDestination) {
    velmor::testing::TempDir dir;
    const std::string src = dir.file("src"), dst = dir.file("dst"), victim = dir.file("victim");
    writeText(src, "new");
    writeText(dst, "old");
    writeText(victim, "keep");
    EXPECT_EQ(pfs::copyFile(src, dst, pfs::CopyTarget::New), EEXIST);
    EXPECT_EQ(readText(dst), "old");
    ASSERT_EQ(::symlink(victim.c_str(), dir.file("planted").c_str()), 0);
    EXPECT_NE(pfs::copyFile(src, dir.file("planted"), pfs::CopyTarget::New), 0);
    EXPECT_NE(pfs::copyFile(src, dir.file("planted"), pfs::CopyTarget::Placeholder), 0);
    EXPECT_EQ(readText(victim), "keep");
    // A placeholder that is not our empty file is left alone.
    EXPECT_EQ(pfs::copyFile(src, dst, pfs::CopyTarget::Placeholder), EEXIST);
    EXPECT_EQ(readText(dst), "old");
    EXPECT_EQ(pfs::copyFile(dir.file("missing"), dir.file("x"), pfs::CopyTarget::New), ENOENT);
    EXPECT_EQ(pfs::copyFile(dir.path(), dir.file("x"), pfs::CopyTarget::New), EINVAL);
    EXPECT_NE(::access(dir.file("x").c_str(), F_OK), 0);
}

TEST(Copy, FillsItsOwnPlaceholder) {
    velmor::testing::TempDir dir;
    writeText(dir.file("src"), "payload");
    auto temp = pfs::createTempFile(dir.file(".temp"));
    ASSERT_TRUE(temp);
    EXPECT_EQ(modeOf(*temp), 0600u);
    EXPECT_EQ(pfs::copyFile(dir.file("src"), *temp, pfs::CopyTarget::Placeholder), 0);
    EXPECT_EQ(readText(*temp), "payload");
}

TEST(Exchange, SwapsTwoNamesAtomically) {
    velmor::testing::TempDir dir;
    writeText(dir.file("a"), "A");
    writeText(dir.file("b"), "B");
    const int r = pfs::exchange(dir.file("a"), dir.file("b"));
    if (r == EINVAL || r == ENOSYS) GTEST_SKIP() << "no exchange on this file system";
    ASSERT_EQ(r, 0);
    EXPECT_EQ(readText(dir.file("a")), "B");
    EXPECT_EQ(readText(dir.file("b")), "A");
    EXPECT_EQ(pfs::exchange(dir.file("a"), dir.file("missing")), ENOENT);
}

TEST(TempNames, AreCreatedWithTheirRandomPart) {
    velmor::testing::TempDir dir;
    auto f1 = pfs::createTempFile(dir.file(".temp"));
    auto f2 = pfs::createTempFile(dir.file(".temp"));
    ASSERT_TRUE(f1 && f2);
    EXPECT_NE(*f1, *f2);
    EXPECT_EQ(f1->size(), dir.file(".temp").size() + 6);
    auto d = pfs::createTempFolder(dir.file(".tempdir"), 8);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->size(), dir.file(".tempdir").size() + 8);
    EXPECT_EQ(d->find('X', dir.file(".tempdir").size()) == std::string::npos ||
                  d->substr(dir.file(".tempdir").size()) != "XXXXXXXX",
              true);
    struct stat st {};
    ASSERT_EQ(::lstat(d->c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_FALSE(pfs::createTempFile(dir.file("missing/.temp")));
    EXPECT_FALSE(pfs::createTempFolder(dir.file("missing/.tempdir"), 8));
}

TEST(Disposable, TheSystemRootsVolumeUsesTheMachineFolder) {
    auto mount = pfs::mountPointOf(platform::systemRoot());
    ASSERT_TRUE(mount);
    auto folder = pfs::disposableItemsFolder(*mount, true);
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, platform::underSystemRoot("tmp/disposable-items"));
    struct stat st {};
    EXPECT_EQ(::stat(folder->c_str(), &st), 0);
    EXPECT_FALSE(pfs::disposableItemsFolder("/no/such/mount", true));
}

}  // namespace
