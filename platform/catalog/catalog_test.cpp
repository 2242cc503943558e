#include "platform/catalog/catalog.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/testing/temp_root.h"

using namespace platform::catalog;

namespace {
void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644)
{
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
}
}  // namespace

TEST(FinderInfo, RoundTripAndDefaults)
{
    velmor::testing::TempDir dir;
    std::string f = dir.file("a");
    writeFile(f, "x");
    FinderInfo info;
    ASSERT_EQ(readFinderInfo(f, info), 0);
    EXPECT_EQ(info.type, 0u);
    info.type = 0x54455854;
    info.creator = 0x41424344;
    info.flags = kIsInvisible;
    info.locationH = -3;
    int rc = writeFinderInfo(f, info);
    if (rc == ENOTSUP)
        GTEST_SKIP() << "no extended attributes here";
    ASSERT_EQ(rc, 0);
    FinderInfo back;
    ASSERT_EQ(readFinderInfo(f, back), 0);
    EXPECT_EQ(back.type, 0x54455854u);
    EXPECT_EQ(back.creator, 0x41424344u);
    EXPECT_EQ(back.flags, kIsInvisible);
    EXPECT_EQ(back.locationH, -3);
    EXPECT_EQ(readFinderInfo(dir.file("missing"), back), ENOENT);
}

TEST(Lock, ClearsAndRestoresWriteBits)
{
    velmor::testing::TempDir dir;
    std::string f = dir.file("a");
    writeFile(f, "x", 0664);
    int rc = setLocked(f, true);
    if (rc == ENOTSUP)
        GTEST_SKIP() << "no extended attributes here";
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(isLocked(f));
    struct stat st;
    stat(f.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    ASSERT_EQ(setLocked(f, false), 0);
    EXPECT_FALSE(isLocked(f));
    stat(f.c_str(), &st);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
}

TEST(Dates, ModificationFollowsUtime)
{
    velmor::testing::TempDir dir;
    std::string f = dir.file("a");
    writeFile(f, "x");
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, f.c_str(), times, 0);
    int64_t created = 0, modified = 0;
    ASSERT_EQ(dates(f, created, modified), 0);
    EXPECT_EQ(modified, 1000000000);
    EXPECT_GT(created, 0);
}

TEST(Refs, SameEntrySameRef)
{
    velmor::testing::TempDir dir;
    writeFile(dir.file("a"), "x");
    NodeRef a, b;
    ASSERT_EQ(makeRef(dir.file("a"), a), 0);
    ASSERT_EQ(makeRef(dir.path() + "/./a", b), 0);
    EXPECT_TRUE(a.valid());
    EXPECT_EQ(a, b);
    EXPECT_EQ(makeRef(dir.file("none"), b), ENOENT);
    EXPECT_FALSE(b.valid());
}

TEST(Open, ProgramsRunAndDocumentsGoToTheOpener)
{
    velmor::testing::TempDir dir;
    std::string log = dir.file("log");
    // A stand-in opener records its argument vector.
    writeFile(dir.file("opener"), "#!/bin/sh\nprintf '%s|' \"$@\" > '" + log + "'\n", 0755);
    writeFile(dir.file("doc; rm -rf x.txt"), "text");
    ASSERT_EQ(openWithSystem(dir.file("doc; rm -rf x.txt"), dir.file("opener")), 0);
    std::ifstream in(log);
    std::string seen((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(seen, dir.file("doc; rm -rf x.txt") + "|");

    writeFile(dir.file("ok"), "#!/bin/sh\nexit 0\n", 0755);
    writeFile(dir.file("bad"), "#!/bin/sh\nexit 3\n", 0755);
    EXPECT_EQ(openWithSystem(dir.file("ok"), "no-such-opener-here"), 0);
    EXPECT_EQ(openWithSystem(dir.file("bad"), "no-such-opener-here"), 3);
    EXPECT_EQ(openWithSystem(dir.file("doc; rm -rf x.txt"), "no-such-opener-here"), ENOENT);
    EXPECT_EQ(openWithSystem(dir.file("missing")), ENOENT);
}
