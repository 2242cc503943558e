#include "installer/foundation/Logger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "installer/foundation/FileSystemPath.h"
#include "installer/foundation/FileSystemUtils.h"
#include "platform/fs/fs.h"

namespace {

std::string localTimeText() {
    const time_t now = ::time(nullptr);
    std::tm tm{};
    char buffer[64];
    if (::localtime_r(&now, &tm) == nullptr || ::asctime_r(&tm, buffer) == nullptr) return std::string();
    std::string text(buffer);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

void reportOnce(bool& reported, const std::string& what, const std::string& path, int error) {
    if (reported) return;
    reported = true;
    std::fprintf(stderr, "Logger: %s \"%s\": %s; its messages are dropped\n", what.c_str(), path.c_str(),
                 std::strerror(error));
}

}  // namespace

Logger::LoggerImpl::~LoggerImpl() { Close(); }

void Logger::LoggerImpl::Close() {
    if (mFile >= 0) ::close(mFile);
    mFile = -1;
}

bool Logger::LoggerImpl::SetLogfilePath(const std::string& path) {
    if (path == mPath) return false;
    mPath = path;
    mOpenTried = false;
    mFailureReported = false;
    Close();
    return true;
}

bool Logger::LoggerImpl::IsLogOpen() {
    if (!mOpenTried) {
        mOpenTried = true;
        if (!mPath.empty()) {
            int error = ENOENT;
            try {
                const FileSystemPath folder = FileSystemPath::PathFromUTF8(mPath).Parent();
                if (FileSystemUtils::Exists(folder) || FileSystemUtilsMac::CreateDirectory(folder, 0755, true)) {
                    // As root, a link planted at the log's name is not followed.
                    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC |
                                      (platform::fs::runningAsRoot() ? O_NOFOLLOW : 0);
                    mFile = ::open(mPath.c_str(), flags, 0644);
                }
                error = errno;
            } catch (const std::exception&) {
                error = EINVAL;
            }
            if (mFile < 0) reportOnce(mFailureReported, "unable to open log file", mPath, error);
        }
    }
    return mFile >= 0;
}

bool Logger::LoggerImpl::AppendToLog(const std::string& line) {
    if (!IsLogOpen()) return false;
    // One write per line keeps lines whole even when other processes append to the file.
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(mFile, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reportOnce(mFailureReported, "unable to write log file", mPath, n < 0 ? errno : ENOSPC);
            return false;
        }
        done += size_t(n);
    }
    return true;
}

unsigned long Logger::LoggerImpl::GetThreadID() const {
    const pthread_t self = ::pthread_self();
    if (mThreads.empty()) {
        mThreads.push_back(self);
        mPosition = 0;
        return 0;
    }
    if (::pthread_equal(mThreads[mPosition], self)) return mPosition;
    // Every other thread keeps the number it got when it first wrote.
    for (size_t i = 0; i < mThreads.size(); ++i) {
        if (::pthread_equal(mThreads[i], self)) {
            mPosition = unsigned(i);
            return i;
        }
    }
    mThreads.push_back(self);
    mPosition = unsigned(mThreads.size() - 1);
    return mPosition;
}

Logger::Logger(std::mutex& mutex, const std::string& path)
    : mImpl(std::make_shared<LoggerImpl>()), mLevel(INFO), mMutex(&mutex) {
    mImpl->SetLogfilePath(path);
}

Logger::Logger(const Logger& other) : LogAppender(), mImpl(other.mImpl), mLevel(other.mLevel), mMutex(other.mMutex) {}

Logger& Logger::operator=(const Logger& other) {
    if (this != &other) {
        mImpl = other.mImpl;
        mLevel = other.mLevel;
        mMutex = other.mMutex;
    }
    return *this;
}

Logger::LogLevel Logger::SetLevel(LogLevel level) {
    const LogLevel previous = mLevel;
    mLevel = level;
    return previous;
}

bool Logger::SetLogfilePath(const std::string& path) { return mImpl->SetLogfilePath(path); }

const char* Logger::LevelName(LogLevel level) {
    switch (level) {
        case FATAL: return "FATAL";
        case ERROR: return "ERROR";
        case WARN: return " WARN";
        case INFO: return " INFO";
        case DEBUG: return "DEBUG";
    }
    return "*** ERROR in Logger logic *** : ";
}

void Logger::AppendToLog(LogLevel level, const std::string& text) {
    if (mLevel == 0 || level > mLevel) return;
    std::lock_guard<std::mutex> hold(*mMutex);
    std::ostringstream line;
    line << '[' << std::setw(8) << mImpl->GetThreadID() << "] " << localTimeText() << ' ' << LevelName(level) << ' '
         << text << '\n';
    mImpl->AppendToLog(line.str());
}

LogFactory::LoggerInstance::LoggerInstance(const std::string& name)
    : mName(name), mLogger(std::make_shared<Logger>(mMutex, name + ".log")) {}

LogFactory& LogFactory::Instance() {
    static LogFactory factory;
    return factory;
}

Logger* LogFactory::GetLogger(const std::string& name) {
    if (name.empty()) return nullptr;
    std::lock_guard<std::mutex> hold(mListMutex);
    for (const auto& entry : mLoggers)
        if (entry->mName == name) return entry->mLogger.get();
    try {
        mLoggers.push_back(std::make_shared<LoggerInstance>(name));
        return mLoggers.back()->mLogger.get();
    } catch (const std::exception&) {
        return nullptr;
    }
}

const char* const BaseLogHeader::kSectionMarker =
    "*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*=*";

BaseLogHeader::BaseLogHeader(LogAppender::LogLevel level, Logger* logger, const std::string& title) {
    if (logger == nullptr || title.empty()) return;
    logger->AppendToLog(level, std::string(kSectionMarker));
    logger->AppendToLog(level, title);
    logger->AppendToLog(level, std::string(kSectionMarker));
}

InfoLogHeader::InfoLogHeader(Logger* logger, const std::string& title) : BaseLogHeader(LogAppender::INFO, logger, title) {}
