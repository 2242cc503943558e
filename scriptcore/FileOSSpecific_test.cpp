#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>

#include "platform/folders.h"
#include "platform/testing/temp_root.h"
#include "scriptcore/FileSpec.h"
#include "scriptcore/testing/FileTexts.h"
#include "scriptcore/testing/LibraryEnvironment.h"

using namespace QzCore;
using namespace QzCore::testing;

namespace {

bool xattrsWork(const std::string& folder)
{
    std::string probe = folder + "/.xattr-probe";
    touch(probe);
    bool ok = setxattr(probe.c_str(), "user.velmor.probe", "1", 1, 0) == 0;
    unlink(probe.c_str());
    return ok;
}

class FileLayer : public ::testing::Test {
protected:
    velmor::testing::TempDir dir;
    FileSpec spec(const std::string& name) { return FileSpec(S(dir.file(name)), true); }
};

}  // namespace

TEST_F(FileLayer, AttributeBitsAndDates)
{
    touch(dir.file("a.txt"));
    touch(dir.file(".hidden"));
    mkdir(dir.file("sub").c_str(), 0755);
    symlink("a.txt", dir.file("link").c_str());
    int created = 7, modified = 7;
    EXPECT_EQ(spec("none").getAttributes(&created, &modified), 0);
    EXPECT_EQ(created, 7);
    EXPECT_EQ(modified, 7);
    EXPECT_EQ(spec("a.txt").getAttributes(&created, &modified), kAttrFile);
    EXPECT_NEAR(modified, time(nullptr), 60);
    EXPECT_GT(created, 0);
    EXPECT_EQ(spec(".hidden").getAttributes(), kAttrFile | kAttrHidden);
    EXPECT_EQ(spec("sub").getAttributes(), kAttrFolder);
    EXPECT_EQ(spec("link").getAttributes(), kAttrAlias);
    EXPECT_EQ(FileSpec(S("/"), true).getAttributes() & (kAttrVolume | kAttrFolder), kAttrVolume | kAttrFolder);
    chmod(dir.file("a.txt").c_str(), 0444);
    EXPECT_EQ(spec("a.txt").getAttributes(), kAttrFile | kAttrReadOnly);
}

