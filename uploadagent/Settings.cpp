#include "uploadagent/Settings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <vector>

#include "platform/folders.h"
#include "uploadagent/IniFile.h"
#include "uploadagent/utils/FileSystemUtils.h"

namespace Settings {
namespace {

using namespace FileSystemUtils;

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// A folder from the shared folder table, joined with a relative path and created when asked.
bool userFolder(uint32_t type, const std::string& relative, std::string& out, int notFound, int notCreated,
                int& code) {
    auto base = platform::specialFolder(platform::Domain::User, type, true);
    FSRef ref;
    PathBytes bytes;
    if (!base || !PathToFSRef(*base, ref) || FSRefToPathBytes(ref, bytes) != 0) {
        code = notFound;
        return false;
    }
    std::string folder = AppendPath(std::string(bytes.begin(), bytes.end()), relative);
    if (!Exists(folder) && !CreateDirectoryPath(folder)) {
        code = notCreated;
        return false;
    }
    out = folder;
    code = 0;
    return true;
}

// Reads the state file; one that is not a settings file is kept aside, never overwritten.
std::string readStateFile(IniFile& ini) {
    std::string stateFile, logFolder;
    if (GetUserPaths(stateFile, logFolder) != 0) return std::string();
    std::ifstream in(stateFile, std::ios::binary);
    if (in) {
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find('\0') != std::string::npos) {
            // Kept aside under a name nothing else uses: an earlier bad file is not written over.
            std::string aside;
            for (int n = 0; n < 100 && aside.empty(); ++n) {
                std::string candidate = stateFile + ".bad" + (n ? "." + std::to_string(n) : std::string());
                if (::renameat2(AT_FDCWD, stateFile.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
                    aside = candidate;
                } else if (errno == EINVAL || errno == ENOSYS) {  // no such flag here: look first
                    struct stat existing{};
                    if (::lstat(candidate.c_str(), &existing) != 0 && std::rename(stateFile.c_str(), candidate.c_str()) == 0)
                        aside = candidate;
                } else if (errno != EEXIST) {
                    break;
                }
            }
            if (!aside.empty())
                std::cerr << "Logferry: " << stateFile << " is not a settings file; kept as " << aside << "\n";
            else
                return std::string();  // cannot keep it aside: do not write over it either
            ini.ParseText(std::string());
        } else {
            ini.ParseText(text);
        }
    } else {
        ini.ReadIniFile(stateFile);
    }
    return stateFile;
}

void writeStateFile(const IniFile& ini, const std::string& stateFile) {
    if (!stateFile.empty()) ini.WriteIniFile(stateFile);
}

void makeActive(IniFile& ini, const std::string& product) {
    ini.SetIniValue(product, "Status", "Active");
    ini.SetIniValue(product, "HibernateWakeDate", "");
}

// Calls visit for every file of the default log folder that counts toward its size.
// Errors on one entry are reported and skipped; false when the listing itself fails.
bool forEachLogFile(const std::string& folder, const std::function<void(const std::string&, const struct stat&)>& visit) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        std::cout << std::strerror(errno) << "\n";
        return false;
    }
    for (;;) {
        errno = 0;
        dirent* e = ::readdir(dir);
        if (e == nullptr) {
            if (errno != 0) {
                std::cout << std::strerror(errno) << "\n";
                ::closedir(dir);
                return false;
            }
            break;
        }
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        std::string path = AppendPath(folder, e->d_name);
        struct stat st{};
        if (::stat(path.c_str(), &st) != 0) {
            std::cout << e->d_name << " " << std::strerror(errno) << "\n";
            continue;
        }
        if (S_ISDIR(st.st_mode) || path.find(".tmp") != std::string::npos) continue;
        visit(path, st);
    }
    ::closedir(dir);
    return true;
}

bool isDirectory(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string DayToSimpleString(const Day& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%s-%02d", d.year, kMonths[d.month - 1], d.day);
    return buf;
}

bool DayFromSimpleString(const std::string& text, Day& d) {
    // year, separator, month (number or English name), separator, day
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (c == '-' || c == '/' || c == ' ' || c == '.' || c == ',') {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    if (parts.size() != 3) return false;
    auto number = [](const std::string& s, int& out) {
        if (s.empty() || s.size() > 5) return false;
        int v = 0;
        for (char c : s) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        out = v;
        return true;
    };
    int year = 0, month = 0, day = 0;
    if (!number(parts[0], year) || !number(parts[2], day)) return false;
    if (!number(parts[1], month)) {
        month = 0;
        for (int i = 0; i < 12; ++i) {
            std::string name = parts[1];
            if (name.size() < 3) break;
            std::string lowered = name.substr(0, 3);
            if (strncasecmp(lowered.c_str(), kMonths[i], 3) == 0) month = i + 1;
        }
        if (month == 0) return false;
    }
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month))
        return false;
    d = Day{year, month, day};
    return true;
}

