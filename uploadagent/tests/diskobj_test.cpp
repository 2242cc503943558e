#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "platform/testing/temp_root.h"
#include "platform/ui/events/headless.h"
#include "uploadagent/tests/test_server.h"
#include "uploadagent/utils/DiskObj.h"
#include "uploadagent/utils/FileSystemUtils.h"

namespace {

using ferrytest::readFile;
using ferrytest::writeFile;

TEST(DiskDate, CountsFrom1904AndNormalises) {
    DiskDate d = DiskDate::FromSeconds1904(86400);
    EXPECT_EQ(d.year, 1904);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.day, 2);
    EXPECT_EQ(d.seconds, 0u);
    for (uint64_t s : {0ull, 86399ull, 31622400ull, 3155760000ull, 4102444799ull})
        EXPECT_EQ(DiskDate::FromSeconds1904(s).ToSeconds1904(), s);
    struct Case {
        int y, m, d, ey, em, ed;
    } cases[] = {{2000, 2, 29, 2000, 2, 29}, {2004, 2, 29, 2004, 2, 29}, {1900, 2, 29, 1900, 3, 1},
                 {2023, 12, 32, 2024, 1, 1}, {99, 1, 1, 1999, 1, 1}};
    for (const Case& c : cases) {
        DiskDate x;
        x.Set(c.y, c.m, c.d, 0, 0, 0);
        EXPECT_EQ(x.year, c.ey);
        EXPECT_EQ(x.month, c.em);
        EXPECT_EQ(x.day, c.ed);
    }
    DiskDate late;
    late.Set(2024, 12, 31, 23, 59, 60);
    EXPECT_EQ(late.year, 2025);
    EXPECT_EQ(late.seconds, 0u);
}

TEST(TruncateUTF8, NeverSplitsACharacter) {
    EXPECT_EQ(TruncateUTF8("abc", 5), "abc");
    EXPECT_EQ(TruncateUTF8("ab\xc3\xa9", 3), "ab");
    EXPECT_EQ(TruncateUTF8("a\xe2\x82\xac" "b", 3), "a");
    EXPECT_EQ(TruncateUTF8("a\xe2\x82\xac" "b", 4), "a\xe2\x82\xac");
    EXPECT_EQ(TruncateUTF8("\xf0\x9f\x98\x80", 3), "");
}

class Objects : public ::testing::Test {
protected:
    void TearDown() override { IntDiskObj::Purge(); }
    velmor::testing::TempDir dir;
};