TEST_F(FileLayer, SettingHiddenAndLocked)
{
    if (!xattrsWork(dir.path()))
        GTEST_SKIP() << "no extended attributes here";
    touch(dir.file("a"));
    mkdir(dir.file("sub").c_str(), 0755);
    FileSpec folder = spec("sub");
    EXPECT_EQ(FileOSSpecific::setAttributes(folder.getData(), kAttrHidden), kErrIO);
    EXPECT_TRUE(folder.setAttributes(kAttrHidden));  // true: an error
    FileSpec file = spec("a");
    EXPECT_FALSE(file.setAttributes(kAttrHidden | kAttrReadOnly));
    EXPECT_EQ(file.getAttributes(), kAttrFile | kAttrHidden | kAttrReadOnly);
    struct stat st;
    stat(dir.file("a").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_FALSE(file.setAttributes(0));
    EXPECT_EQ(file.getAttributes(), kAttrFile);
    EXPECT_EQ(FileOSSpecific::setAttributes(spec("none").getData(), kAttrHidden), kErrNoFile);
}

TEST_F(FileLayer, TypeAndCreator)
{
    touch(dir.file("a"));
    EXPECT_EQ(spec("none").getType(), 0x3F3F3F3Fu);
    if (!xattrsWork(dir.path()))
        GTEST_SKIP() << "no extended attributes here";
    FileSpec file = spec("a");
    ASSERT_EQ(FileOSSpecific::setTypeAndCreator(file.getData(), 0x41424344, 0x45464748), 0);
    EXPECT_EQ(file.getType(), 0x41424344u);
    EXPECT_EQ(file.getCreator(), 0x45464748u);
    ASSERT_EQ(FileOSSpecific::setTypeAndCreator(file.getData(), 0, 0), 0);
    EXPECT_EQ(file.getType(), 0x54455854u);  // 'TEXT'
    EXPECT_EQ(file.getCreator(), 0x45464748u);
    EXPECT_EQ(FileOSSpecific::setTypeAndCreator(spec("none").getData(), 0, 0), kErrNoFile);
}

TEST_F(FileLayer, RenameAndMove)
{
    touch(dir.file("a.txt"), "A");
    touch(dir.file("c.txt"), "C");
    mkdir(dir.file("y").c_str(), 0755);
    FileSpec file = spec("a.txt");
    ASSERT_EQ(FileUtils::rename(file, S("b.txt")), 0);
    EXPECT_EQ(u8(file.getPath()), dir.file("b.txt"));
    EXPECT_TRUE(exists(dir.file("b.txt")));
    EXPECT_EQ(FileUtils::rename(file, S("c.txt")), kErrFileExists);
    EXPECT_TRUE(exists(dir.file("b.txt")));
    EXPECT_TRUE(exists(dir.file("c.txt")));
    ASSERT_EQ(FileOSSpecific::rename(file.getData(), S(dir.file("y/moved.txt"))), 0);
    EXPECT_TRUE(exists(dir.file("y/moved.txt")));
    for (std::string folder : {dir.path(), dir.path() + "/"}) {
        FileSpec c = spec(exists(dir.file("c.txt")) ? "c.txt" : "y/c.txt");
        std::string target = exists(dir.file("c.txt")) ? dir.file("y") : dir.path();
        if (folder.back() == '/')
            target += "/";
        ASSERT_EQ(FileOSSpecific::move(c.getData(), S(target)), 0) << target;
    }
    EXPECT_TRUE(exists(dir.file("c.txt")));
    FileSpec gone = spec("gone");
    EXPECT_EQ(FileUtils::rename(gone, S("x")), kErrNoFile);
}

TEST_F(FileLayer, RemovingFilesAndFolders)
{
    touch(dir.file("a"));
    mkdir(dir.file("empty").c_str(), 0755);
    mkdir(dir.file("full").c_str(), 0755);
    touch(dir.file("full/x"));
    FileSpec folder = spec("empty");
    EXPECT_EQ(FileOSSpecific::remove(folder.getData()), kErrIO);
    EXPECT_EQ(FileUtils::remove(folder), 0);
    EXPECT_FALSE(exists(dir.file("empty")));
    EXPECT_EQ(u8(folder.getData().mLeaf), "empty");
    FileSpec full = spec("full");
    EXPECT_EQ(FileUtils::remove(full), kErrIO);
    FileSpec file = spec("a");
    EXPECT_EQ(FileUtils::remove(file), 0);
    EXPECT_FALSE(exists(dir.file("a")));
    EXPECT_EQ(FileUtils::remove(file), kErrNoFile);
    FileSpec root(S("/"), true);
    EXPECT_EQ(FileUtils::remove(root), kErrIO);
}

TEST_F(FileLayer, MakingFolders)
{
    FileSpec folder = spec("new");
    ASSERT_EQ(FileOSSpecific::makeDir(folder.getData()), 0);
    EXPECT_EQ(folder.getAttributes(), kAttrFolder);
    EXPECT_EQ(FileOSSpecific::makeDir(folder.getData()), kErrFileExists);
    FileSpec deep = spec("no/such/place");
    EXPECT_EQ(FileOSSpecific::makeDir(deep.getData()), kErrNoFile);
}

TEST_F(FileLayer, AliasesAreLinks)
{
    touch(dir.file("target"), "T");
    touch(dir.file("keep"), "K");
    FileSpec link = spec("keep");
    EXPECT_EQ(link.createAlias(S(dir.file("missing")), true), kErrNoFile);
    EXPECT_TRUE(exists(dir.file("keep")));
    ASSERT_EQ(link.createAlias(S(dir.file("target")), true), 0);
    EXPECT_EQ(link.getAttributes(), kAttrAlias);
    EXPECT_EQ(u8(link.getResolvedPath()), dir.file("target"));
    FileSpec relative = spec("rel");
    symlink("target", dir.file("rel").c_str());
    EXPECT_EQ(u8(relative.getResolvedPath()), dir.file("target"));
    FileSpec plain = spec("plain");
    ASSERT_EQ(plain.createAlias(S(dir.file("target")), false), 0);
    EXPECT_EQ(u8(plain.getResolvedPath()), dir.file("target"));
    EXPECT_EQ(u8(spec("target").getResolvedPath()), dir.file("target"));
}

TEST_F(FileLayer, SpecialFolders)
{
    FileSpec s;
    EXPECT_EQ(FileUtils::getSpecialDir(0, s), kErrCannotExecute);
    EXPECT_EQ(FileUtils::getSpecialDir(11, s), kErrCannotExecute);
    ASSERT_EQ(FileUtils::getTempDir(s), 0);
    EXPECT_EQ(u8(s.getPath()), platform::underSystemRoot("tmp"));
    EXPECT_EQ(s.getAttributes() & kAttrFolder, kAttrFolder);
    int documents = FileUtils::getSpecialDir(9, s);
    EXPECT_TRUE(documents == 0 || documents == kErrNoFile) << documents;
    EXPECT_EQ(u8(s.getPath()), platform::homeFolder() + "/Documents");
    ASSERT_EQ(FileUtils::getStartupDir(s), 0);
    EXPECT_FALSE(s.getPath().isEmpty());
    EXPECT_EQ(FileUtils::getSystemLF(), 3);
}

TEST_F(FileLayer, DisplayNames)
{
    touch(dir.file("a.txt"));
    EXPECT_EQ(u8(spec("a.txt").getDisplayName()), "a.txt");
    EXPECT_EQ(u8(spec("new.txt").getDisplayName()), "new.txt");
}

TEST_F(FileLayer, LaunchingRunsProgramsByArgumentVector)
{
    // A name a command interpreter would misread runs as one word.
    std::string marker = dir.file("ran");
    std::string program = dir.file("p; touch oops");
    {
        std::ofstream out(program);
        out << "#!/bin/sh\ntouch '" << marker << "'\n";
    }
    chmod(program.c_str(), 0755);
    EXPECT_EQ(FileOSSpecific::run(FileSpec(S(program), true).getData()), 0);
    EXPECT_TRUE(exists(marker));
    EXPECT_FALSE(exists(dir.file("oops")));
    EXPECT_EQ(FileOSSpecific::run(spec("missing").getData()), kErrNoFile);
}

TEST(FileErrors, PlatformResultsMapToCoreCodes)
{
    const struct {
        long result;
        int code;
    } cases[] = {{0, 0}, {EACCES, kErrPermission}, {EPERM, kErrPermission}, {ENOENT, kErrNoFile},
                 {ENOTDIR, kErrNoFile}, {EIO, kErrIO}, {ENOSPC, kErrIO}, {-1, kErrIO},
                 {-61, kErrPermission}, {-54, kErrPermission}, {-43, kErrNoFile}, {-120, kErrNoFile},
                 {-1417, kErrNoFile}, {-36, kErrIO}};
    for (auto& c : cases)
        EXPECT_EQ(FileOSSpecific::getMacError(c.result), c.code) << c.result;
    velmor::testing::TempDir dir;
    touch(dir.file("t"));
    symlink("t", dir.file("l").c_str());
    // Links carry no Finder information: the platform refuses, as it does any user.
    if (xattrsWork(dir.path())) {
        EXPECT_EQ(FileOSSpecific::setAttributes(FileSpec(S(dir.file("l")), true).getData(), kAttrHidden),
                  kErrPermission);
    }
    EXPECT_EQ(FileOSSpecific::getFileSystemName(), String("Macintosh"));
}
