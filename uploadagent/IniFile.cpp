#include "uploadagent/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

const char* const kTrimSet = " \t\r\n";
const std::string kEmpty;

std::string normalised(const std::string& text) {
    std::string t = TrimText(text, kTrimSet);
    LowerText(t);
    return t;
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

std::string TrimText(const std::string& text, const std::string& set) {
    size_t first = text.find_first_not_of(set);
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(set);
    return text.substr(first, last - first + 1);
}

std::string LowerText(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

void IniFile::ParseText(const std::string& text) {
    mValues.clear();
    std::string section;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t close = line.find(']', 1);
            section = normalised(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            continue;
        }
        size_t eq = line.find('=');
        std::string key = normalised(eq == std::string::npos ? line : line.substr(0, eq));
        std::string value = TrimText(eq == std::string::npos ? line : line.substr(eq + 1), kTrimSet);
        mValues[section + "/" + key] = value;
    }
}

int IniFile::ReadIniFile(const std::string& path) {
    mValues.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    std::ostringstream text;
    text << in.rdbuf();
    ParseText(text.str());
    return 0;
}

std::string IniFile::FormatText() const {
    std::string out;
    std::string current;
    bool first = true;
    for (const auto& [composite, value] : mValues) {
        size_t slash = composite.find('/');
        std::string section = composite.substr(0, slash);
        if (first || section != current) {
            out += "[" + section + "]\n";
            current = section;
            first = false;
        }
        out += composite.substr(slash + 1) + "=" + value + "\n";
    }
    return out;
}

int IniFile::WriteIniFile(const std::string& path) const {
    // Written beside the file and renamed over it, so a failed write never leaves half a file.
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return 0;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
    else ::fchmod(fd, 0644);
    bool ok = writeAll(fd, FormatText());
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) ::unlink(temp.c_str());
    return 0;
}

const std::string& IniFile::GetIniValue(const std::string& section, const std::string& key) const {
    auto it = mValues.find(normalised(section) + "/" + normalised(key));
    return it == mValues.end() ? kEmpty : it->second;
}

const std::string& IniFile::SetIniValue(const std::string& section, const std::string& key,
                                        const std::string& value) {
    std::string s = normalised(section);
    std::string k = normalised(key);
    if (s.empty() || k.empty() || s.find('/') != std::string::npos || k.find('/') != std::string::npos)
        return kEmpty;
    std::string composite = s + "/" + k;
    if (!TrimText(value, kTrimSet).empty()) {
        std::string& stored = mValues[composite];
        stored = value;
        return stored;
    }
    mValues.erase(composite);
    return kEmpty;
}