TEST_F(Objects, EqualPathsShareOneObjectAndCountsReachEveryAncestor) {
    std::filesystem::create_directories(dir.file("Folder"));
    size_t before = IntDiskObj::RegistrySize();
    IntDiskObj* a = IntDiskObj::FromPath(dir.file("Folder/Report.txt"));
    IntDiskObj* b = IntDiskObj::FromPath(dir.file("folder/REPORT.TXT/"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->RefCount(), 2u);
    IntDiskObj* parent = a->Parent();
    uint32_t parentCount = parent->RefCount();
    b->Release();
    EXPECT_EQ(parent->RefCount(), parentCount - 1);
    EXPECT_EQ(a->GetPOSIXPath(), dir.file("Folder/Report.txt"));
    EXPECT_FALSE(a->Exists());
    a->Release();
    EXPECT_EQ(IntDiskObj::RegistrySize(), before);
}

TEST_F(Objects, FileSpecsNameExistingAndMissingItems) {
    writeFile(dir.file("here.txt"), "x");
    DiskObjRef here, missing, orphan;
    ASSERT_TRUE(here.SetFromPath(dir.file("here.txt")));
    FSSpec spec;
    ASSERT_TRUE(here.GetFSSpec(spec));
    EXPECT_EQ(spec.parent, dir.path());
    EXPECT_EQ(spec.name, "here.txt");
    DiskObjRef again;
    EXPECT_TRUE(again.SetFromFSSpec(spec));
    EXPECT_EQ(again.get(), here.get());
    // A missing item under an existing folder still has a file spec; nothing is created.
    EXPECT_FALSE(missing.SetFromPath(dir.file("later.txt")));
    ASSERT_TRUE(missing.GetFSSpec(spec));
    EXPECT_EQ(spec.parent, dir.path());
    EXPECT_EQ(spec.name, "later.txt");
    EXPECT_FALSE(std::filesystem::exists(dir.file("later.txt")));
    DiskObjRef fromSpec;
    EXPECT_FALSE(fromSpec.SetFromFSSpec(spec));
    EXPECT_EQ(fromSpec.get(), missing.get());
    // Without a folder that resolves there is none.
    orphan.SetFromPath(dir.file("nowhere/x.txt"));
    EXPECT_FALSE(orphan.GetFSSpec(spec));
    EXPECT_FALSE(DiskObjRef().GetFSSpec(spec));
}

TEST_F(Objects, HfsStylePathsNameTheSameObjects) {
    std::string hfs = std::string(kStartupVolumeName) + dir.path();
    for (char& c : hfs)
        if (c == '/') c = ':';
    IntDiskObj* a = IntDiskObj::FromPath(hfs + ":x.txt");
    IntDiskObj* b = IntDiskObj::FromPath(dir.file("x.txt"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetPOSIXPath(), dir.file("x.txt"));
    IntDiskObj* volume = IntDiskObj::FromPath("/Volumes/Backup");
    EXPECT_EQ(volume->Parent(), nullptr);
    EXPECT_EQ(volume->Name(), "Backup");
    EXPECT_FALSE(volume->IsValid());
    a->Release();
    b->Release();
    volume->Release();
}

TEST_F(Objects, ItemsForksAndFinderInformation) {
    DiskObjRef folder;
    ASSERT_TRUE(folder.SetFromPath(dir.path()));
    DiskObjRef file;
    EXPECT_FALSE(file.SetToChild(folder, "data.bin"));
    file->SetFileType(0x54455854);  // 'TEXT'
    file->SetCreator(0x74747874);
    file->SetFinderFlags(0x0100 | 0x0004);
    EXPECT_TRUE(file->CreateFile());
    EXPECT_TRUE(file->CreateFile());  // an existing file changes nothing
    file->Refresh();
    EXPECT_EQ(file->FileType(), 0x54455854u);
    EXPECT_EQ(file->Creator(), 0x74747874u);
    EXPECT_EQ(file->FinderFlags(), 0x0004);
    ASSERT_TRUE(file->OpenDataFork(true));
    EXPECT_FALSE(file->OpenDataFork(false));
    uint32_t n = 5;
    EXPECT_TRUE(file->WriteFork(n, "hello"));
    EXPECT_EQ(file->GetForkPosition(), 5u);
    n = 3;
    EXPECT_TRUE(file->WriteForkAt(1, n, "ELL"));
    EXPECT_TRUE(file->CloseFork(false));
    EXPECT_FALSE(file->CloseFork(false));
    EXPECT_EQ(readFile(dir.file("data.bin")), "hELLo");
    EXPECT_EQ(file->GetDataForkSize(), 5u);
    EXPECT_FALSE(file->OpenResourceFork(false));
    file->SetComment("a note");
    EXPECT_EQ(file->GetComment(), "a note");
    DiskObjRef sub;
    sub.SetToChild(folder, "sub");
    EXPECT_TRUE(sub->CreateFolder());
    EXPECT_FALSE(DiskObjRef(IntDiskObj::FromPath(dir.file("sub")))->CreateFile());
    IntDiskObj::FileInfo info;
    ASSERT_TRUE(file->GetFileInfo(info));
    EXPECT_EQ(info.dataLength, 5u);
    EXPECT_EQ(info.finderFlags, 0x0004);
    info.modified.Set(2001, 2, 3, 4, 5, 6);
    info.finderFlags = 0x0108;
    EXPECT_TRUE(file->SetFileInfo(info));
    IntDiskObj::FileInfo back;
    ASSERT_TRUE(file->GetFileInfo(back));
    EXPECT_EQ(back.modified, info.modified);
    EXPECT_EQ(back.finderFlags, 0x0008);
    unsigned char hfsName[64];
    EXPECT_TRUE(file->GetHFSName(hfsName));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(hfsName + 1), hfsName[0]), "data.bin");
    EXPECT_TRUE(file->Lock());
    EXPECT_FALSE(file->Delete());
    EXPECT_TRUE(file->Unlock());
    file->Rename("renamed.bin");
    EXPECT_EQ(readFile(dir.file("renamed.bin")), "hELLo");
    EXPECT_TRUE(file->Delete());
    EXPECT_FALSE(FileSystemUtils::Exists(dir.file("renamed.bin")));
}

