#pragma once
// Test helper: a library string as std::string, for readable expectations (units below 128).
#include <string>

#include "scriptcore/String.h"

namespace QzCore::testing {

inline std::string textOf(const String& s)
{
    std::string out;
    for (int i = 0; i < s.length(); ++i)
        out += char(s[i]);
    return out;
}

}  // namespace QzCore::testing
