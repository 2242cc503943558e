#include "scriptcore/FileSpec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/fs/fs.h"
#include "platform/testing/temp_root.h"
#include "scriptcore/testing/FileTexts.h"
#include "scriptcore/testing/LibraryEnvironment.h"

using namespace QzCore;
using namespace QzCore::testing;

namespace {

std::string cwd()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

}  // namespace

TEST(FileSpecText, UrisPathsAndTilde)
{
    std::string home = u8(homeDirPath());
    ASSERT_FALSE(home.empty());
    const struct {
        std::string text;
        bool isPath;
        std::string path;
    } cases[] = {
        {"file:///Users/x", false, "/Users/x"},
        {"file:///Users/x", true, "file:/Users/x"},
        {"~/Documents", false, home + "/Documents"},
        {"~", false, home},
        {"/a/b/", false, "/a/b"},
        {"/a//b", false, "/a/b"},
        {"/", false, "/"},
        {"a%20b", false, cwd() + "/a b"},
        {"/caf%C3%A9", false, "/caf\xc3\xa9"},
    };
    for (auto& c : cases) {
        FileSpec spec(S(c.text), c.isPath);
        EXPECT_EQ(u8(spec.getPath()), c.path) << c.text;
    }
    EXPECT_EQ(u8(FileOSSpecific::path2uri(S(home + "/Documents"), true)), "~/Documents");
    EXPECT_EQ(u8(FileOSSpecific::path2uri(S(home + "/Documents"), false)), home + "/Documents");
    // A path that merely begins with the home path's characters still converts back to itself.
    std::string longer = home + "by";
    String uri = FileOSSpecific::path2uri(S(longer), true);
    EXPECT_EQ(u8(uri), "~by");
    EXPECT_EQ(u8(FileOSSpecific::uri2path(uri)), longer);
    EXPECT_EQ(u8(FileOSSpecific::path2uri(S("/a b/\xc3\xa9#?"), false)), "/a%20b/%C3%A9#?");
    EXPECT_EQ(u8(FileOSSpecific::path2uri(S("/Volumes/Data/x"), false)), "/Data/x");
    EXPECT_EQ(u8(FileOSSpecific::uri2path(S("/NoSuchVolume/x"))), "/NoSuchVolume/x");
    EXPECT_TRUE(FileOSSpecific::path2uri(String(), true).isEmpty());
}

TEST(FileSpecText, NamesAreNotNormalised)
{
    // U+FB01 (the "fi" ligature) and "fi" are different names on Linux.
    velmor::testing::TempDir dir;
    touch(dir.file("\xef\xac\x81"));
    FileSpec ligature(S(dir.file("\xef\xac\x81")), true);
    FileSpec plain(S(dir.file("fi")), true);
    EXPECT_EQ(u8(ligature.getName()), "\xef\xac\x81");
    EXPECT_EQ(ligature.getAttributes(), kAttrFile);
    EXPECT_EQ(plain.getAttributes(), 0);
    // Bytes that are no UTF-8 come back unchanged.
    std::string odd = dir.file("bad\xff\xfe");
    touch(odd);
    FileSpec raw(S(odd), true);
    EXPECT_EQ(u8(raw.getPath()), odd);
    EXPECT_EQ(raw.getAttributes(), kAttrFile);
}

TEST(FileSpecText, StartupDiskNameMeansTheRoot)
{
    auto root = platform::fs::mountAt("/");
    ASSERT_TRUE(root);
    std::string name = platform::fs::displayName(*root);
    if (name.empty() || exists("/" + name))
        GTEST_SKIP() << "the root volume's name is also a folder at the root";
    EXPECT_EQ(u8(FileOSSpecific::uri2path(S("/" + name + "/x"))), "/x");
}

TEST(FileSpecText, HfsTextsWalkTheVolume)
{
    auto root = platform::fs::mountAt("/");
    ASSERT_TRUE(root);
    std::string volume = platform::fs::displayName(*root);
    velmor::testing::TempDir dir;
    mkdir(dir.file("Folder").c_str(), 0755);
    touch(dir.file("Folder/File"));
    std::string hfs = volume;
    for (size_t i = 1, j; i < dir.path().size(); i = j + 1) {
        j = dir.path().find('/', i);
        if (j == std::string::npos)
            j = dir.path().size();
        hfs += ":" + dir.path().substr(i, j - i);
    }
    if (volume.find(':') != std::string::npos)
        GTEST_SKIP();
    EXPECT_EQ(u8(FileOSSpecific::uri2path(S(hfs + ":Folder:File"))), dir.file("Folder/File"));
    EXPECT_EQ(u8(FileOSSpecific::uri2path(S(hfs + ":Folder:New"))), dir.file("Folder/New"));
    // A missing folder on the way makes the text an ordinary relative path.
    EXPECT_EQ(u8(FileOSSpecific::uri2path(S(hfs + ":Gone:New"))), cwd() + "/" + hfs + ":Gone:New");
    // A first element that is no volume is taken inside the current folder.
    EXPECT_EQ(u8(FileOSSpecific::uri2path(S("NoSuchVolumeHere:x"))), cwd() + "/NoSuchVolumeHere:x");
}