TEST_F(Objects, UniqueNames) {
    writeFile(dir.file("Report.txt"), "");
    writeFile(dir.file("Report 1.txt"), "");
    DiskObjRef folder;
    folder.SetFromPath(dir.path());
    DiskObjRef unique;
    EXPECT_FALSE(unique.SetToUniqueChild(folder, "Report", "txt"));
    EXPECT_EQ(unique->Name(), "Report 2.txt");
    writeFile(dir.file("report.txt"), "");
    DiskObjRef h;
    ASSERT_TRUE(h.SetFromPath(dir.file("report.txt")));
    EXPECT_TRUE(h.MakeUnique());
    EXPECT_EQ(h->Name(), "report.1.txt");
    writeFile(dir.file("report.1.txt"), "");
    ASSERT_TRUE(h.SetFromPath(dir.file("report.txt")));
    EXPECT_TRUE(h.MakeUnique());
    EXPECT_EQ(h->Name(), "report.2.txt");
    DiskObjRef missing;
    missing.SetFromPath(dir.file("nothing.txt"));
    EXPECT_FALSE(missing.MakeUnique());
    EXPECT_EQ(missing->Name(), "nothing.txt");
}

TEST_F(Objects, PersistentStringsRoundTripAndRejectBadText) {
    std::filesystem::create_directories(dir.file("keep"));
    DiskObjRef h;
    h.SetFromPath(dir.file("keep/file.log"));
    std::ostringstream out;
    out << h;
    std::string text = out.str();
    EXPECT_EQ(text.substr(0, 3), "|:|");
    std::istringstream in(text + "rest");
    DiskObjRef back;
    in >> back;
    EXPECT_EQ(back.get(), h.get());
    DiskObjRef bad;
    EXPECT_FALSE(bad.SetFromPersistentString("ABC:name"));   // odd length
    EXPECT_FALSE(bad.SetFromPersistentString("ZZ:name"));    // outside the alphabet
    EXPECT_FALSE(bad.SetFromPersistentString("no colon"));
    EXPECT_TRUE(bad.SetFromPersistentString(":Volume"));
    EXPECT_EQ(bad->Parent(), nullptr);
    std::istringstream wrong("xx|something");
    wrong >> bad;
    EXPECT_FALSE(bad);
}