long DayNumber(const Day& d) {
    // Days from civil (proleptic Gregorian).
    long y = d.year - (d.month <= 2 ? 1 : 0);
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long mp = (d.month + 9) % 12;
    long doy = (153 * mp + 2) / 5 + d.day - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Day DayFromNumber(long z) {
    z += 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    int day = int(doy - (153 * mp + 2) / 5 + 1);
    int month = int(mp < 10 ? mp + 3 : mp - 9);
    return Day{int(y + (month <= 2 ? 1 : 0)), month, day};
}

Day Today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return Day{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

int GetAgentPaths(std::string& executable, std::string& configuration, std::string& application) {
    std::string bundle;
    if (GetMainBundlePath(bundle)) application = bundle;
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) executable.assign(buf, size_t(n));
    // The configuration belongs to the machine: the local domain's preferences folder.
    auto prefs = platform::specialFolder(platform::Domain::Local, platform::folder::Preferences, false);
    configuration = AppendPath(prefs ? *prefs : platform::underSystemRoot("etc"), "Velmor/Logferry/Logferry.cfg");
    return 0;
}

int GetMaxTotalDirSize(std::string& size) {
    std::string executable, configuration, application;
    if (GetAgentPaths(executable, configuration, application) != 0) return 4;
    IniFile ini;
    ini.ReadIniFile(configuration);
    size = ini.GetIniValue("System", "MaxTotalDirSize");
    if (size.empty()) size = "500000";
    return 0;
}

int GetUserPaths(std::string& stateFile, std::string& logFolder) {
    int code = 4;
    std::string folder;
    // The Library folder's "Logs" is the user domain's log folder here.
    if (userFolder(platform::folder::Logs, "Velmor/Logferry", folder, 4, 8, code)) logFolder = folder;
    int stateCode = 0;
    if (userFolder(platform::folder::ApplicationSupport, "Velmor/Logferry", folder, -1, 5, stateCode)) {
        stateFile = AppendPath(folder, "UserSettings.cfg");
        code = 0;
    } else if (stateCode == 5) {
        code = 5;
    }
    return code;
}

int GetDefaultLogFolder(std::string& folder) {
    std::string stateFile, logFolder;
    int code = GetUserPaths(stateFile, logFolder);
    if (code != 0) return code;
    folder = logFolder;
    return 0;
}

double GetLogFolderSize() {
    std::string folder;
    if (GetDefaultLogFolder(folder) != 0 || folder.empty() || !isDirectory(folder)) return 0;
    double total = 0;
    bool ok = forEachLogFile(folder, [&](const std::string&, const struct stat& st) { total += double(st.st_size); });
    return ok ? total : -1;
}

bool DeleteOldestLogFile() {
    std::string folder;
    if (GetDefaultLogFolder(folder) != 0 || folder.empty()) return false;
    if (!isDirectory(folder)) return false;
    std::string oldest;
    struct timespec oldestTime{};
    forEachLogFile(folder, [&](const std::string& path, const struct stat& st) {
        if (oldest.empty() || st.st_mtim.tv_sec < oldestTime.tv_sec ||
            (st.st_mtim.tv_sec == oldestTime.tv_sec && st.st_mtim.tv_nsec < oldestTime.tv_nsec)) {
            oldest = path;
            oldestTime = st.st_mtim;
        }
    });
    return !oldest.empty() && std::remove(oldest.c_str()) == 0;
}

bool PruneLogFolder() {
    std::string quota;
    if (GetMaxTotalDirSize(quota) != 0) return false;
    double limit = std::strtod(quota.c_str(), nullptr);  // 0 when the text does not start with a number
    for (;;) {
        double size = GetLogFolderSize();
        if (!(size > limit)) return true;
        if (!DeleteOldestLogFile()) return false;
    }
}

int GetProductStatus(const std::string& product, int& status) {
    IniFile ini;
    std::string stateFile = readStateFile(ini);
    const std::string value = ini.GetIniValue(product, "Status");
    if (value == "Active") {
        status = kActive;
        return 0;
    }
    if (value == "Disabled") {
        status = kDisabled;
        return 0;
    }
    status = kActive;
    if (value == "Hibernate") {
        const std::string wake = ini.GetIniValue(product, "HibernateWakeDate");
        Day day{};
        if (!wake.empty() && DayFromSimpleString(wake, day) && DayNumber(day) - DayNumber(Today()) > 0) {
            status = kHibernating;
            return 0;
        }
        makeActive(ini, product);
    } else {
        ini.SetIniValue(product, "Status", "Active");
    }
    writeStateFile(ini, stateFile);
    return 0;
}

int SetProductStatus(const std::string& product, int mode, int days) {
    IniFile ini;
    std::string stateFile = readStateFile(ini);
    if (mode == kModeHibernate) {
        ini.SetIniValue(product, "Status", "Hibernate");
        ini.SetIniValue(product, "HibernateWakeDate", DayToSimpleString(DayFromNumber(DayNumber(Today()) + days)));
    } else if (mode == kModeDisabled) {
        ini.SetIniValue(product, "Status", "Disabled");
    } else {
        ini.SetIniValue(product, "Status", "Active");
    }
    writeStateFile(ini, stateFile);
    return 0;
}

bool GetMainBundlePath(std::string& path) {
    // A program outside any bundle has the folder that holds it as its main bundle.
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return false;
    std::string exe(buf, size_t(n));
    std::string parent = ParentPath(exe);
    if (parent.empty()) return false;
    path = parent;
    return true;
}

bool GetMainBundleName(std::string& name) {
    std::string path;
    if (!GetMainBundlePath(path)) return false;
    size_t slash = path.rfind(PathSeparator());
    if (slash == std::string::npos || slash + 1 >= path.size()) return false;
    name = path.substr(slash + 1);
    return true;
}

bool GetMainBundleParent(std::string& parent) {
    std::string path;
    if (!GetMainBundlePath(path)) return false;
    parent = ParentPath(path);
    return !parent.empty();
}

bool BringSelfToFront() { return false; }  // a command-line agent has no window to raise

}  // namespace Settings
