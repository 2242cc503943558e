#include "installer/foundation/FileSystemPath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "installer/foundation/FileSystemUtils.h"
#include "platform/fs/fs.h"
#include "platform/testing/temp_root.h"

namespace {

std::string component(size_t n) { return std::string(n, 'c'); }

TEST(PathValidation, CodesForFullPathTexts) {
    struct Case {
        std::string text;
        int code;
    };
    const std::string long1024 = "/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/" +
                                 std::string(200, 'c') + "/" + std::string(200, 'd') + "/" + std::string(219, 'e');
    ASSERT_EQ(long1024.size(), 1024u);
    const Case cases[] = {
        {"", 3},
        {"a/b", 3},
        {"relative", 3},
        {"/", 0},
        {"/a//b", 0},
        {long1024, 0},
        {long1024 + "f", 2},
        {"/" + component(255), 0},
        {"/" + component(256), 2},
        {"/" + component(256) + "/x", 2},
        {"/x/" + component(255) + "/", 0},
        {"/x/" + component(256), 2},
        {"/bytes\xFF\x01 any", 0},  // every byte is accepted
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileSystemUtils::ValidateUTF8FullPathString(c.text), c.code) << c.text.substr(0, 40);
        EXPECT_EQ(FileSystemUtils::ValidateNativeFullPathString(c.text), c.code);
    }
}

TEST(PathValidation, ConstructorNormalFormsAndRejections) {
    struct Case {
        const char* text;
        const char* normal;
    };
    const Case cases[] = {{"/", "/"}, {"///", "/"}, {"/a/b/", "/a/b"}, {"/a//b", "/a//b"}, {"/a/b///", "/a/b"}};
    for (const Case& c : cases) EXPECT_EQ(FileSystemPath(c.text).AsUTF8String(), c.normal) << c.text;
    for (const char* bad : {"", "a/b"}) {
        try {
            FileSystemPath p(bad);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Invalid path passed to FileSystemPath constructor.");
        }
    }
}

TEST(PathParts, NamesAndParents) {
    struct Case {
        const char* path;
        const char* name;
        const char* parent;
    };
    const Case cases[] = {
        {"/", "/", "/"}, {"/a", "a", "/"}, {"/a/b", "b", "/a"}, {"/a//b", "b", "/a"}, {"/a/b.txt", "b.txt", "/a"},
    };
    for (const Case& c : cases) {
        FileSystemPath p(c.path);
        EXPECT_EQ(p.NameAsUTF8String(), c.name) << c.path;
        EXPECT_EQ(p.NameAsNative(), c.name);
        EXPECT_EQ(p.Parent().AsUTF8String(), c.parent) << c.path;
    }
    FileSystemPath trailing("/a");
    trailing.AppendUTF8Segment("");
    EXPECT_EQ(trailing.NameAsUTF8String(), "a");
}

TEST(PathParts, AppendingSegments) {
    struct Case {
        const char* base;
        const char* segment;
        const char* result;
    };
    const Case cases[] = {
        {"/a", "/x", "/a/x"}, {"/a", "x", "/a/x"}, {"/", "x", "/x"}, {"/a", "", "/a/"},
        {"/a", "///x/y", "/a/x/y"}, {"/a", "x/../y", "/a/x/../y"}, {"/", "/", "/"},
    };
    for (const Case& c : cases) {
        FileSystemPath p(c.base);
        EXPECT_EQ(p.AppendUTF8Segment(c.segment).AsUTF8String(), c.result) << c.base << " + " << c.segment;
        FileSystemPath q(c.base);
        EXPECT_EQ(q.AppendNativeSegment(c.segment).AsNative(), c.result);
    }
}

TEST(PathParts, TextsRelativeToTheWorkingFolder) {
    velmor::testing::TempDir dir;
    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const std::string cwd = FileSystemPath().AsUTF8String();
    EXPECT_EQ(FileSystemPath::PathFromUTF8("").AsUTF8String(), cwd + "/");
    EXPECT_EQ(FileSystemPath::PathFromUTF8("x/../y").AsUTF8String(), cwd + "/x/../y");
    EXPECT_EQ(FileSystemPath::PathFromNative("/abs/").AsUTF8String(), "/abs");
    EXPECT_THROW(FileSystemPath::PathFromUTF8("/" + component(300)), std::runtime_error);
    ASSERT_EQ(::chdir(saved), 0);
}

class PathEquality : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir(dir.file("d").c_str(), 0755);
        std::ofstream(dir.file("d/file")) << "x";
        ::symlink("d", dir.file("alias").c_str());
    }
    FileSystemPath at(const std::string& rel) const { return FileSystemPath(dir.file(rel)); }
    velmor::testing::TempDir dir;
};