TEST_F(Objects, TreesCountCopyAndDelete) {
    std::filesystem::create_directories(dir.file("src/a/b"));
    std::filesystem::create_directories(dir.file("dst"));
    std::filesystem::create_directories(dir.file("empty"));
    writeFile(dir.file("src/one"), std::string(20000, '1'));
    writeFile(dir.file("src/a/two"), "22");
    writeFile(dir.file("src/a/b/three"), "333");
    DiskObjRef src, dst, empty;
    src.SetFromPath(dir.file("src"));
    dst.SetFromPath(dir.file("dst"));
    empty.SetFromPath(dir.file("empty"));
    EXPECT_EQ(src.CountItems(), 6u);
    EXPECT_EQ(src.TotalSize(), 20005u);
    EXPECT_EQ(empty.CountItems(), 1u);
    EXPECT_EQ(DiskObjRef().CountItems(), 0u);
    struct Counting : CopyObserver {
        uint64_t bytes = 0;
        int folders = 0;
        int complete = 0;
        int finished = 0;
        bool FileProgress(const DiskObjRef&, uint64_t n) override {
            bytes += n;
            return false;
        }
        bool FolderStart(const DiskObjRef&) override {
            ++folders;
            return false;
        }
        void FolderFinished(const DiskObjRef&) override { ++finished; }
        void CopyComplete() override { ++complete; }
    } observer;
    EXPECT_TRUE(DiskObjRef::CopyTo(src, dst, &observer));
    // Every level of the tree reports to the observer; the whole copy completes once.
    EXPECT_EQ(observer.complete, 1);
    EXPECT_EQ(observer.folders, 3);
    EXPECT_EQ(observer.finished, 3);
    EXPECT_EQ(observer.bytes, 20005u);
    EXPECT_EQ(readFile(dir.file("dst/src/a/b/three")), "333");
    EXPECT_EQ(readFile(dir.file("dst/src/one")), std::string(20000, '1'));
    struct stat copied{}, original{};
    stat(dir.file("dst/src/one").c_str(), &copied);
    stat(dir.file("src/one").c_str(), &original);
    EXPECT_EQ(copied.st_mtim.tv_sec, original.st_mtim.tv_sec);
    EXPECT_EQ(copied.st_mode, original.st_mode);
    // A cancel deep in the tree ends the whole copy and removes what was copied.
    std::filesystem::remove_all(dir.file("dst/src"));
    struct CancelAtB : Counting {
        bool FolderStart(const DiskObjRef& folder) override { return folder->Name() == "b"; }
    } cancel;
    EXPECT_FALSE(DiskObjRef::CopyTo(src, dst, &cancel));
    EXPECT_EQ(cancel.complete, 0);
    EXPECT_FALSE(FileSystemUtils::Exists(dir.file("dst/src")));
    // A file in the tree that cannot be read: the partial copy goes again.
    ASSERT_EQ(symlink("/nonexistent", dir.file("src/a/broken").c_str()), 0);
    EXPECT_FALSE(DiskObjRef::CopyTo(src, dst, nullptr));
    EXPECT_FALSE(FileSystemUtils::Exists(dir.file("dst/src")));
    ASSERT_TRUE(FileSystemUtils::Lock(dir.file("src/a/two")));
    EXPECT_FALSE(src.DeleteTree(false));
    DiskObjRef again;
    again.SetFromPath(dir.file("src"));
    EXPECT_TRUE(again.DeleteTree(true));
    EXPECT_FALSE(FileSystemUtils::Exists(dir.file("src")));
    EXPECT_TRUE(DiskObjRef().DeleteTree(false));
}

TEST_F(Objects, ExchangeAndSaveNames) {
    writeFile(dir.file("a"), "A");
    writeFile(dir.file("b"), "B");
    DiskObjRef a, b;
    a.SetFromPath(dir.file("a"));
    b.SetFromPath(dir.file("b"));
    EXPECT_TRUE(DiskObjRef::Exchange(a, b));
    EXPECT_EQ(readFile(dir.file("a")), "B");
    DiskObjRef c;
    c.SetFromPath(dir.file("c"));
    EXPECT_TRUE(DiskObjRef::Exchange(a, c));
    EXPECT_EQ(readFile(dir.file("c")), "B");
    EXPECT_FALSE(FileSystemUtils::Exists(dir.file("a")));
    EXPECT_EQ(DiskObjRef::SuggestedSaveName("Report.txt", ".txt"), "Report.txt");
    EXPECT_EQ(DiskObjRef::SuggestedSaveName("Report", "txt"), "Report.txt");
    EXPECT_EQ(DiskObjRef::SuggestedSaveName(std::string(300, 'x'), "txt").size(), 255u);
}

TEST_F(Objects, FileDialogsAnswerThroughTheUserInterfaceLayer) {
    using platform::ui::Answer;
    using platform::ui::DialogKind;
    auto& headless = platform::ui::Headless::get();
    writeFile(dir.file("pick.txt"), "x");
    std::filesystem::create_directories(dir.file("folder"));
    headless.answer(Answer::choose(DialogKind::OpenFile, {dir.file("pick.txt")}));
    DiskObjRef file = DiskObjRef::ChooseFile("Pick one");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetPOSIXPath(), dir.file("pick.txt"));
    headless.answer(Answer::choose(DialogKind::ChooseFolder, {dir.file("folder")}));
    DiskObjRef folder = DiskObjRef::ChooseFolder("Where?", "Folders");
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->IsFolder());
    headless.answer(Answer::choose(DialogKind::SaveFile, {dir.file("folder")}));
    DiskObjRef save = DiskObjRef::PutFile("Save as", "Report", "txt");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->GetPOSIXPath(), dir.file("folder/Report.txt"));
    EXPECT_FALSE(save->Exists());
    headless.answer(Answer::cancel(DialogKind::OpenFile));
    EXPECT_FALSE(DiskObjRef::ChooseFile("Pick one"));
    EXPECT_EQ(headless.shown().back().fields.at("message"), u"Pick one");
}

}  // namespace
