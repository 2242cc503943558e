#include "uploadagent/CommandLine.h"

#include <stdexcept>

#include "uploadagent/utils/SystemUtils.h"

namespace Dlv {
namespace {

// Character classes of the POSIX locale, whatever locale the process runs in.
bool isAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isPunct(unsigned char c) { return c > 0x20 && c < 0x7F && !isAlnum(c); }

// One value part at p; returns the position after it, or nullptr when none matches.
const char* valuePart(const char* p, const char* end) {
    if (p == end) return nullptr;
    unsigned char c = static_cast<unsigned char>(*p);
    if (isAlnum(c) || c == ':' || c == '*') return p + 1;
    if (isPunct(c) && p + 1 != end && p[1] != '"') return p + 2;
    return nullptr;
}

}  // namespace

CommandLineTokenParser::CommandLineTokenParser()
    : mHandler(mName, mValue),
      mNameAction(mHandler, &CommandLineEventHandler::OnName),
      mValueAction(mHandler, &CommandLineEventHandler::OnValue) {}

bool CommandLineTokenParser::Parse(const std::string& argument) {
    const char* p = argument.data();
    const char* end = p + argument.size();
    // prefix: as many hyphens as it can take (at most two), never retried with fewer
    if (p != end && *p == '-') {
        ++p;
        if (p != end && *p == '-') ++p;
    } else if (p != end && (*p == '/' || *p == '\\')) {
        ++p;
    } else {
        return false;
    }
    const char* nameStart = p;
    while (p != end && (isAlnum(static_cast<unsigned char>(*p)) || *p == '_')) ++p;
    if (p == nameStart) return false;
    mNameAction(nameStart, p);
    // optional separator and value; when they do not match, the text after the name is left over
    if (p != end && (*p == '=' || *p == ':')) {
        const char* q = p + 1;
        const char* valueStart = q;
        if (q != end && *q == '"') ++q;
        const char* afterPart = valuePart(q, end);
        if (afterPart != nullptr) {
            q = afterPart;
            while ((afterPart = valuePart(q, end)) != nullptr) q = afterPart;
            if (q != end && *q == '"') ++q;
            mValueAction(valueStart, q);
            p = q;
        }
    }
    return p == end;
}

AgentCommandLine::AgentCommandLine(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        CommandLineTokenParser parser;
        std::string argument = argv[i] ? argv[i] : "";
        if (!parser.Parse(argument)) throw std::invalid_argument(argument);
        mArguments[parser.Name()] = parser.Value();
    }
}

bool AgentCommandLine::HasArgument(const std::string& name) const {
    if (mArguments.count(name)) return true;
    std::string ignored;
    return SystemUtils::GetEnvironmentVariable(name, ignored);
}

bool AgentCommandLine::GetArgument(const std::string& name, std::string& value) const {
    auto it = mArguments.find(name);
    if (it != mArguments.end()) {
        value = it->second;
        return true;
    }
    return SystemUtils::GetEnvironmentVariable(name, value);
}

}  // namespace Dlv
