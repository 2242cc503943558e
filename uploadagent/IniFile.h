#pragma once
// The agent's small settings files: "[section]" headers and "key=value" lines, sections and
// keys case-insensitive, comments read over and not kept.
#include <map>
#include <string>

class IniFile {
public:
    IniFile() = default;

    // Replaces the content by the file's; a file that cannot be opened gives an empty content.
    int ReadIniFile(const std::string& path);
    // Replaces the file by the content; a file that cannot be written is left as it was.
    int WriteIniFile(const std::string& path) const;

    const std::string& GetIniValue(const std::string& section, const std::string& key) const;
    const std::string& SetIniValue(const std::string& section, const std::string& key,
                                   const std::string& value);

    // Parses text as the file reader does (used by ReadIniFile; tests call it directly).
    void ParseText(const std::string& text);
    std::string FormatText() const;

private:
    std::map<std::string, std::string> mValues;  // "section/key" -> value
};

std::string TrimText(const std::string& text, const std::string& set);
std::string LowerText(std::string& text);
