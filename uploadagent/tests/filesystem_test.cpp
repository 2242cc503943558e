#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>

#include "platform/testing/temp_root.h"
#include "uploadagent/tests/test_server.h"
#include "uploadagent/utils/FileSystemUtils.h"
#include "uploadagent/utils/FolderFinder.h"

namespace {

using namespace FileSystemUtils;
using ferrytest::readFile;
using ferrytest::writeFile;

TEST(PathStrings, ParentLeafAndAppend) {
    struct Case {
        const char* path;
        const char* parent;
        const char* leaf;
    } cases[] = {{"/a/b", "/a", "b"}, {"/a", "/", "a"}, {"plain", "", "plain"}, {"/a/", "/a", ""}, {"/", "/", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(ParentPath(c.path), c.parent) << c.path;
        EXPECT_EQ(LeafName(c.path), c.leaf) << c.path;
    }
    EXPECT_EQ(AppendPath("/a", "b"), "/a/b");
    EXPECT_EQ(AppendPath("/a/", "/b"), "/a/b");
    EXPECT_EQ(AppendPath("/a", "//b"), "/a//b");
    EXPECT_THROW(AppendPath("", "b"), std::invalid_argument);
    EXPECT_EQ(PathSeparator(), "/");
    EXPECT_EQ(PathSeparatorChar(), '/');
}

TEST(DeleteFile, RefusesWhatTheCallerMayNotChange) {
    velmor::testing::TempDir dir;
    EXPECT_TRUE(DeleteFile(dir.file("missing")));
    writeFile(dir.file("ro"), "x");
    chmod(dir.file("ro").c_str(), 0444);
    EXPECT_FALSE(DeleteFile(dir.file("ro")));
    EXPECT_TRUE(Exists(dir.file("ro")));
    writeFile(dir.file("locked"), "x");
    ASSERT_TRUE(Lock(dir.file("locked")));
    EXPECT_FALSE(DeleteFile(dir.file("locked")));
    EXPECT_TRUE(Unlock(dir.file("locked")));
    EXPECT_TRUE(DeleteFile(dir.file("locked")));
    EXPECT_FALSE(Exists(dir.file("locked")));
    // A folder goes with everything inside, locked items included.
    std::filesystem::create_directories(dir.file("tree/sub"));
    writeFile(dir.file("tree/sub/f"), "x");
    ASSERT_TRUE(Lock(dir.file("tree/sub/f")));
    EXPECT_TRUE(DeleteFile(dir.file("tree")));
    EXPECT_FALSE(Exists(dir.file("tree")));
}

TEST(DeleteFile, WriteBitThatAppliesToTheCallerDecides) {
    velmor::testing::TempDir dir;
    writeFile(dir.file("f"), "x");
    // Owned by us: the owner bit counts, whatever the group and others bits say.
    chmod(dir.file("f").c_str(), 0066);
    EXPECT_FALSE(DeleteFile(dir.file("f")));
    chmod(dir.file("f").c_str(), 0200);
    EXPECT_TRUE(DeleteFile(dir.file("f")));
}

TEST(GetVersion, BundleVersionFromItsInformationList) {
    velmor::testing::TempDir dir;
    std::filesystem::create_directories(dir.file("App.app/Contents"));
    std::string version = "unchanged";
    EXPECT_FALSE(GetVersion(dir.file("App.app"), version));
    writeFile(dir.file("App.app/Contents/Info.plist"),
              "<plist version=\"1.0\"><dict><key>CFBundleName</key><string>App</string></dict></plist>");
    EXPECT_FALSE(GetVersion(dir.file("App.app"), version));
    writeFile(dir.file("App.app/Contents/Info.plist"),
              "<plist version=\"1.0\"><dict><key>CFBundleVersion</key><string>2.5.1</string></dict></plist>");
    EXPECT_TRUE(GetVersion(dir.file("App.app"), version));
    EXPECT_EQ(version, "2.5.1");
    writeFile(dir.file("plain"), "x");
    EXPECT_FALSE(GetVersion(dir.file("plain"), version));
}

TEST(DeleteDirectory, OnlyFoldersAndOnlyEmptyOnesWithoutRecursion) {
    velmor::testing::TempDir dir;
    std::filesystem::create_directories(dir.file("d/e"));
    writeFile(dir.file("f"), "x");
    EXPECT_FALSE(DeleteDirectory(dir.file("d"), false));
    EXPECT_FALSE(DeleteDirectory(dir.file("f"), true));
    EXPECT_FALSE(DeleteDirectory(dir.file("missing"), true));
    EXPECT_TRUE(DeleteDirectory(dir.file("d/e"), false));
    EXPECT_TRUE(DeleteDirectory(dir.file("d"), true));
}

TEST(CreateDirectoryPath, MakesEveryMissingLevelWithItsParentsMode) {
    velmor::testing::TempDir dir;
    std::filesystem::create_directories(dir.file("base"));
    chmod(dir.file("base").c_str(), 0751);
    EXPECT_TRUE(CreateDirectoryPath(dir.file("base/one/two")));
    struct stat st{};
    ASSERT_EQ(stat(dir.file("base/one/two").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    chmod(dir.file("base/one/two").c_str(), 0700);
    EXPECT_TRUE(CreateDirectoryPath(dir.file("base/one/two")));
    stat(dir.file("base/one/two").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_FALSE(CreateDirectoryPath("/"));
    EXPECT_FALSE(CreateDirectoryPath("relative"));
    writeFile(dir.file("file"), "x");
    EXPECT_FALSE(CreateDirectoryPath(dir.file("file/below")));
}

TEST(FileAttributes, SizesModesSpaceAndWritability) {
    velmor::testing::TempDir dir;
    std::filesystem::create_directories(dir.file("d/e"));
    writeFile(dir.file("d/a"), std::string(100, 'a'));
    writeFile(dir.file("d/e/b"), std::string(50, 'b'));
    uint64_t logical = 1, physical = 1;
    EXPECT_TRUE(GetSizes(dir.file("d"), logical, physical));
    EXPECT_EQ(logical, 150u);
    EXPECT_FALSE(GetSizes(dir.file("nothing"), logical, physical));
    uint64_t available = 0;
    EXPECT_TRUE(HasFreeSpace(dir.path(), 0, available));
    EXPECT_FALSE(HasFreeSpace(dir.path(), available + (1ull << 40), available));
    EXPECT_TRUE(HasFreeSpace(dir.path(), available, available) || available == 0);
    EXPECT_THROW(HasFreeSpace(dir.file("nothing"), 0, available), path_invalid_error);
    EXPECT_TRUE(SetDefaultMode(dir.file("d")));
    uint16_t mode = 0;
    EXPECT_TRUE(GetMode(dir.file("d"), mode));
    EXPECT_EQ(mode & 07777, 0775);
    EXPECT_TRUE(SetDefaultMode(dir.file("d/a")));
    EXPECT_TRUE(AddModeBits(dir.file("d/a"), 0001));
    EXPECT_TRUE(GetMode(dir.file("d/a"), mode));
    EXPECT_EQ(mode & 07777, 0665);
    bool flag = false;
    EXPECT_TRUE(IsPathWritable(dir.file("d"), flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(IsReadOnly(dir.file("d"), flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(Exists(dir.file("d/velmorDLVtsttsttsttsttst.tst")));
    EXPECT_FALSE(IsReadOnly(dir.file("nothing"), flag));
    EXPECT_TRUE(flag);
}

TEST(LowLevel, PrivilegesPermissionsAndFolderContents) {
    velmor::testing::TempDir dir;
    std::filesystem::create_directories(dir.file("d/sub/deeper"));
    writeFile(dir.file("d/a"), "1");
    writeFile(dir.file("d/sub/b"), "2");
    writeFile(dir.file("d/sub/deeper/c"), "3");
    ASSERT_TRUE(Lock(dir.file("d/sub/b")));
    ASSERT_EQ(::chmod(dir.file("d/a").c_str(), 0640), 0);
    FSRef ref;
    ASSERT_TRUE(PathToFSRef(dir.file("d/a"), ref));
    uint8_t privileges = 0xFF;
    Permissions permissions;
    EXPECT_EQ(GetUserPrivileges(ref, &privileges, &permissions), 0);
    EXPECT_EQ(privileges & kNotOwner, 0);
    EXPECT_EQ(permissions.owner, ::geteuid());
    EXPECT_EQ(permissions.mode & 07777, 0640u);
    EXPECT_EQ(GetUserPrivileges(ref, nullptr, nullptr), 0);
    if (::geteuid() != 0) {  // the superuser may change anything
        ASSERT_EQ(::chmod(dir.file("d/a").c_str(), 0440), 0);
        EXPECT_EQ(GetUserPrivileges(ref, &privileges, nullptr), 0);
        EXPECT_NE(privileges & kNoMakeChanges, 0);
        ASSERT_EQ(::chmod(dir.file("d/a").c_str(), 0640), 0);
    }
    EXPECT_NE(GetUserPrivileges(FSRef{dir.file("nothing")}, &privileges, nullptr), 0);
    ASSERT_TRUE(PathToFSRef(dir.file("d"), ref));
    DeleteState state;
    EXPECT_EQ(DeleteFolderContents(ref, state), 0);
    EXPECT_EQ(state.status, 0);
    EXPECT_EQ(state.itemCount, 5u);  // a, sub, b (locked), deeper, c
    EXPECT_TRUE(Exists(dir.file("d")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("d")));
}

TEST(DiskPartition, DescribesTheVolumeOfTheNearestExistingFolder) {
    velmor::testing::TempDir dir;
    DiskPartition p(dir.file("not/yet/there"));
    EXPECT_GT(p.CapacityInBytes(), 0u);
    EXPECT_FALSE(p.RootPath().empty());
    EXPECT_EQ(dir.path().rfind(p.RootPath() == "/" ? "/" : p.RootPath(), 0), 0u);
    DiskPartition copy(p);
    EXPECT_EQ(copy.Name(), p.Name());
    EXPECT_THROW(DiskPartition("relative/path"), std::runtime_error);
}

TEST(CopyMoveSwap, CopyNeverOverwritesNorLeavesPartialCopies) {
    velmor::testing::TempDir dir;
    writeFile(dir.file("src"), "content");
    chmod(dir.file("src").c_str(), 0640);
    EXPECT_TRUE(CopyFile(dir.file("src"), dir.file("dst")));
    EXPECT_EQ(readFile(dir.file("dst")), "content");
    struct stat st{};
    stat(dir.file("dst").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    writeFile(dir.file("other"), "keep");
    EXPECT_FALSE(CopyFile(dir.file("src"), dir.file("other")));
    EXPECT_EQ(readFile(dir.file("other")), "keep");
    EXPECT_FALSE(CopyFile(dir.file("missing"), dir.file("x")));
    EXPECT_TRUE(MoveFile(dir.file("dst"), dir.file("moved")));
    EXPECT_FALSE(Exists(dir.file("dst")));
    EXPECT_EQ(readFile(dir.file("moved")), "content");
}

TEST(ServerCalls, HfsNamesCopyAttributesAndNoReplacingMoves) {
    struct NameCase {
        std::u16string name;
        bool volume;
        int32_t status;
        const char* out;
    } names[] = {{u"", false, 0, ""},
                 {u"Report.txt", false, 0, "Report.txt"},
                 {std::u16string(31, u'a'), false, 0, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
                 {std::u16string(32, u'a'), false, -37, nullptr},
                 {std::u16string(28, u'v'), true, -37, nullptr},
                 {u"caf\u00e9", false, 0, "caf\xc3\xa9"}};
    for (const NameCase& c : names) {
        unsigned char out[32] = {0xEE};
        EXPECT_EQ(UnicodeNameToHFSName(c.name.size(), c.name.data(), kNoTextEncoding, c.volume, out), c.status);
        if (c.out) EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), c.out);
        else EXPECT_EQ(out[0], 0xEE);  // the length is set only on success
    }
    EXPECT_EQ(UnicodeNameToHFSName(1, u"a", kNoTextEncoding, false, nullptr), kParamErr);

    velmor::testing::TempDir dir;
    std::filesystem::create_directories(dir.file("to"));
    writeFile(dir.file("src"), "server copy");
    ASSERT_EQ(::chmod(dir.file("src").c_str(), 0604), 0);
    const unsigned char flags[2] = {0x41, 0x02};  // 0x0100 "has been inited" among others
    ASSERT_EQ(::setxattr(dir.file("src").c_str(), "user.velmor.flags", flags, 2, 0), 0);
    ASSERT_TRUE(Lock(dir.file("src")));
    FSRef src{dir.file("src")}, to{dir.file("to")}, made;
    std::u16string name = u"copy";
    int32_t status = CopyFileOnServer(src, to, name.size(), name.data(), kNoTextEncoding, &made);
    ASSERT_TRUE(status == kNoErr || status == kNoServerCall) << status;
    if (status == kNoErr) {
        EXPECT_EQ(made.path, dir.file("to/copy"));
        EXPECT_EQ(readFile(made.path), "server copy");
        EXPECT_TRUE(IsLocked(made));
        // An existing item is never written over.
        EXPECT_EQ(CopyFileOnServer(src, to, name.size(), name.data(), kNoTextEncoding, nullptr), kDuplicateName);
        EXPECT_EQ(readFile(made.path), "server copy");
    }
    writeFile(dir.file("plain"), "");
    FSRef plain{dir.file("plain")};
    EXPECT_EQ(CopyFileManagerAttributes(src, plain, false), kNoErr);
    unsigned char copied[2] = {0, 0};
    EXPECT_EQ(::getxattr(plain.path.c_str(), "user.velmor.flags", copied, 2), 2);
    EXPECT_EQ(copied[0], 0x40);
    EXPECT_EQ(copied[1], 0x02);
    EXPECT_FALSE(IsLocked(plain));
    struct stat st{};
    ASSERT_EQ(::stat(plain.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);

    writeFile(dir.file("to/taken"), "keep");
    std::u16string taken = u"taken";
    EXPECT_EQ(MoveRenameOnServer(plain, to, taken.size(), taken.data(), kNoTextEncoding, nullptr), kDuplicateName);
    EXPECT_EQ(readFile(dir.file("to/taken")), "keep");
    EXPECT_TRUE(Exists(plain.path));
    std::u16string fresh = u"fresh";
    EXPECT_EQ(MoveRenameOnServer(plain, to, fresh.size(), fresh.data(), kNoTextEncoding, &made), kNoErr);
    EXPECT_EQ(made.path, dir.file("to/fresh"));
    EXPECT_FALSE(Exists(plain.path));
    std::u16string bad = u"a/b";
    EXPECT_NE(MoveRenameOnServer(made, to, bad.size(), bad.data(), kNoTextEncoding, nullptr), kNoErr);
    // The plain copy keeps what the server copy keeps, the lock included.
    EXPECT_TRUE(CopyFile(dir.file("src"), dir.file("viaCopy")));
    EXPECT_TRUE(IsLocked(FSRef{dir.file("viaCopy")}));
    EXPECT_EQ(readFile(dir.file("viaCopy")), "server copy");
}

TEST(CopyMoveSwap, SwapFilesAndFolders) {
    velmor::testing::TempDir dir;
    writeFile(dir.file("a"), "A");
    writeFile(dir.file("b"), "B");
    EXPECT_TRUE(SwapObjects(dir.file("a"), dir.file("b")));
    EXPECT_EQ(readFile(dir.file("a")), "B");
    EXPECT_EQ(readFile(dir.file("b")), "A");
    EXPECT_FALSE(Exists(dir.file("a.0")));
    std::filesystem::create_directories(dir.file("p1/x"));
    std::filesystem::create_directories(dir.file("p2/y"));
    std::filesystem::create_directories(dir.file("p1/TempSwap.0"));
    writeFile(dir.file("p1/x/inx"), "");
    writeFile(dir.file("p2/y/iny"), "");
    EXPECT_TRUE(SwapObjects(dir.file("p1/x"), dir.file("p2/y")));
    EXPECT_TRUE(Exists(dir.file("p1/x/iny")));
    EXPECT_TRUE(Exists(dir.file("p2/y/inx")));
    EXPECT_TRUE(Exists(dir.file("p1/TempSwap.0")));
    EXPECT_TRUE(SwapObjects(dir.file("new/parent/z"), dir.file("p2/y")));
    EXPECT_TRUE(Exists(dir.file("new/parent/z/inx")));
    EXPECT_FALSE(Exists(dir.file("p2/y")));
    EXPECT_FALSE(SwapObjects(dir.file("none1"), dir.file("none2")));
}

TEST(CopyForkContents, ChunksAreWholePagesFromAPageOn) {
    velmor::testing::TempDir dir;
    std::string data(10000, 'q');
    writeFile(dir.file("in"), data);
    for (size_t size : {5000u, 100u}) {
        int in = open(dir.file("in").c_str(), O_RDONLY);
        int out = open(dir.file("out").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        std::vector<char> buffer(size);
        EXPECT_EQ(CopyForkContents(in, out, buffer.data(), buffer.size()), 0);
        close(in);
        close(out);
        EXPECT_EQ(readFile(dir.file("out")), data);
    }
    EXPECT_EQ(CopyForkContents(0, 1, nullptr, 10), kParamErr);
}

TEST(FolderFinder, TableAndConversions) {
    std::string path = "unchanged";
    EXPECT_TRUE(FolderFinder::GetFolderPath(kRootFolder, path, false));
    EXPECT_EQ(path, "/");
    std::string a, b;
    EXPECT_TRUE(FolderFinder::GetFolderPath(kApplicationSupportFolder, a, true));
    EXPECT_TRUE(FolderFinder::GetFolderPath(kSharedApplicationSupportFolder, b, true));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, velmor::testing::systemRoot() + "/var/lib");
    EXPECT_TRUE(FolderFinder::GetFolderPath(kPreferencesFolder, a, true));
    EXPECT_EQ(a, velmor::testing::homeFolder() + "/.config");
    EXPECT_TRUE(FolderFinder::GetFolderPath(kDesktopFolder, a, true));
    EXPECT_EQ(a, velmor::testing::homeFolder() + "/Desktop");
    std::string kept = "kept";
    EXPECT_FALSE(FolderFinder::GetFolderPath(kUtilitiesFolder, kept, false));  // missing, not created
    EXPECT_EQ(kept, "kept");
    FSRef ref;
    EXPECT_FALSE(PathToFSRef(velmor::testing::homeFolder() + "/no/such", ref));
    EXPECT_TRUE(PathToFSRef(velmor::testing::homeFolder(), ref));
    velmor::testing::TempDir dir;
    std::string deep = dir.path();
    while (deep.size() < 400) deep += "/" + std::string(40, 'd');
    std::filesystem::create_directories(deep);
    PathBytes bytes;
    ASSERT_TRUE(PathToFSRef(deep, ref));
    EXPECT_EQ(FSRefToPathBytes(ref, bytes), 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), deep);
    std::string display;
    EXPECT_TRUE(DisplayPathForPath("/", display));
    EXPECT_EQ(display, "/");
    EXPECT_FALSE(DisplayPathForPath("relative/x", display));
    EXPECT_EQ(display, "relative/x");
    PathBytes hfs, posix;
    std::string p = "/a/b:c/d";
    ASSERT_TRUE(ConvertPathStyle(kPOSIXPathStyle, PathBytes(p.begin(), p.end()), kHFSPathStyle, hfs, false));
    EXPECT_EQ(std::string(hfs.begin(), hfs.end()), std::string(kStartupVolumeName) + ":a:b/c:d");
    ASSERT_TRUE(ConvertPathStyle(kHFSPathStyle, hfs, kPOSIXPathStyle, posix, false));
    EXPECT_EQ(std::string(posix.begin(), posix.end()), p);
    ASSERT_TRUE(ConvertPathStyle(kPOSIXPathStyle, posix, kPOSIXPathStyle, hfs, true));
    EXPECT_EQ(hfs, posix);
    UniChars u;
    EXPECT_TRUE(UTF8ToUniChars("a\xc3\xa9\xf0\x9f\x98\x80", u));
    EXPECT_EQ(u, (UniChars{u'a', 0xE9, 0xD83D, 0xDE00}));
    std::string back;
    EXPECT_TRUE(UniCharsToUTF8(u, back));
    EXPECT_EQ(back, "a\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_FALSE(UTF8ToUniChars("\xff", u));
}

TEST(FileSpecs, NameAnItemByItsFolderAndNameAndCFStringsConvert) {
    velmor::testing::TempDir dir;
    writeFile(dir.file("a.txt"), "x");
    FSSpec spec;
    ASSERT_TRUE(PathToFSSpec(dir.file("a.txt"), spec));
    EXPECT_EQ(spec.parent, dir.path());
    EXPECT_EQ(spec.name, "a.txt");
    std::string path;
    ASSERT_TRUE(FSSpecToPath(spec, path));
    EXPECT_EQ(path, dir.file("a.txt"));
    ASSERT_TRUE(PathToFSSpec("/", spec));
    ASSERT_TRUE(FSSpecToPath(spec, path));
    EXPECT_EQ(path, "/");
    // A missing item has no file spec of its own, and a file spec of one has no path.
    EXPECT_FALSE(PathToFSSpec(dir.file("missing"), spec));
    path = "unchanged";
    EXPECT_FALSE(FSSpecToPath(FSSpec{dir.path(), "missing"}, path));
    EXPECT_FALSE(FSSpecToPath(FSSpec{dir.path(), "../a.txt"}, path));
    EXPECT_EQ(path, "unchanged");
    std::string out = "kept";
    EXPECT_FALSE(CFStringToUTF8(UniChars{}, out));
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(CFStringToUTF8(UniChars{u'h', 0xE9}, out));
    EXPECT_EQ(out, "h\xc3\xa9");
}

}  // namespace
