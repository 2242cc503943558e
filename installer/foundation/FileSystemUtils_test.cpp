#include "installer/foundation/FileSystemUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/folders.h"
#include "platform/fs/fs.h"
#include "platform/testing/temp_root.h"

namespace {

class FileOps : public ::testing::Test {
protected:
    FileSystemPath at(const std::string& rel) const { return FileSystemPath(dir.file(rel)); }
    void write(const std::string& rel, const std::string& text) const { std::ofstream(dir.file(rel)) << text; }
    std::string read(const FileSystemPath& p) const {
        std::ifstream in(p.AsUTF8String());
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    mode_t modeOf(const std::string& rel) const {
        struct stat st {};
        EXPECT_EQ(::lstat(dir.file(rel).c_str(), &st), 0);
        return st.st_mode & 07777;
    }
    velmor::testing::TempDir dir;
};

TEST_F(FileOps, QuestionsExamineLinksThemselves) {
    ::mkdir(dir.file("folder").c_str(), 0755);
    write("file", "12345");
    ::symlink("folder", dir.file("to-folder").c_str());
    ::symlink("nowhere", dir.file("dangling").c_str());
    struct Case {
        const char* name;
        bool exists, directory, regular, link;
    };
    const Case cases[] = {
        {"folder", true, true, false, false},
        {"file", true, false, true, false},
        {"to-folder", true, false, false, true},
        {"dangling", true, false, false, true},
    };
    for (const Case& c : cases) {
        bool d = !c.directory, r = !c.regular, l = !c.link;
        EXPECT_EQ(FileSystemUtils::Exists(at(c.name)), c.exists) << c.name;
        ASSERT_TRUE(FileSystemUtils::IsDirectory(at(c.name), d));
        ASSERT_TRUE(FileSystemUtilsMac::IsRegularFile(at(c.name), r));
        ASSERT_TRUE(FileSystemUtilsMac::IsSymlink(at(c.name), l));
        EXPECT_EQ(d, c.directory) << c.name;
        EXPECT_EQ(r, c.regular) << c.name;
        EXPECT_EQ(l, c.link) << c.name;
    }
    bool untouched = true;
    EXPECT_FALSE(FileSystemUtils::Exists(at("missing")));
    EXPECT_FALSE(FileSystemUtils::IsDirectory(at("missing"), untouched));
    EXPECT_TRUE(untouched);

    uint64_t length = 99;
    EXPECT_TRUE(FileSystemUtilsMac::GetDataLength(at("file"), length));
    EXPECT_EQ(length, 5u);
    length = 99;
    EXPECT_FALSE(FileSystemUtilsMac::GetDataLength(at("folder"), length));
    EXPECT_FALSE(FileSystemUtilsMac::GetDataLength(at("dangling"), length));
    EXPECT_EQ(length, 99u);

    unsigned short mode = 1;
    unsigned int owner = 7, group = 7;
    EXPECT_FALSE(FileSystemUtilsMac::GetMode(at("to-folder"), mode));
    EXPECT_FALSE(FileSystemUtilsMac::GetOwnerGroup(at("to-folder"), owner, group));
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(owner, 7u);
    ASSERT_EQ(::chmod(dir.file("file").c_str(), 06711), 0);
    EXPECT_TRUE(FileSystemUtilsMac::GetMode(at("file"), mode));
    EXPECT_EQ(mode, 06711);
    EXPECT_TRUE(FileSystemUtilsMac::GetOwnerGroup(at("file"), owner, group));
    EXPECT_EQ(owner, ::geteuid());
}

TEST_F(FileOps, ModesAndOwnersAreNotChangedThroughAPlantedLinkByRoot) {
    write("target", "t");
    ::chmod(dir.file("target").c_str(), 0644);
    ASSERT_TRUE(FileSystemUtilsMac::CreateSymlink(at("planted"), dir.file("target")));
    if (platform::fs::runningAsRoot()) {
        EXPECT_FALSE(FileSystemUtilsMac::SetMode(at("planted"), 04777));
        EXPECT_FALSE(FileSystemUtilsMac::SetOwnerGroup(at("planted"), 4242, 4242));
        EXPECT_EQ(modeOf("target"), 0644u);
        unsigned int owner = 0, group = 0;
        ASSERT_TRUE(FileSystemUtilsMac::GetOwnerGroup(at("target"), owner, group));
        EXPECT_EQ(owner, 0u);
        EXPECT_TRUE(FileSystemUtilsMac::SetOwnerGroup(at("target"), 4242, 4343));
        ASSERT_TRUE(FileSystemUtilsMac::GetOwnerGroup(at("target"), owner, group));
        EXPECT_EQ(owner, 4242u);
        EXPECT_EQ(group, 4343u);
    } else {
        EXPECT_TRUE(FileSystemUtilsMac::SetMode(at("planted"), 0600));
        EXPECT_EQ(modeOf("target"), 0600u);
    }
    EXPECT_TRUE(FileSystemUtilsMac::SetMode(at("target"), 0750));
    EXPECT_EQ(modeOf("target"), 0750u);
    EXPECT_FALSE(FileSystemUtilsMac::SetMode(at("missing"), 0750));
}

TEST_F(FileOps, LinksDeletionAndWorkingFolder) {
    ASSERT_TRUE(FileSystemUtilsMac::CreateSymlink(at("l"), "../some/where"));
    std::string target;
    ASSERT_TRUE(FileSystemUtilsMac::GetSymlinkDestination(at("l"), target));
    EXPECT_EQ(target, "../some/where");
    EXPECT_FALSE(FileSystemUtilsMac::CreateSymlink(at("l"), "again"));
    EXPECT_FALSE(FileSystemUtilsMac::GetSymlinkDestination(at("missing"), target));
    EXPECT_EQ(target, "../some/where");
    const std::string longTarget(2000, 'z');
    ASSERT_TRUE(FileSystemUtilsMac::CreateSymlink(at("long"), longTarget));
    ASSERT_TRUE(FileSystemUtilsMac::GetSymlinkDestination(at("long"), target));
    EXPECT_EQ(target, longTarget.substr(0, 1024));

    ::mkdir(dir.file("full").c_str(), 0755);
    write("full/x", "");
    EXPECT_FALSE(FileSystemUtilsMac::DeleteDirectory(at("full")));
    EXPECT_FALSE(FileSystemUtils::DeleteFile(at("full")));
    EXPECT_TRUE(FileSystemUtils::DeleteFile(at("full/x")));
    EXPECT_TRUE(FileSystemUtilsMac::DeleteDirectory(at("full")));
    EXPECT_TRUE(FileSystemUtils::DeleteFile(at("l")));
    EXPECT_FALSE(FileSystemUtils::Exists(at("l")));

    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    ASSERT_TRUE(FileSystemUtils::SetWorkingDirectory(FileSystemPath(dir.path())));
    EXPECT_EQ(FileSystemPath().AsUTF8String(), FileSystemPath(dir.path()).AsUTF8String());
    EXPECT_FALSE(FileSystemUtils::SetWorkingDirectory(at("missing")));
    ASSERT_EQ(::chdir(saved), 0);
}

TEST_F(FileOps, CreatingFolders) {
    const mode_t mask = ::umask(077);
    EXPECT_TRUE(FileSystemUtilsMac::CreateDirectory(at("plain"), 0775, false));
    EXPECT_TRUE(FileSystemUtilsMac::CreateDirectory(at("forced"), 0775, true));
    EXPECT_FALSE(FileSystemUtilsMac::CreateDirectory(at("forced"), 0775, true));
    EXPECT_FALSE(FileSystemUtilsMac::CreateDirectory(at("no/parent"), 0775, true));
    EXPECT_TRUE(FileSystemUtilsMac::CreateDirectoryPath(at("p/q/r"), 0751, true));
    ::umask(mask);
    EXPECT_EQ(modeOf("plain"), 0700u);
    EXPECT_EQ(modeOf("forced"), 0775u);
    EXPECT_EQ(modeOf("p"), 0751u);
    EXPECT_EQ(modeOf("p/q/r"), 0751u);
    write("afile", "x");
    EXPECT_TRUE(FileSystemUtilsMac::CreateDirectoryPath(at("afile"), 0755, false));
    bool isDir = true;
    ASSERT_TRUE(FileSystemUtils::IsDirectory(at("afile"), isDir));
    EXPECT_FALSE(isDir);
    EXPECT_FALSE(FileSystemUtilsMac::CreateDirectoryPath(at("afile/below"), 0755, false));
}

TEST_F(FileOps, ListingAndLoading) {
    ::mkdir(dir.file("list").c_str(), 0755);
    for (const char* n : {".a", "...", "b", "c d"}) write(std::string("list/") + n, n);
    std::vector<FileSystemPath> children{at("stale")};
    ASSERT_TRUE(FileSystemUtils::ChildrenForDirectory(at("list"), children));
    std::vector<std::string> names;
    for (const auto& c : children) names.push_back(c.NameAsUTF8String());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"...", ".a", "b", "c d"}));
    EXPECT_EQ(children[0].Parent().AsUTF8String(), dir.file("list"));
    std::vector<FileSystemPath> untouched{at("stale")};
    EXPECT_FALSE(FileSystemUtils::ChildrenForDirectory(at("missing"), untouched));
    EXPECT_EQ(untouched.size(), 1u);

    std::vector<unsigned char> bytes{1, 2, 3};
    write("empty", "");
    EXPECT_TRUE(FileSystemUtils::LoadFileContents(at("empty"), bytes));
    EXPECT_TRUE(bytes.empty());
    write("some", std::string("a\0b", 3));
    EXPECT_TRUE(FileSystemUtils::LoadFileContents(at("some"), bytes));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{'a', 0, 'b'}));
    EXPECT_FALSE(FileSystemUtils::LoadFileContents(at("missing"), bytes));
    EXPECT_EQ(bytes.size(), 3u);
}

