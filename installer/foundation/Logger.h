#pragma once
// The installer's log files: Logger appends one formatted line per message; LogFactory hands out
// named loggers; InfoLogHeader frames a section title.
#include <pthread.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "installer/foundation/LogAppender.h"

class Logger : public LogAppender {
public:
    class LoggerImpl {
    public:
        LoggerImpl() = default;
        ~LoggerImpl();
        LoggerImpl(const LoggerImpl&) = delete;
        LoggerImpl& operator=(const LoggerImpl&) = delete;

        // False when the path is the current one.
        bool SetLogfilePath(const std::string& path);
        // Opens the file once per path; whether it is open.
        bool IsLogOpen();
        // Writes the line when the file is open.
        bool AppendToLog(const std::string& line);
        unsigned long GetThreadID() const;

    private:
        void Close();

        std::string mPath;
        int mFile = -1;
        bool mOpenTried = false;
        bool mFailureReported = false;
        // Only the thread numbering changes them, under the logger's mutex.
        mutable std::vector<pthread_t> mThreads;
        mutable unsigned mPosition = 0;
    };

    Logger(std::mutex& mutex, const std::string& path);
    Logger(const Logger& other);
    Logger& operator=(const Logger& other);

    LogLevel SetLevel(LogLevel level);
    LogLevel GetLevel() const { return mLevel; }
    bool SetLogfilePath(const std::string& path);
    using LogAppender::AppendToLog;
    void AppendToLog(LogLevel level, const std::string& text) override;

    // The name written for a level (five characters for the defined ones).
    static const char* LevelName(LogLevel level);

private:
    std::shared_ptr<LoggerImpl> mImpl;
    LogLevel mLevel;
    std::mutex* mMutex;
};

class LogFactory {
public:
    static LogFactory& Instance();
    // The named logger, made on first request with the file "<name>.log"; null for an empty name.
    Logger* GetLogger(const std::string& name);

    struct LoggerInstance {
        explicit LoggerInstance(const std::string& name);
        std::string mName;
        std::mutex mMutex;
        std::shared_ptr<Logger> mLogger;
    };

private:
    LogFactory() = default;
    std::mutex mListMutex;  // lookups may come from any thread
    std::vector<std::shared_ptr<LoggerInstance>> mLoggers;
};

class BaseLogHeader {
public:
    static const char* const kSectionMarker;
    BaseLogHeader(LogAppender::LogLevel level, Logger* logger, const std::string& title);
};

class InfoLogHeader : public BaseLogHeader {
public:
    InfoLogHeader(Logger* logger, const std::string& title);
};
