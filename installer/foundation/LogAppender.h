#pragma once
// The sink every installer component logs through.
#include <string>

class LogAppender {
public:
    enum LogLevel { FATAL = 1, ERROR = 2, WARN = 3, INFO = 4, DEBUG = 5 };

    virtual ~LogAppender() = default;
    virtual void AppendToLog(LogLevel level, const std::string& text) = 0;
    // Ignores a null text.
    void AppendToLog(LogLevel level, const char* text) {
        if (text != nullptr) AppendToLog(level, std::string(text));
    }
};