TEST_F(FileOps, TemporaryNamesAreCreatedAtOnce) {
    FileSystemPath tmp;
    ASSERT_TRUE(FileSystemUtils::GetTempDirectory(tmp));
    EXPECT_EQ(tmp.AsUTF8String(), platform::underSystemRoot("tmp"));

    FileSystemPath a, b;
    ASSERT_TRUE(FileSystemUtils::TempFilenameInDirectory(FileSystemPath(dir.path()), a));
    ASSERT_TRUE(FileSystemUtils::TempFilenameInDirectory(FileSystemPath(dir.path()), b));
    EXPECT_NE(a.AsUTF8String(), b.AsUTF8String());
    for (const FileSystemPath& p : {a, b}) {
        const std::string name = p.NameAsUTF8String();
        EXPECT_EQ(name.size(), 11u);
        EXPECT_EQ(name.substr(0, 5), ".temp");
        bool regular = false;
        ASSERT_TRUE(FileSystemUtilsMac::IsRegularFile(p, regular));  // the name is taken the moment it is made
        EXPECT_TRUE(regular);
        EXPECT_EQ(modeOf(name), 0600u);
    }
    FileSystemPath keep(dir.path());
    EXPECT_FALSE(FileSystemUtils::TempFilenameInDirectory(at("missing"), keep));
    EXPECT_EQ(keep.AsUTF8String(), dir.path());

    FileSystemPath folder;
    ASSERT_TRUE(FileSystemUtilsMac::CreateTemporaryDirectory(folder));
    EXPECT_EQ(folder.Parent().AsUTF8String(), platform::underSystemRoot("tmp"));
    const std::string name = folder.NameAsUTF8String();
    EXPECT_EQ(name.size(), 16u);
    EXPECT_EQ(name.substr(0, 8), ".tempdir");
    struct stat st {};
    ASSERT_EQ(::lstat(folder.AsUTF8String().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    FileSystemUtilsMac::DeleteDirectory(folder);
}

TEST_F(FileOps, CopyKeepsContentsAndModeAndNeverOverwrites) {
    write("src", "contents");
    ::chmod(dir.file("src").c_str(), 0640);
    EXPECT_TRUE(FileSystemUtils::CopyFile(at("src"), at("dst")));
    EXPECT_EQ(read(at("dst")), "contents");
    EXPECT_EQ(modeOf("dst"), 0640u);
    write("other", "other");
    EXPECT_FALSE(FileSystemUtils::CopyFile(at("src"), at("other")));
    EXPECT_EQ(read(at("other")), "other");
    EXPECT_FALSE(FileSystemUtils::CopyFile(at("missing"), at("x")));
    EXPECT_FALSE(FileSystemUtils::CopyFile(at("src"), at("no/parent")));
    EXPECT_FALSE(FileSystemUtils::Exists(at("x")));
}

TEST_F(FileOps, MoveRefusesFoldersLinksAndExistingDestinations) {
    write("src", "s");
    write("taken", "t");
    ::mkdir(dir.file("folder").c_str(), 0755);
    ::symlink("src", dir.file("link").c_str());
    EXPECT_FALSE(FileSystemUtils::MoveFile(at("src"), at("taken")));
    EXPECT_EQ(read(at("taken")), "t");
    EXPECT_FALSE(FileSystemUtils::MoveFile(at("folder"), at("folder2")));
    EXPECT_FALSE(FileSystemUtils::MoveFile(at("link"), at("link2")));
    EXPECT_FALSE(FileSystemUtils::MoveFile(at("missing"), at("m2")));
    EXPECT_TRUE(FileSystemUtils::MoveFile(at("src"), at("moved")));
    EXPECT_FALSE(FileSystemUtils::Exists(at("src")));
    EXPECT_EQ(read(at("moved")), "s");
}

TEST_F(FileOps, AsideCopiesAndMoves) {
    write("keep", "copy me");
    FileSystemPath copy;
    ASSERT_TRUE(FileSystemUtils::CopyFileToTemp(at("keep"), copy));
    EXPECT_EQ(copy.Parent().AsUTF8String(), platform::underSystemRoot("tmp"));
    EXPECT_EQ(read(copy), "copy me");
    EXPECT_EQ(read(at("keep")), "copy me");
    FileSystemUtils::DeleteFile(copy);

    FileSystemPath sibling;
    ASSERT_TRUE(FileSystemUtilsMac::MoveFileToSiblingTemp(at("keep"), sibling));
    EXPECT_EQ(sibling.Parent().AsUTF8String(), dir.path());
    EXPECT_EQ(sibling.NameAsUTF8String().substr(0, 5), ".temp");
    EXPECT_FALSE(FileSystemUtils::Exists(at("keep")));
    EXPECT_EQ(read(sibling), "copy me");

    FileSystemPath away;
    ASSERT_TRUE(FileSystemUtilsMac::MoveFileToTemp(sibling, away));
    EXPECT_FALSE(FileSystemUtils::Exists(sibling));
    EXPECT_EQ(read(away), "copy me");
    // The scratch folder shares the system root's volume, so the machine's disposable folder is used.
    EXPECT_EQ(away.Parent().AsUTF8String(), platform::underSystemRoot("tmp/disposable-items"));

    ::mkdir(dir.file("folder").c_str(), 0755);
    FileSystemPath untouched(dir.path());
    EXPECT_FALSE(FileSystemUtils::CopyFileToTemp(at("folder"), untouched));
    EXPECT_FALSE(FileSystemUtilsMac::MoveFileToSiblingTemp(at("missing"), untouched));
    EXPECT_FALSE(FileSystemUtilsMac::MoveFileToTemp(at("folder"), untouched));
    EXPECT_EQ(untouched.AsUTF8String(), dir.path());
    std::vector<FileSystemPath> left;
    ASSERT_TRUE(FileSystemUtils::ChildrenForDirectory(FileSystemPath(dir.path()), left));
    EXPECT_EQ(left.size(), 1u);  // only the folder: no temporary names left behind
}

TEST_F(FileOps, SwapExchangesContents) {
    write("a", "first");
    write("b", "second");
    ASSERT_TRUE(FileSystemUtils::SwapFiles(at("a"), at("b")));
    EXPECT_EQ(read(at("a")), "second");
    EXPECT_EQ(read(at("b")), "first");
    ::mkdir(dir.file("folder").c_str(), 0755);
    EXPECT_FALSE(FileSystemUtils::SwapFiles(at("a"), at("missing")));
    EXPECT_FALSE(FileSystemUtils::SwapFiles(at("missing"), at("a")));
    EXPECT_FALSE(FileSystemUtils::SwapFiles(at("a"), at("folder")));
    EXPECT_FALSE(FileSystemUtils::SwapFiles(at("folder"), at("b")));
    EXPECT_EQ(read(at("a")), "second");
    EXPECT_EQ(read(at("b")), "first");
}

TEST(FolderTokensInline, ExpandNothing) {
    FileSystemPath out("/kept");
    EXPECT_FALSE(FileSystemUtils::ExpandInlineFolderTokens("[ProgramFiles]/x", out));
    EXPECT_EQ(out.AsUTF8String(), "/kept");
}

}  // namespace
