#pragma once
// The agent's arguments: "-name", "--name", "/name" or "\name", optionally followed by "=" or
// ":" and a value. Lookups fall back to the process environment.
#include <map>
#include <string>

namespace Dlv {

class CommandLineEventHandler {
public:
    CommandLineEventHandler(std::string& name, std::string& value) : mName(name), mValue(value) {}
    void OnName(const char* first, const char* last) {
        mName.assign(first, last);
        mValue = "1";
    }
    void OnValue(const char* first, const char* last) { mValue.assign(first, last); }

private:
    std::string& mName;
    std::string& mValue;
};

// Binds an object and one of its member functions that take the matched range.
template <class T>
class SemanticHandler {
public:
    using Member = void (T::*)(const char*, const char*);
    SemanticHandler(T& object, Member member) : mObject(object), mMember(member) {}
    void operator()(const char* first, const char* last) const { (mObject.*mMember)(first, last); }

private:
    T& mObject;
    Member mMember;
};

// The grammar of one argument; Parse reports whether the whole text matched.
class CommandLineTokenParser {
public:
    CommandLineTokenParser();
    bool Parse(const std::string& argument);
    const std::string& Name() const { return mName; }
    const std::string& Value() const { return mValue; }

private:
    std::string mName;
    std::string mValue;
    CommandLineEventHandler mHandler;
    SemanticHandler<CommandLineEventHandler> mNameAction;
    SemanticHandler<CommandLineEventHandler> mValueAction;
};

class AgentCommandLine {
public:
    // Throws std::invalid_argument carrying the first argument that does not fit the syntax.
    AgentCommandLine(int argc, const char* const* argv);
    bool HasArgument(const std::string& name) const;
    bool GetArgument(const std::string& name, std::string& value) const;

private:
    std::map<std::string, std::string> mArguments;
};

}  // namespace Dlv
