#pragma once
// A private home, system root and log folder for runs of the real agent.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <string>

#include "platform/testing/temp_root.h"
#include "uploadagent/Settings.h"
#include "uploadagent/tests/test_server.h"

namespace ferrytest {

class AgentRun : public ::testing::Test {
protected:
    void SetUp() override {
        home = temp.file("home");
        root = temp.file("root");
        logs = temp.file("logs");
        serverFolder = temp.file("server");
        for (const std::string& d : {home, root, logs, serverFolder}) std::filesystem::create_directories(d);
    }

    Env env() const {
        return Env{{"HOME", home},          {"VELMOR_SYSTEM_ROOT", root}, {"noLock", std::nullopt},
                   {"logDir", std::nullopt}, {"receiverURL", std::nullopt}, {"http_proxy", std::nullopt},
                   {"https_proxy", std::nullopt}, {"HTTPS_PROXY", std::nullopt}, {"ALL_PROXY", std::nullopt},
                   {"all_proxy", std::nullopt}, {"CURL_CA_BUNDLE", std::nullopt}};
    }

    std::vector<std::string> args(const std::string& url, bool noLock = true) const {
        std::vector<std::string> a{"--logDir=" + logs, "--receiverURL=" + url};
        if (noLock) a.push_back("--noLock");
        return a;
    }

    std::string stateFile() const { return home + "/.local/share/Velmor/Logferry/UserSettings.cfg"; }
    std::string defaultLogFolder() const { return home + "/.local/state/Velmor/Logferry"; }
    std::string configFile() const { return root + "/etc/Velmor/Logferry/Logferry.cfg"; }

    std::string addLog(const std::string& name, const std::string& bytes, const std::string& folder = "") const {
        std::string path = (folder.empty() ? logs : folder) + "/" + name;
        writeFile(path, bytes);
        return path;
    }

    static void setAge(const std::string& path, int secondsAgo) {
        struct utimbuf t{};
        t.actime = t.modtime = time(nullptr) - secondsAgo;
        utime(path.c_str(), &t);
    }

    static bool exists(const std::string& path) {
        struct stat st{};
        return lstat(path.c_str(), &st) == 0;
    }

    static std::string dayText(int fromToday) {
        return Settings::DayToSimpleString(Settings::DayFromNumber(Settings::DayNumber(Settings::Today()) + fromToday));
    }

    velmor::testing::TempDir temp;
    std::string home, root, logs, serverFolder;
};

}  // namespace ferrytest
