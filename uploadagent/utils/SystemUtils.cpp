#include "uploadagent/utils/SystemUtils.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>

#include "uploadagent/MD5Hash.h"
#include "uploadagent/Settings.h"
#include "uploadagent/utils/FileSystemUtils.h"
#include "uploadagent/utils/FolderFinder.h"
#include "uploadagent/utils/LoginWindowPList.h"

extern char** environ;

namespace SystemUtils {
namespace {

bool spawn(const std::string& program, const std::vector<std::string>& arguments, bool searchPath, pid_t* launched) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = searchPath ? ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                        : ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return false;
    if (launched) *launched = pid;
    return true;
}

}  // namespace

bool GetEnvironmentVariable(const std::string& name, std::string& value) {
    const char* v = std::getenv(name.c_str());
    if (v == nullptr) return false;
    value = v;
    return true;
}

bool SetEnvironmentVariable(const std::string& name, const std::string& value) {
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool OpenURL(const std::string& url) {
    if (url.empty()) return false;
    // The desktop's opener, given the URL as its only argument.
    return spawn("xdg-open", {url}, true, nullptr);
}

bool LaunchApplication(const std::string& path, const std::vector<std::pair<std::string, std::string>>& environment,
                       pid_t* launched) {
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    // Only an existing program is started, by its path and an argument vector: a text that
    // names no file is never handed to a shell.
    struct stat st{};
    if (path.empty() || path[0] != '/' || ::stat(path.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode) || ::access(path.c_str(), X_OK) != 0) return false;
    return spawn(path, {}, false, launched);
}

bool RestartComputer() { return false; }

bool AddLoginItem(const std::string& path, const std::string& parameters, bool allUsers) {
    if (!parameters.empty() || allUsers)
        throw std::invalid_argument("AddLoginItem: parameters and all-users items are not offered");
    return AddLoginWindowItem(path);
}

bool RemoveLoginItem(const std::string& path, bool allUsers) {
    if (allUsers) return false;
    if (!RemoveLoginWindowItem(path)) return false;
    std::string marker;
    if (!RebootMarkerPath(path, marker)) return false;
    if (FileSystemUtils::Exists(marker)) return FileSystemUtils::DeleteFile(marker);
    return true;
}

bool RebootMarkerPath(const std::string& name, std::string& path) {
    std::string folder;
    if (!FolderFinder::GetFolderPath(kTemporaryItemsFolder, folder, true)) return false;
    for (const char* component : {"Velmor", "Updater", "RebootCheck"})
        folder = FileSystemUtils::AppendPath(folder, component);
    if (!FileSystemUtils::Exists(folder) && !FileSystemUtils::CreateDirectoryPath(folder)) return false;
    std::string digest = MD5Hash::GetMD5Base64(name);
    std::string file;
    for (char c : digest)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'z')) file += c;
    path = FileSystemUtils::AppendPath(folder, file);
    return true;
}

bool CreateRebootMarker(const std::string& name) {
    std::string marker;
    if (!RebootMarkerPath(name, marker)) return false;
    if (FileSystemUtils::Exists(marker)) return true;
    FILE* f = std::fopen(marker.c_str(), "w");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

bool IsRestartDone(const std::string& name) {
    std::string marker;
    if (!RebootMarkerPath(name, marker)) return true;
    return !FileSystemUtils::Exists(marker);
}

bool CreateRebootMarkerForApplication() {
    std::string path;
    return Settings::GetMainBundlePath(path) && CreateRebootMarker(path);
}

bool IsRestartDoneForApplication() {
    std::string path;
    return Settings::GetMainBundlePath(path) && IsRestartDone(path);
}

bool OSVersionFromRelease(const std::string& release, std::string& version) {
    unsigned parts[3] = {0, 0, 0};
    size_t i = 0;
    int n = 0;
    while (n < 3 && i < release.size() && release[i] >= '0' && release[i] <= '9') {
        unsigned v = 0;
        while (i < release.size() && release[i] >= '0' && release[i] <= '9') v = v * 10 + unsigned(release[i++] - '0');
        parts[n++] = v;
        if (i < release.size() && release[i] == '.') ++i;
        else break;
    }
    if (n == 0) return false;
    return FormatString(version, "%0.%1.%2", parts[0], parts[1], parts[2]);
}

std::string GetOSVersionString() {
    utsname name{};
    std::string version;
    if (::uname(&name) != 0 || !OSVersionFromRelease(name.release, version)) return std::string();
    return version;
}

uint32_t DecimalFromCoded(uint32_t value, uint32_t base) {
    if (value < base) return value;
    return value % base + 10 * DecimalFromCoded(value / base, base);
}

std::string GetPlatformString() { return "Linux"; }

bool GetPlatformName(std::string& name) {
    name = "linux";
    return true;
}

bool FindProcessBySignature(uint32_t, uint32_t, pid_t*) { return false; }

bool FindProcessByBundleLocation(const std::string& executable, pid_t& process) {
    // The first process whose program is the given file, found through /proc.
    struct stat wanted{};
    if (::stat(executable.c_str(), &wanted) != 0) return false;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return false;
    bool found = false;
    while (dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (*end != '\0' || pid <= 0) continue;
        struct stat st{};
        std::string exe = std::string("/proc/") + e->d_name + "/exe";
        if (::stat(exe.c_str(), &st) == 0 && st.st_dev == wanted.st_dev && st.st_ino == wanted.st_ino) {
            process = pid_t(pid);
            found = true;
            break;
        }
    }
    ::closedir(proc);
    return found;
}

bool IsCurrentProcessHidden() { return false; }

bool IsFrontProcess(pid_t*) { return false; }

int32_t HideCurrentProcess() { return FileSystemUtils::kUnimplemented; }

int32_t ShowCurrentProcess(bool) { return FileSystemUtils::kUnimplemented; }

void RunEventLoopFor(unsigned seconds) { ::sleep(seconds); }

}  // namespace SystemUtils
