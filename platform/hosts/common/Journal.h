#pragma once
// The host's record of calls: one numbered event per line, no addresses or times.
#include <string>
#include <vector>

namespace hostkit {

class Journal {
public:
    void add(std::string line);  // at the current nesting level, ". " per level
    // The lines added between enter and leave nest one level under the line enter adds.
    void enter(std::string line);
    void leave();
    const std::vector<std::string>& lines() const { return mLines; }
    void clear() { mLines.clear(); }
    std::string text() const;  // "1 line\n2 line\n..."
    bool contains(const std::string& line) const;

private:
    std::vector<std::string> mLines;
    int mDepth = 0;
};

// Shortest text that reads back as the same float.
std::string number(double v);
std::string number(float v);

}  // namespace hostkit
