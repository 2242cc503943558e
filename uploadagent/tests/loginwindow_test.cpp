#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing/temp_root.h"
#include "uploadagent/tests/test_server.h"
#include "uploadagent/utils/FileSystemUtils.h"
#include "uploadagent/utils/LoginWindowPList.h"

namespace {

// What Python's plistlib makes of the file: the peer that reads real property lists.
std::string pythonView(const std::string& file) {
    ferrytest::RunResult r = ferrytest::run(
        "/usr/bin/python3",
        {"-c", "import plistlib,sys,json; print(json.dumps(plistlib.load(open(sys.argv[1],'rb')), sort_keys=True))",
         file});
    return r.status == 0 ? r.out : "error: " + r.err;
}

std::string listFile() { return velmor::testing::homeFolder() + "/.config/loginwindow.plist"; }

TEST(LoginWindowList, AddAndRemoveThroughTheFile) {
    std::remove(listFile().c_str());
    EXPECT_TRUE(RemoveLoginWindowItem("/Applications/A.app"));
    EXPECT_FALSE(FileSystemUtils::Exists(listFile()));
    EXPECT_TRUE(AddLoginWindowItem("/Applications/A.app"));
    EXPECT_EQ(pythonView(listFile()),
              "{\"AutoLaunchedApplicationDictionary\": [{\"Hide\": false, \"Path\": \"/Applications/A.app\"}]}\n");
    std::string before = ferrytest::readFile(listFile());
    EXPECT_TRUE(AddLoginWindowItem("/Applications/A.app"));
    EXPECT_EQ(ferrytest::readFile(listFile()), before);
    EXPECT_TRUE(AddLoginWindowItem("/Applications/a.app"));
    EXPECT_TRUE(AddLoginWindowItem("/Applications/B & <C>.app"));
    EXPECT_EQ(pythonView(listFile()),
              "{\"AutoLaunchedApplicationDictionary\": [{\"Hide\": false, \"Path\": \"/Applications/A.app\"}, "
              "{\"Hide\": false, \"Path\": \"/Applications/a.app\"}, "
              "{\"Hide\": false, \"Path\": \"/Applications/B & <C>.app\"}]}\n");
    EXPECT_TRUE(RemoveLoginWindowItem("/Applications/A.app"));
    EXPECT_TRUE(RemoveLoginWindowItem("/Applications/a.app"));
    EXPECT_TRUE(RemoveLoginWindowItem("/Applications/B & <C>.app"));
    EXPECT_EQ(ferrytest::readFile(listFile()), "");
}

TEST(LoginWindowList, EditsKeepOtherContentAndRemoveDuplicates) {
    std::string bytes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>Other</key><integer>5</integer>"
        "<key>AutoLaunchedApplicationDictionary</key><array>"
        "<dict><key>Path</key><string>/x</string></dict><string>/x</string>"
        "<dict><key>Hide</key><true/><key>Path</key><string>/x</string></dict>"
        "</array></dict></plist>";
    bool changed = false;
    ASSERT_TRUE(EditLoginWindowItems(true, "/x", bytes, changed));
    EXPECT_TRUE(changed);
    velmor::testing::TempDir dir;
    ferrytest::writeFile(dir.file("l.plist"), bytes);
    EXPECT_EQ(pythonView(dir.file("l.plist")), "{\"AutoLaunchedApplicationDictionary\": [\"/x\"], \"Other\": 5}\n");
    std::string junk = "not a property list";
    EXPECT_FALSE(EditLoginWindowItems(false, "/x", junk, changed));
    EXPECT_EQ(junk, "not a property list");
    PropertyList::Value notArray = PropertyList::Value::MakeString("x");
    EXPECT_EQ(FindLoginWindowItem(notArray, "/x"), -1);
}

TEST(LoginWindowList, UnreadableListIsLeftAlone) {
    std::filesystem::create_directories(velmor::testing::homeFolder() + "/.config");
    ferrytest::writeFile(listFile(), "<plist><dict><key>broken");
    EXPECT_FALSE(AddLoginWindowItem("/Applications/A.app"));
    EXPECT_EQ(ferrytest::readFile(listFile()), "<plist><dict><key>broken");
    std::remove(listFile().c_str());
}

}  // namespace

namespace {

TEST(PropertyList, ReadsReferencesAndEmptyElementsAndRefusesStrayText) {
    PropertyList::Value root;
    ASSERT_TRUE(PropertyList::Parse(
        "<?xml version=\"1.0\"?><!-- c --><plist version=\"1.0\"><dict><key>a&amp;b</key>"
        "<string>caf&#233; &#x1F600; &lt;x&gt;</string><key>e</key><string/><key>n</key><array/></dict></plist>",
        root));
    ASSERT_EQ(root.entries.size(), 3u);
    EXPECT_EQ(root.entries[0].first, "a&b");
    EXPECT_EQ(root.entries[0].second.text, "caf\xc3\xa9 \xf0\x9f\x98\x80 <x>");
    EXPECT_EQ(root.Find("e")->text, "");
    EXPECT_EQ(root.Find("n")->type, PropertyList::Value::Type::Array);
    PropertyList::Value again;
    ASSERT_TRUE(PropertyList::Parse(PropertyList::Write(root), again));
    EXPECT_EQ(again.entries[0].second.text, root.entries[0].second.text);
    EXPECT_FALSE(PropertyList::Parse("<plist><dict></dict></plist>trailing", again));
    EXPECT_FALSE(PropertyList::Parse("<plist><unknown/></plist>", again));
    EXPECT_FALSE(PropertyList::Parse("<plist><string>&bogus;</string></plist>", again));
}

}  // namespace
