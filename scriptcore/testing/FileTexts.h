#pragma once
// Small helpers of the file tests: texts between the core's strings and platform paths, and
// files made and looked at with plain POSIX calls.
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "scriptcore/FileSpec.h"

namespace QzCore::testing {

inline String S(const std::string& s)
{
    return fromPlatform(s.c_str(), int(s.size()));
}
inline std::string u8(const String& s)
{
    return toPlatform(s);
}
inline void touch(const std::string& path, const std::string& bytes = "x")
{
    std::ofstream(path, std::ios::binary) << bytes;
}
inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}
inline bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace QzCore::testing
