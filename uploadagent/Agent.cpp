#include "uploadagent/Agent.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <set>
#include <vector>

#include "uploadagent/CommandLine.h"
#include "uploadagent/IniFile.h"
#include "uploadagent/ResourceLocker.h"
#include "uploadagent/Settings.h"
#include "uploadagent/utils/FileSystemUtils.h"

#ifndef LOGFERRY_COLLECTION_HOST
#define LOGFERRY_COLLECTION_HOST "usagedata.velmor.com"
#endif

const char* const kLockName = "VelmorUsageTrackerFileUploadLocker";
const char* const kBuiltInEndpoint = "https://" LOGFERRY_COLLECTION_HOST "/beaconry/FileDataCaptureServlet";

namespace {

constexpr int kLockTimeoutMs = 1000;
constexpr int kAttemptCount = 10;
constexpr int kFirstPauseMs = 60000;

// The stop flag of the file in progress; null when no file is being processed.
std::atomic<StopFlag*> gCurrentStop{nullptr};

bool isDirectory(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool listFolder(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        std::cerr << "Logferry: cannot list " << folder << ": " << std::strerror(errno) << "\n";
        return false;
    }
    for (;;) {
        errno = 0;
        dirent* e = ::readdir(dir);
        if (e == nullptr) break;
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    }
    bool ok = errno == 0;
    if (!ok) std::cerr << "Logferry: cannot list " << folder << ": " << std::strerror(errno) << "\n";
    ::closedir(dir);
    return ok;
}

bool finishedResult(int result) { return result == kUploaded || result == kHibernating || result == kDisabled; }

void pause(StopFlag& stop, int seconds) {
    for (int i = 0; i < seconds && stop.load() == 0; ++i) {
        timespec one{1, 0};
        ::nanosleep(&one, nullptr);  // SIGTERM cuts the second short
    }
}

}  // namespace

void OnTerminateSignal(int) {
    StopFlag* stop = gCurrentStop.load();
    if (stop != nullptr) stop->store(1);
}

void InstallTerminateHandler() {
    struct sigaction action{};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

int UploadFileWithRetry(StopFlag& stop, const std::string& endpoint, const std::string& path, int count,
                        int pauseMs) {
    if (count < 1) return kUploadFailed;
    int result = kUploadFailed;
    while (stop.load() == 0) {
        result = UploadLogFile(stop, endpoint, path);
        if (finishedResult(result) || result == kUnreadable || stop.load() != 0) break;
        pause(stop, pauseMs / 1000);
        // Doubling stops short of the 32-bit range (about 22.8 days between attempts).
        if (pauseMs <= INT_MAX / 2) pauseMs *= 2;
    }
    return result;
}

int UploadLogFolder(const std::string& endpoint, const std::string& folder) {
    if (!isDirectory(folder)) return 1;
    // Files met again after they were handled (they could not be deleted or read) are not
    // uploaded a second time in this run.
    std::set<std::string> handledBefore;
    bool leftBehind = false;
    for (;;) {
        std::vector<std::string> names;
        if (!listFolder(folder, names)) return 1;
        if (names.empty()) return leftBehind ? 1 : 0;
        bool handled = false;
        for (const std::string& name : names) {
            std::string path = FileSystemUtils::AppendPath(folder, name);
            if (isDirectory(path) || path.find(".tmp") != std::string::npos || handledBefore.count(path)) continue;
            handled = true;
            StopFlag stop{0};
            gCurrentStop.store(&stop);
            int result = UploadFileWithRetry(stop, endpoint, path, kAttemptCount, kFirstPauseMs);
            gCurrentStop.store(nullptr);
            if (FileSystemUtils::Exists(path)) {
                handledBefore.insert(path);
                if (result == kUnreadable) leftBehind = true;
            }
            if (result == kUnreadable) continue;
            if (!finishedResult(result)) return 1;
        }
        if (!handled) return leftBehind ? 1 : 0;
    }
}

namespace {

int runLocked(const Dlv::AgentCommandLine& args) {
    Settings::PruneLogFolder();
    std::string folder;
    bool haveFolder = false;
    if (args.HasArgument("logDir")) {
        haveFolder = args.GetArgument("logDir", folder);
    } else {
        haveFolder = Settings::GetDefaultLogFolder(folder) == 0;
    }
    std::string endpoint;
    if (haveFolder && args.HasArgument("receiverURL")) {
        args.GetArgument("receiverURL", endpoint);
    } else {
        std::string executable, configuration, application;
        Settings::GetAgentPaths(executable, configuration, application);
        IniFile ini;
        ini.ReadIniFile(configuration);
        endpoint = ini.GetIniValue("System", "UploadURL");
        if (endpoint.empty()) endpoint = kBuiltInEndpoint;
    }
    if (haveFolder && !folder.empty() && !endpoint.empty()) return UploadLogFolder(endpoint, folder) != 0 ? 1 : 0;
    return 1;
}

}  // namespace

int RunAgent(int argc, const char* const* argv) {
    InstallTerminateHandler();
    std::unique_ptr<Dlv::AgentCommandLine> args;
    try {
        args = std::make_unique<Dlv::AgentCommandLine>(argc, argv);
    } catch (const std::invalid_argument& e) {
        std::cerr << "Logferry: invalid argument: " << e.what() << "\n";
        return 1;
    }
    bool noLock = args->HasArgument("noLock");
    std::unique_ptr<Dlv::ResourceLocker> locker;
    try {
        locker = std::make_unique<Dlv::ResourceLocker>(kLockName, kLockTimeoutMs);
        if (!noLock && !locker->Lock()) return 1;
    } catch (const std::exception& e) {
        std::cerr << "Logferry: cannot use the lock: " << e.what() << "\n";
        return 1;
    }
    int status = 1;
    try {
        status = runLocked(*args);
    } catch (const std::exception& e) {
        std::cerr << "Logferry: " << e.what() << "\n";
        status = 1;
    }
    if (!noLock) {
        try {
            locker->Unlock(false);
        } catch (const std::exception&) {
        }
    }
    return status;
}
