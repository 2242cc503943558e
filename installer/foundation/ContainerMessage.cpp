#include "installer/foundation/ContainerMessage.h"

bool ContainerMessage::AddNamedArgument(const std::string& name, const std::string& value, bool replace) {
    if (name.empty()) return false;
    auto [it, added] = mArguments.emplace(name, value);
    if (!added && replace) it->second = value;
    return true;
}

bool ContainerMessage::ExpandTokens(const std::string& text, std::string& result) const {
    if (text.empty()) return false;
    std::string out = text;
    for (const auto& [name, value] : mArguments) {
        const std::string token = "[" + name + "]";
        // Continue behind each inserted value, so a value holding its own token is not expanded again.
        for (size_t pos = out.find(token); pos != std::string::npos; pos = out.find(token, pos + value.size()))
            out.replace(pos, token.size(), value);
    }
    result = out;
    return true;
}
