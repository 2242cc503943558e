#include <gtest/gtest.h>

#include "platform/testing/temp_root.h"
#include "uploadagent/IniFile.h"
#include "uploadagent/tests/test_server.h"

namespace {

TEST(IniFile, ReadsSectionsKeysCommentsAndStrayLines) {
    IniFile ini;
    ini.ParseText(
        "top=level\n# comment\n; comment\n[ Data ]\n Status = Active \n  #not a comment\nlonely\n[x\nk=v\nk=w\n");
    EXPECT_EQ(ini.GetIniValue("", "top"), "level");
    EXPECT_EQ(ini.GetIniValue("data", "status"), "Active");
    EXPECT_EQ(ini.GetIniValue("DATA", " STATUS "), "Active");
    EXPECT_EQ(ini.GetIniValue("data", "#not a comment"), "#not a comment");
    EXPECT_EQ(ini.GetIniValue("data", "lonely"), "lonely");
    EXPECT_EQ(ini.GetIniValue("x", "k"), "w");
    EXPECT_EQ(ini.GetIniValue("data", "missing"), "");
}

TEST(IniFile, CrlfFilesKeepTheirBlankLinesAsEmptyKeys) {
    IniFile ini;
    ini.ParseText("[Data]\r\nStatus=Active\r\n\r\nX=1\r\n");
    EXPECT_EQ(ini.GetIniValue("data", "status"), "Active");
    EXPECT_EQ(ini.FormatText(), "[data]\n=\nstatus=Active\nx=1\n");
}

TEST(IniFile, WritesEachEntryUnderItsOwnSection) {
    IniFile ini;
    ini.SetIniValue("abcd", "k2", "v2");
    ini.SetIniValue("abc", "k1", "v1");
    ini.SetIniValue("ab-c", "k3", "v3");
    ini.SetIniValue("Abc", "K0", "Mixed Case");
    EXPECT_EQ(ini.FormatText(), "[ab-c]\nk3=v3\n[abc]\nk0=Mixed Case\nk1=v1\n[abcd]\nk2=v2\n");
}

TEST(IniFile, SetRefusesEmptyOrSlashedNamesAndErasesBlankValues) {
    IniFile ini;
    EXPECT_EQ(ini.SetIniValue("s", "k", " keep spaces "), " keep spaces ");
    EXPECT_EQ(ini.GetIniValue("s", "k"), " keep spaces ");
    EXPECT_EQ(ini.SetIniValue("s", "k", "   "), "");
    EXPECT_EQ(ini.GetIniValue("s", "k"), "");
    EXPECT_EQ(ini.SetIniValue("", "k", "v"), "");
    EXPECT_EQ(ini.SetIniValue("a/b", "k", "v"), "");
    EXPECT_EQ(ini.SetIniValue("s", "a/b", "v"), "");
    EXPECT_EQ(ini.FormatText(), "");
}

TEST(IniFile, FileRoundTripLowersNamesButNotValues) {
    velmor::testing::TempDir dir;
    ferrytest::writeFile(dir.file("a.cfg"), "[System]\nUploadURL=https://Host/Path\n");
    IniFile ini;
    EXPECT_EQ(ini.ReadIniFile(dir.file("a.cfg")), 0);
    EXPECT_EQ(ini.WriteIniFile(dir.file("a.cfg")), 0);
    EXPECT_EQ(ferrytest::readFile(dir.file("a.cfg")), "[system]\nuploadurl=https://Host/Path\n");
    EXPECT_EQ(ini.ReadIniFile(dir.file("missing.cfg")), 0);
    EXPECT_EQ(ini.FormatText(), "");
    // A folder that cannot hold the file leaves everything alone.
    ini.SetIniValue("s", "k", "v");
    EXPECT_EQ(ini.WriteIniFile(dir.file("no/such/folder.cfg")), 0);
}

TEST(IniFile, TrimAndLower) {
    EXPECT_EQ(TrimText(" \t a b \r\n", " \t\r\n"), "a b");
    EXPECT_EQ(TrimText(" \t\r\n", " \t\r\n"), "");
    std::string t = "MiXeD\xc3\x89";
    EXPECT_EQ(LowerText(t), "mixed\xc3\x89");
    EXPECT_EQ(t, "mixed\xc3\x89");
}

}  // namespace
