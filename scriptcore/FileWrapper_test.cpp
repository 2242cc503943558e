#include "scriptcore/FileWrapper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "platform/testing/temp_root.h"
#include "scriptcore/testing/FileTexts.h"
#include "scriptcore/testing/LibraryEnvironment.h"

using namespace QzCore;
using namespace QzCore::testing;

namespace {


std::set<std::string> names(TSimpleArray<FileWrapper>& list)
{
    std::set<std::string> out;
    for (int i = 0; i < list.count(); ++i) {
        FileSpec spec = list[i]->getFileSpec();
        out.insert(u8(spec.getName()));
        delete list[i];
    }
    list.clear();
    return out;
}

class Wrapper : public ::testing::Test {
protected:
    velmor::testing::TempDir dir;
    FileWrapper at(const std::string& name) { return FileWrapper(S(dir.file(name)), true); }
};

}  // namespace

TEST(Mask, WildcardsAsTheWalkReadsThem)
{
    const struct {
        const char16_t* name;
        const char16_t* mask;
        bool match;
    } cases[] = {
        {u"a.txt", u"*.TXT", true},  {u"a.txt", u"*.*", true},   {u"abc", u"*.*", false},
        {u"a", u"a*.*", true},       {u"name", u"name.", true},  {u"ab", u"??", true},
        {u"a", u"??", true},         {u"abc", u"??", false},     {u"abc", u"*", true},
        {u"", u"*", true},           {u"x.tar.gz", u"*.gz", true}, {u"x.gz.tar", u"*.gz", false},
        {u"Read.Me", u"r*m?", true}, {u"abc", u"a?c", true},     {u"abc", u"a?d", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(_testMask(c.name, c.mask), c.match) << u8(String(c.name)) << " " << u8(String(c.mask));
}

TEST_F(Wrapper, ListingWithMasks)
{
    for (auto n : {"a.txt", "b", "cd", "efg.TXT"})
        touch(dir.file(n));
    mkdir(dir.file("sub").c_str(), 0755);
    FileWrapper folder(S(dir.path()), true);
    TSimpleArray<FileWrapper> list;
    String mask = S("*.TXT");
    ASSERT_TRUE(folder.getFiles(list, &mask));
    EXPECT_EQ(names(list), (std::set<std::string>{"a.txt", "efg.TXT"}));
    mask = S("??");
    ASSERT_TRUE(folder.getFiles(list, &mask));
    EXPECT_EQ(names(list), (std::set<std::string>{"b", "cd"}));
    mask = S("*.*");
    ASSERT_TRUE(folder.getFiles(list, &mask));
    EXPECT_EQ(names(list).size(), 5u);
    ASSERT_TRUE(folder.getFiles(list, nullptr));
    EXPECT_EQ(names(list).size(), 5u);

    FileWrapper file = at("b");
    EXPECT_FALSE(file.getFiles(list, nullptr));
    EXPECT_EQ(u8(file.getError()), "NoDir=Not a directory");
    EXPECT_EQ(list.count(), 0);
    mkdir(dir.file("empty").c_str(), 0755);
    FileWrapper empty = at("empty");
    EXPECT_TRUE(empty.getFiles(list, nullptr));
    EXPECT_EQ(list.count(), 0);
}

TEST_F(Wrapper, WalksStopOnAnActionAndGoDown)
{
    mkdir(dir.file("a").c_str(), 0755);
    mkdir(dir.file("a/b").c_str(), 0755);
    mkdir(dir.file("a/b/c").c_str(), 0755);
    touch(dir.file("a/b/c/deep.txt"));
    touch(dir.file("top.txt"));

    struct Recorder : FileFilter {
        std::vector<std::string> seen;
        int folderCode = 0;
        int fileAction(const FileSpec& e) override
        {
            seen.push_back("file " + toPlatform(e.getName()));
            return 0;
        }
        int folderAction(const FileSpec& e) override
        {
            seen.push_back("folder " + toPlatform(e.getName()));
            return folderCode;
        }
    };
    FileSpec root(S(dir.path()), true);
    Recorder stop;
    stop.folderCode = 5;
    EXPECT_EQ(Folder(root).iterate(stop, 2), 5);
    EXPECT_EQ(std::count(stop.seen.begin(), stop.seen.end(), "folder a"), 1);
    EXPECT_EQ(stop.seen.back(), "folder a");

    Recorder walk;
    EXPECT_EQ(Folder(root).iterate(walk, 2), 0);
    std::set<std::string> all(walk.seen.begin(), walk.seen.end());
    EXPECT_EQ(all, (std::set<std::string>{"folder a", "folder b", "folder c", "file top.txt"}));
    auto pos = [&](const std::string& s) { return std::find(walk.seen.begin(), walk.seen.end(), s); };
    EXPECT_LT(pos("folder a"), pos("folder b"));
    Recorder deeper;
    EXPECT_EQ(Folder(root).iterate(deeper, 3), 0);
    EXPECT_NE(std::find(deeper.seen.begin(), deeper.seen.end(), "file deep.txt"), deeper.seen.end());
}

TEST_F(Wrapper, ErrorTextsOfReportedOperations)
{
    touch(dir.file("one"), "a");
    FileWrapper w = at("one");
    ASSERT_TRUE(w.open(S("r")));
    EXPECT_EQ(w.readch(), 'a');
    EXPECT_EQ(w.readch(), -1);
    EXPECT_NE(u8(w.getError()).find("Read past EOF"), std::string::npos) << u8(w.getError());
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(w.getError().isEmpty());
    FileWrapper missing = at("none");
    EXPECT_EQ(missing.getSize(), -1);
    EXPECT_NE(u8(missing.getError()).find("File or folder does not exist"), std::string::npos);
    String out;
    EXPECT_FALSE(missing.read(1, out));
    EXPECT_NE(u8(missing.getError()).find("not open"), std::string::npos) << u8(missing.getError());
}

TEST_F(Wrapper, TypeAndCreatorOfNewFiles)
{
    FileWrapper w = at("new");
    String type = S("TEXT"), creator = S("ABCD");
    ASSERT_TRUE(w.open(S("w"), &type, &creator));
    w.close();
    struct stat st;
    ASSERT_EQ(stat(dir.file("new").c_str(), &st), 0);
    if (w.getType() == String("????"))
        GTEST_SKIP() << "no extended attributes here";
    EXPECT_EQ(u8(w.getType()), "TEXT");
    EXPECT_EQ(u8(w.getCreator()), "ABCD");
    FileWrapper shortType = at("new2");
    String tx = S("TX");
    ASSERT_TRUE(shortType.open(S("w"), &tx, &creator));
    shortType.close();
    EXPECT_EQ(u8(shortType.getType()), "TEXT");
    EXPECT_EQ(QzGetFourByteConstant(S("TX")), 0u);
    EXPECT_EQ(u8(QzMakeString(0)), "????");
}

TEST_F(Wrapper, RenamingWithinAndAcrossFolders)
{
    touch(dir.file("a.txt"), "A");
    mkdir(dir.file("other").c_str(), 0755);
    FileWrapper w = at("a.txt");
    ASSERT_TRUE(w.rename(S("new.txt")));
    EXPECT_TRUE(exists(dir.file("new.txt")));
    ASSERT_TRUE(w.rename(S(dir.file("other/moved.txt"))));
    EXPECT_TRUE(exists(dir.file("other/moved.txt")));
    EXPECT_FALSE(exists(dir.file("new.txt")));
    // A failing rename in the new folder puts the file back where it was.
    touch(dir.file("other/taken.txt"));
    mkdir(dir.file("third").c_str(), 0755);
    touch(dir.file("third/taken.txt"));
    FileWrapper t = at("other/moved.txt");
    EXPECT_FALSE(t.rename(S(dir.file("third/taken.txt"))));
    EXPECT_TRUE(exists(dir.file("other/moved.txt")));
}

TEST_F(Wrapper, AnUnnamedWrapperOwnsATemporaryFile)
{
    FileSpec here(S(dir.path()), true);
    FileSpec previous;
    FileUtils::getCurrentDir(previous);
    ASSERT_EQ(FileUtils::setCurrentDir(here), 0);
    std::string made;
    {
        FileWrapper temp;
        made = u8(temp.getPath());
        EXPECT_EQ(made, dir.file("tmp00000001"));
        ASSERT_TRUE(temp.open(S("w")));
        temp.write(S("data"));
        temp.close();
        EXPECT_TRUE(exists(made));
        FileWrapper copy(temp);
        EXPECT_EQ(u8(copy.getPath()), made);
    }
    EXPECT_FALSE(exists(made));
    FileUtils::setCurrentDir(previous);
}

TEST_F(Wrapper, MakingFoldersThroughLinkedParents)
{
    mkdir(dir.file("real").c_str(), 0755);
    symlink(dir.file("real").c_str(), dir.file("linked").c_str());
    FileWrapper w = at("linked/child");
    ASSERT_TRUE(w.makeDir()) << u8(w.getError());
    EXPECT_TRUE(exists(dir.file("real/child")));
    FileWrapper again = at("real/child");
    EXPECT_FALSE(again.makeDir());
    EXPECT_FALSE(again.getError().isEmpty());
}

TEST_F(Wrapper, PercentSignsInNamesAreKept)
{
    touch(dir.file("100%25 sure"), "x");
    FileWrapper w(S(dir.file("100%25 sure")), true);
    ASSERT_TRUE(w.open(S("r")));
    EXPECT_EQ(u8(w.getPath()), dir.file("100%25 sure"));
    TSimpleArray<FileWrapper> list;
    FileWrapper folder(S(dir.path()), true);
    ASSERT_TRUE(folder.getFiles(list, nullptr));
    EXPECT_EQ(names(list), std::set<std::string>{"100%25 sure"});
}
