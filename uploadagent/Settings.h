#pragma once
// Where the agent's files are, the per-product state and the default log folder's quota.
#include <string>

namespace Settings {

// Product status as the upload step sees it.
enum ProductStatus { kActive = 0, kDisabled = 1, kHibernating = 2 };
// Modes of SetProductStatus.
enum StatusMode { kModeActive = 0, kModeDisabled = 1, kModeHibernate = 2 };

int GetAgentPaths(std::string& executable, std::string& configuration, std::string& application);
int GetMaxTotalDirSize(std::string& size);
int GetUserPaths(std::string& stateFile, std::string& logFolder);
int GetDefaultLogFolder(std::string& folder);
double GetLogFolderSize();
bool DeleteOldestLogFile();
bool PruneLogFolder();
int GetProductStatus(const std::string& product, int& status);
int SetProductStatus(const std::string& product, int mode, int days);

bool GetMainBundlePath(std::string& path);
bool GetMainBundleName(std::string& name);
bool GetMainBundleParent(std::string& parent);
bool BringSelfToFront();

// Calendar days in the form "2008-Jan-05" (and back; also "2008-01-05" and "2008/1/5").
struct Day {
    int year;
    int month;
    int day;
};
std::string DayToSimpleString(const Day& d);
bool DayFromSimpleString(const std::string& text, Day& d);
Day Today();
// Days since 1970-01-01.
long DayNumber(const Day& d);
Day DayFromNumber(long n);
// The first and last years a stored wake day may fall in.
constexpr int kFirstYear = 1400;
constexpr int kLastYear = 9999;

}  // namespace Settings
