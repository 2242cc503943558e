#pragma once
// A status message: a code and named text arguments expanded through "[name]" tokens.
#include <map>
#include <string>

class ContainerMessage {
public:
    ContainerMessage(int code, const std::map<std::string, std::string>& arguments)
        : mCode(code), mArguments(arguments) {}
    ContainerMessage(const ContainerMessage&) = default;
    ContainerMessage& operator=(const ContainerMessage&) = default;

    int Code() const { return mCode; }
    const std::map<std::string, std::string>& Arguments() const { return mArguments; }
    void SetNamedArguments(const std::map<std::string, std::string>& arguments) { mArguments = arguments; }
    bool AddNamedArgument(const std::string& name, const std::string& value, bool replace);
    bool ExpandTokens(const std::string& text, std::string& result) const;

private:
    int mCode;
    std::map<std::string, std::string> mArguments;
};