TEST(FileSpecText, ChangePathAndRelativeUris)
{
    const struct {
        std::string start, step, result;
    } moves[] = {
        {"/a/b", "../x", "/a/x"},
        {"/a", "..", "/"},
        {"/a/b", "./c", "/a/b/c"},
        {"/a/b", "c/d", "/a/b/c/d"},
        {"/a/b", "/z", "/z"},
        {"/a/b", "../../q", "/q"},
    };
    for (auto& m : moves) {
        FileSpec spec(S(m.start), true);
        spec.changePath(S(m.step));
        EXPECT_EQ(u8(spec.getPath()), m.result) << m.start << " + " << m.step;
    }
    FileSpec same(S("/a/b"), true);
    EXPECT_TRUE(same.changePath(String()));
    EXPECT_EQ(u8(same.getPath()), "/a/b");

    const struct {
        std::string path, base, relative;
    } relatives[] = {
        {"/a/b/c", "/a/b", "c"},
        {"/a/x", "/a/b", "../x"},
        {"/a/b", "/a/b", "."},
        {"/x/y", "/a/b", "/x/y"},
    };
    for (auto& r : relatives)
        EXPECT_EQ(u8(FileSpec(S(r.path), true).getRelativeURI(FileSpec(S(r.base), true))), r.relative) << r.path;
}

TEST(FileSpecText, NameParts)
{
    const struct {
        std::string path, name, extension, root, parent;
    } cases[] = {
        {"/x/.profile", ".profile", "profile", "", "/x"},
        {"/x/README", "README", "", "README", "/x"},
        {"/x/a.tar.gz", "a.tar.gz", "gz", "a.tar", "/x"},
    };
    for (auto& c : cases) {
        FileSpec spec(S(c.path), true);
        EXPECT_EQ(u8(spec.getName()), c.name);
        EXPECT_EQ(u8(spec.getExtension()), c.extension);
        EXPECT_EQ(u8(spec.getRootName()), c.root);
        EXPECT_EQ(u8(spec.getParent()), c.parent);
    }
    FileSpec parent;
    EXPECT_TRUE(FileSpec(S("/x/y"), true).getParentSpec(parent));
    EXPECT_EQ(u8(parent.getPath()), "/x");
}

TEST(FileSpecRecord, ReferenceOfEntryOrParent)
{
    velmor::testing::TempDir dir;
    touch(dir.file("a"));
    FileSpec there(S(dir.file("a")), true);
    EXPECT_TRUE(there.getData().mLeaf.isEmpty());
    EXPECT_TRUE(there.getData().mRef.valid());
    FileSpec missing(S(dir.file("b")), true);
    EXPECT_EQ(u8(missing.getData().mLeaf), "b");
    EXPECT_TRUE(missing.getData().mRef.valid());
    FileSpec deeper(S(dir.file("c/d")), true);
    EXPECT_FALSE(deeper.getData().mRef.valid());
    EXPECT_TRUE(deeper.getData().mLeaf.isEmpty());
    EXPECT_FALSE(deeper.setPath(S(dir.file("c/d")), true));
    EXPECT_TRUE(there == FileSpec(S(dir.path() + "/./a"), true));
    EXPECT_FALSE(there == missing);
}

TEST(FileSpecTemp, NamesAreMadeExclusivelyAndGoWithTheOriginal)
{
    velmor::testing::TempDir dir;
    touch(dir.file("tmp00000001"));
    FileSpec file(S(dir.file("tmp00000001")), true);
    EXPECT_FALSE(file.tempName());
    EXPECT_EQ(u8(file.getPath()), dir.file("tmp00000001"));

    std::string made;
    {
        FileSpec temp(S(dir.path()), true);
        ASSERT_TRUE(temp.tempName());
        made = u8(temp.getPath());
        EXPECT_EQ(made, dir.file("tmp00000002"));
        EXPECT_TRUE(exists(made));
        {
            FileSpec copy(temp);
            FileSpec assigned;
            assigned = temp;
            EXPECT_FALSE(copy.getData().mTemporary);
        }
        // The copies went without taking the file with them; so did a resolved one.
        EXPECT_TRUE(exists(made));
        EXPECT_EQ(u8(temp.getResolvedPath()), made);
        EXPECT_TRUE(exists(made));
    }
    EXPECT_FALSE(exists(made));
}

TEST(FileSpecCurrentFolder, ReadOnceAndSetPerThread)
{
    velmor::testing::TempDir dir;
    FileSpec before;
    EXPECT_EQ(FileUtils::getCurrentDir(before), 0);
    EXPECT_EQ(u8(before.getPath()), cwd());
    FileSpec folder(S(dir.path()), true);
    ASSERT_EQ(FileUtils::setCurrentDir(folder), 0);
    EXPECT_EQ(u8(FileSpec(S("x%20y"), false).getPath()), dir.file("x y"));
    EXPECT_EQ(u8(FileSpec(S(dir.file("q")), true).getRelativeURI()), "q");
    // The process's own working folder is left to the host.
    EXPECT_NE(cwd(), dir.path());
    EXPECT_EQ(FileUtils::setCurrentDir(FileSpec(S(dir.file("none/deeper")), true)), kErrNoFile);
    ASSERT_EQ(FileUtils::setCurrentDir(before), 0);
}
