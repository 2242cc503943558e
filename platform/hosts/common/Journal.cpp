#include "platform/hosts/common/Journal.h"

#include <algorithm>
#include <charconv>

namespace hostkit {

void Journal::add(std::string line) {
    std::string prefix;
    for (int i = 0; i < mDepth; ++i) prefix += ". ";
    mLines.push_back(prefix + line);
}

void Journal::enter(std::string line) {
    add(std::move(line));
    ++mDepth;
}

void Journal::leave() {
    if (mDepth > 0) --mDepth;
}

std::string Journal::text() const {
    std::string out;
    for (size_t i = 0; i < mLines.size(); ++i) out += std::to_string(i + 1) + " " + mLines[i] + "\n";
    return out;
}

bool Journal::contains(const std::string& line) const {
    return std::find(mLines.begin(), mLines.end(), line) != mLines.end();
}

std::string number(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string number(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace hostkit