TEST_F(PathEquality, SameObjectUnderDifferentSpellings) {
    EXPECT_TRUE(at("d/file") == at("alias/file"));
    EXPECT_TRUE(at("d/file") == at("d//file"));
    EXPECT_TRUE(at("d") == at("d/"));
    EXPECT_FALSE(at("d/file") != at("alias/file"));
    EXPECT_TRUE(at("d") != at("d/file"));
}

TEST_F(PathEquality, CaseCountsOnACaseSensitiveVolume) {
    auto mount = platform::fs::mountAt(*platform::fs::mountPointOf(dir.path()));
    ASSERT_TRUE(mount);
    if (!platform::fs::caseSensitive(*mount)) GTEST_SKIP() << "scratch folder is on a case-insensitive volume";
    std::ofstream(dir.file("d/File")) << "y";
    EXPECT_FALSE(at("d/file") == at("d/File"));
    EXPECT_FALSE(at("d/new") == at("d/NEW"));  // both missing below the same folder
    EXPECT_TRUE(at("d/new") == at("alias/new"));
    EXPECT_TRUE(at("d/a/b") == at("alias/a/b"));
}

TEST_F(PathEquality, MissingPathsCompareTheirUnresolvedRest) {
    EXPECT_FALSE(at("d") == at("d/missing"));
    EXPECT_FALSE(FileSystemPath("/velmor-no-such-foo") == FileSystemPath("/velmor-no-such-goo"));
    EXPECT_TRUE(FileSystemPath("/velmor-no-such-foo") == FileSystemPath("/velmor-no-such-foo"));
}

TEST_F(PathEquality, APathThroughAFileCannotBeCompared) {
    try {
        (void)(at("d/file/below") == at("d"));
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Comparison of paths cannot succeed because the left-hand-side is invalid.");
    }
    try {
        (void)(at("d") == at("d/file/below"));
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Comparison of paths cannot succeed because the right-hand-side is invalid.");
    }
}

TEST(Volumes, AMissingPathBelongsToItsNearestAncestorsVolume) {
    velmor::testing::TempDir dir;
    FileSystemVolume existing{FileSystemPath(dir.path())};
    FileSystemVolume missing{FileSystemPath(dir.file("not/yet/there"))};
    EXPECT_TRUE(existing == missing);
    FileSystemPath root, expected(*platform::fs::mountPointOf(dir.path()));
    ASSERT_TRUE(missing.RootPath(root));
    EXPECT_EQ(root.AsUTF8String(), expected.AsUTF8String());
    // A name too long to exist still finds its ancestor's volume; a path through a file finds none.
    FileSystemVolume longName{FileSystemPath(dir.path()).AppendUTF8Segment("x/" + component(300))};
    EXPECT_TRUE(longName == existing);
    std::ofstream(dir.file("plain")) << "x";
    try {
        FileSystemVolume none{FileSystemPath(dir.file("plain/below"))};
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to locate volume for path.");
    }
}

TEST(Volumes, SizesFlagsAndName) {
    velmor::testing::TempDir dir;
    FileSystemVolume v{FileSystemPath(dir.path())};
    uint64_t capacity = 0, free = 0;
    ASSERT_TRUE(v.CapacityInBytes(capacity));
    ASSERT_TRUE(v.FreeSpaceInBytes(free));
    EXPECT_GT(capacity, 0u);
    EXPECT_LE(free, capacity);
    bool writable = false, local = true;
    ASSERT_TRUE(v.IsWritable(writable));
    EXPECT_TRUE(writable);  // the scratch folder is being written
    EXPECT_TRUE(v.IsLocal(local));
    std::string name;
    ASSERT_TRUE(v.FriendlyNameUTF8(name));
    EXPECT_FALSE(name.empty());
}

TEST(Volumes, ListingAppendsEveryReachableMount) {
    std::vector<std::shared_ptr<FileSystemVolume>> volumes;
    velmor::testing::TempDir dir;
    volumes.push_back(std::make_shared<FileSystemVolume>(FileSystemPath(dir.path())));
    ASSERT_TRUE(FileSystemUtilsMac::GetAllVolumes(volumes));
    ASSERT_GT(volumes.size(), 1u);
    FileSystemPath first;
    volumes[0]->RootPath(first);
    EXPECT_EQ(first.AsUTF8String(), *platform::fs::mountPointOf(dir.path()));
    bool sawRoot = false;
    for (size_t i = 1; i < volumes.size(); ++i) {
        FileSystemPath root;
        volumes[i]->RootPath(root);
        sawRoot = sawRoot || root.AsUTF8String() == "/";
    }
    EXPECT_TRUE(sawRoot);
}

}  // namespace
