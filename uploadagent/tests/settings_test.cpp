#include <gtest/gtest.h>

#include <filesystem>

#include "uploadagent/IniFile.h"
#include "uploadagent/Settings.h"
#include "uploadagent/tests/e2e_fixture.h"

namespace {

using namespace Settings;

TEST(Days, SimpleStringsBothWays) {
    EXPECT_EQ(DayToSimpleString({2008, 1, 5}), "2008-Jan-05");
    EXPECT_EQ(DayToSimpleString({2024, 12, 31}), "2024-Dec-31");
    struct Case {
        const char* text;
        bool ok;
        Day day;
    } cases[] = {{"2008-Jan-05", true, {2008, 1, 5}}, {"2008-01-05", true, {2008, 1, 5}},
                 {"2008/1/5", true, {2008, 1, 5}},     {"2000-Feb-29", true, {2000, 2, 29}},
                 {"1900-Feb-29", false, {}},           {"2008-Foo-05", false, {}},
                 {"not-a-date", false, {}},            {"", false, {}},
                 {"1399-Jan-01", false, {}},           {"10000-Jan-01", false, {}}};
    for (const Case& c : cases) {
        Day d{};
        EXPECT_EQ(DayFromSimpleString(c.text, d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d.year, c.day.year);
            EXPECT_EQ(d.month, c.day.month);
            EXPECT_EQ(d.day, c.day.day);
        }
    }
}

TEST(Days, NumbersRoundTrip) {
    EXPECT_EQ(DayNumber({1970, 1, 1}), 0);
    EXPECT_EQ(DayNumber({2000, 3, 1}) - DayNumber({2000, 2, 28}), 2);
    for (long n = -200000; n < 3000000; n += 997) {
        Day d = DayFromNumber(n);
        EXPECT_EQ(DayNumber(d), n);
    }
}

class StateFile : public ferrytest::AgentRun {
protected:
    void SetUp() override {
        AgentRun::SetUp();
        setenv("HOME", home.c_str(), 1);
        setenv("VELMOR_SYSTEM_ROOT", root.c_str(), 1);
    }
    void TearDown() override {
        setenv("HOME", velmor::testing::homeFolder().c_str(), 1);
        setenv("VELMOR_SYSTEM_ROOT", velmor::testing::systemRoot().c_str(), 1);
    }
    void writeState(const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(stateFile()).parent_path());
        ferrytest::writeFile(stateFile(), text);
    }
    int status(const std::string& key) {
        int s = -1;
        EXPECT_EQ(GetProductStatus(key, s), 0);
        return s;
    }
};

TEST_F(StateFile, PathsComeFromTheFolderTable) {
    std::string state, logFolder;
    EXPECT_EQ(GetUserPaths(state, logFolder), 0);
    EXPECT_EQ(state, stateFile());
    EXPECT_EQ(logFolder, defaultLogFolder());
    EXPECT_TRUE(std::filesystem::is_directory(logFolder));
    std::string exe, config, app;
    EXPECT_EQ(GetAgentPaths(exe, config, app), 0);
    EXPECT_EQ(config, configFile());
    EXPECT_EQ(std::filesystem::path(exe).parent_path().string(), app);
    std::string size;
    EXPECT_EQ(GetMaxTotalDirSize(size), 0);
    EXPECT_EQ(size, "500000");
}

TEST_F(StateFile, LookupsFollowTheStoredStatus) {
    writeState("[act]\nstatus=Active\n[dis]\nstatus=Disabled\n[hib]\nstatus=Hibernate\nhibernatewakedate=" +
               dayText(1) + "\n[woke]\nstatus=Hibernate\nhibernatewakedate=" + dayText(0) +
               "\n[nowake]\nstatus=Hibernate\n[junk]\nstatus=Hibernate\nhibernatewakedate=someday\n");
    EXPECT_EQ(status("act"), kActive);
    EXPECT_EQ(status("DIS"), kDisabled);
    EXPECT_EQ(status("hib"), kHibernating);
    EXPECT_EQ(status("woke"), kActive);
    EXPECT_EQ(status("nowake"), kActive);
    EXPECT_EQ(status("junk"), kActive);
    EXPECT_EQ(status("new"), kActive);
    EXPECT_EQ(status(""), kActive);
    EXPECT_EQ(ferrytest::readFile(stateFile()),
              "[act]\nstatus=Active\n[dis]\nstatus=Disabled\n[hib]\nhibernatewakedate=" + dayText(1) +
                  "\nstatus=Hibernate\n[junk]\nstatus=Active\n[new]\nstatus=Active\n[nowake]\nstatus=Active\n"
                  "[woke]\nstatus=Active\n");
}

TEST_F(StateFile, SetKeepsOtherKeysOfTheSection) {
    writeState("[abc]\nnote=kept\nstatus=Active\n");
    SetProductStatus("abc", kModeHibernate, 3);
    EXPECT_EQ(ferrytest::readFile(stateFile()),
              "[abc]\nhibernatewakedate=" + dayText(3) + "\nnote=kept\nstatus=Hibernate\n");
    SetProductStatus("abc", kModeDisabled, 0);
    EXPECT_EQ(ferrytest::readFile(stateFile()),
              "[abc]\nhibernatewakedate=" + dayText(3) + "\nnote=kept\nstatus=Disabled\n");
    SetProductStatus("abc", 7, 0);
    EXPECT_EQ(status("abc"), kActive);
}

TEST_F(StateFile, FolderSizeAndOldestSkipTmpFilesAndFolders) {
    std::string folder = defaultLogFolder();
    std::filesystem::create_directories(folder + "/sub");
    std::string a = addLog("a.log", std::string(10, 'a'), folder);
    std::string b = addLog("b.log", std::string(20, 'b'), folder);
    std::string t = addLog("c.tmp", std::string(1000, 't'), folder);
    setAge(a, 50);
    setAge(b, 100);
    setAge(t, 500);
    EXPECT_EQ(GetLogFolderSize(), 30.0);
    EXPECT_TRUE(DeleteOldestLogFile());
    EXPECT_FALSE(exists(b));
    EXPECT_TRUE(exists(t));
    EXPECT_TRUE(DeleteOldestLogFile());
    EXPECT_FALSE(DeleteOldestLogFile());
    EXPECT_TRUE(exists(t));
    EXPECT_TRUE(PruneLogFolder());
}

}  // namespace
