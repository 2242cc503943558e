#pragma once
// One upload attempt for one log file and the server's one-word answer.
#include <atomic>
#include <string>

using StopFlag = std::atomic<unsigned char>;

enum UploadResult {
    kUploaded = 0,     // reply "Active" or "Delete"; file deleted
    kUploadFailed = 1, // no usable reply; file kept
    kHibernating = 2,  // product hibernating; file deleted
    kDisabled = 3,     // product disabled; file deleted
    kUnreadable = 4,   // the file cannot be read; file kept, not retried in this run
};

// The file name up to its first "_"; empty without "/" or "_".
std::string ProductKey(const std::string& path);
// The reply up to its first space, tab, line feed or carriage return.
std::string ReplyWord(const std::string& reply);
// The day count of a "Hibernate" reply; false when it is not a usable count (out of the
// range of days the state file can store).
bool HibernateDays(const std::string& reply, int& days);

int UploadLogFile(StopFlag& stop, const std::string& endpoint, const std::string& path);
void DeleteLogFile(const std::string& path);
