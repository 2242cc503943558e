#include "uploadagent/FileUpload.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "uploadagent/Settings.h"
#include "uploadagent/Uploader.h"
#include "uploadagent/utils/FileSystemUtils.h"

std::string ProductKey(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    std::string name = path.substr(slash + 1);
    size_t underscore = name.find('_');
    if (underscore == std::string::npos) return std::string();
    return name.substr(0, underscore);
}

std::string ReplyWord(const std::string& reply) {
    size_t end = reply.find_first_of(" \t\n\r");
    return end == std::string::npos ? reply : reply.substr(0, end);
}

bool HibernateDays(const std::string& reply, int& days) {
    size_t space = reply.find(' ');
    const char* start = reply.c_str() + (space == std::string::npos ? 0 : space + 1);
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(start, &end, 10);
    if (end == start) value = 0;  // no digits: today
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
    long wake = Settings::DayNumber(Settings::Today()) + long(value);
    Settings::Day day = Settings::DayFromNumber(wake);
    if (day.year < Settings::kFirstYear || day.year > Settings::kLastYear) return false;
    days = int(value);
    return true;
}

void DeleteLogFile(const std::string& path) {
    if (FileSystemUtils::Exists(path)) FileSystemUtils::DeleteFile(path);
}

int UploadLogFile(StopFlag&, const std::string& endpoint, const std::string& path) {
    std::string key = ProductKey(path);
    int status = Settings::kActive;
    Settings::GetProductStatus(key, status);
    if (status == Settings::kHibernating) {
        DeleteLogFile(path);
        return kHibernating;
    }
    if (status == Settings::kDisabled) {
        DeleteLogFile(path);
        return kDisabled;
    }
    std::unique_ptr<Uploader> uploader(CreateUploader());
    if (!uploader->Send(path, endpoint)) {
        std::cerr << "Logferry: " << uploader->LastError() << "\n";
        // A file that cannot be read will not become readable by retrying in a minute.
        return uploader->LastFailure() == Uploader::Failure::File ? kUnreadable : kUploadFailed;
    }
    const char* response = uploader->GetResponse();
    std::string reply = response ? std::string(response) : std::string();
    if (reply.empty() && !uploader->LastError().empty())
        std::cerr << "Logferry: upload of " << path << " failed: " << uploader->LastError() << "\n";
    std::string word = ReplyWord(reply);
    if (word == "Disabled") {
        Settings::SetProductStatus(key, Settings::kModeDisabled, 0);
        DeleteLogFile(path);
        return kDisabled;
    }
    if (word == "Hibernate") {
        int days = 0;
        if (HibernateDays(reply, days)) {
            Settings::SetProductStatus(key, Settings::kModeHibernate, days);
            DeleteLogFile(path);
            return kHibernating;
        }
        std::cerr << "Logferry: unusable reply to " << path << "\n";
        return kUploadFailed;
    }
    if (word == "Active" || word == "Delete") {
        DeleteLogFile(path);
        return kUploaded;
    }
    if (!word.empty()) std::cerr << "Logferry: unknown reply to " << path << "\n";
    return kUploadFailed;
}
