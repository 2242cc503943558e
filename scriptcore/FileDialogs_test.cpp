#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/testing/temp_root.h"
#include "platform/ui/test/session.h"
#include "scriptcore/Array.h"
#include "scriptcore/FileSpec.h"
#include "scriptcore/FileWrapper.h"
#include "scriptcore/Variant.h"
#include "scriptcore/testing/FileTexts.h"
#include "scriptcore/testing/LibraryEnvironment.h"

using namespace QzCore;
using namespace QzCore::testing;
namespace ui = platform::ui;

namespace {


class Choosers : public ::testing::Test {
protected:
    velmor::testing::TempDir dir;
    ui::test::Session session;
};

}  // namespace

TEST_F(Choosers, FolderDialogStartsBesideAFile)
{
    mkdir(dir.file("x").c_str(), 0755);
    touch(dir.file("x/y.txt"));
    FileSpec spec(S(dir.file("x/y.txt")), true);
    session.answer(ui::Answer::cancel(ui::DialogKind::ChooseFolder));
    EXPECT_TRUE(spec.chooseFolder(S("Where?")));
    EXPECT_EQ(session.last(ui::DialogKind::ChooseFolder).fields.at("folder"), ui::fromUtf8(dir.file("x")));
    EXPECT_EQ(session.last(ui::DialogKind::ChooseFolder).title, u"Choose a Folder");
    EXPECT_EQ(u8(spec.getPath()), dir.file("x/y.txt"));

    FileSpec folder(S(dir.file("x")), true);
    session.answer(ui::Answer::choose(ui::DialogKind::ChooseFolder, {dir.path()}));
    EXPECT_TRUE(folder.chooseFolder(S("Where?")));
    EXPECT_EQ(session.last(ui::DialogKind::ChooseFolder).fields.at("folder"), ui::fromUtf8(dir.file("x")));
    EXPECT_EQ(u8(folder.getPath()), dir.path());
}

TEST_F(Choosers, SaveProposesTheNameAndTakesTheTypedOne)
{
    mkdir(dir.file("x").c_str(), 0755);
    mkdir(dir.file("z").c_str(), 0755);
    touch(dir.file("x/report.txt"));
    FileSpec spec(S(dir.file("x/report.txt")), true);
    session.answer(ui::Answer::choose(ui::DialogKind::SaveFile, {dir.file("z")}, u"new.txt"));
    ASSERT_TRUE(spec.chooseSaveFile(S("Save it"), nullptr, nullptr));
    const ui::Shown& shown = session.last(ui::DialogKind::SaveFile);
    EXPECT_EQ(shown.fields.at("name"), u"report.txt");
    EXPECT_EQ(shown.fields.at("folder"), ui::fromUtf8(dir.file("x")));
    EXPECT_EQ(shown.fields.at("message"), u"Save it");
    EXPECT_EQ(shown.title, u"Save As");
    EXPECT_EQ(u8(spec.getPath()), dir.file("z/new.txt"));
    EXPECT_EQ(u8(spec.getData().mLeaf), "new.txt");
}

TEST_F(Choosers, SeveralFilesGoIntoTheArray)
{
    for (auto n : {"a", "b", "c"})
        touch(dir.file(n));
    FileSpec spec(S(dir.path()), true);
    Array results;
    session.answer(ui::Answer::choose(ui::DialogKind::OpenFile, {"a", "b", "c"}));
    ASSERT_TRUE(spec.chooseFile(S("Pick"), false, nullptr, nullptr, &results));
    ASSERT_EQ(results.length(), 3u);
    EXPECT_EQ(u8(results[2].getFileSpec()->getPath()), dir.file("c"));
    EXPECT_EQ(u8(spec.getPath()), dir.path());
}

TEST_F(Choosers, TheFilterHidesEntries)
{
    touch(dir.file("keep.txt"));
    touch(dir.file("hide.jpg"));
    struct TextOnly : FileFilter {
        bool test(const FileSpec& entry) override { return entry.getExtension() == String("txt"); }
    } filter;
    FileSpec spec(S(dir.path()), true);
    session.answer(ui::Answer::choose(ui::DialogKind::OpenFile, {"keep.txt"}));
    ASSERT_TRUE(spec.chooseFile(S("Pick"), false, nullptr, &filter, nullptr));
    EXPECT_EQ(session.last(ui::DialogKind::OpenFile).entries, std::vector<ui::Text>{u"keep.txt"});
    EXPECT_EQ(u8(spec.getPath()), dir.file("keep.txt"));
    // Choosing what the dialog did not show fails.
    session.answer(ui::Answer::choose(ui::DialogKind::OpenFile, {"hide.jpg"}));
    EXPECT_FALSE(spec.chooseFile(S("Pick"), false, nullptr, &filter, nullptr));
    EXPECT_EQ(u8(spec.getPath()), dir.file("keep.txt"));
}
