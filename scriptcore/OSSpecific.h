#pragma once
// Questions about the platform that the rest of the core asks.
#include "scriptcore/String.h"

namespace QzCore {

class OSSpecific {
public:
    // The system character-set name, upper-case: the codeset the user's locale names, UTF-8
    // when the environment names none (file names and terminals are UTF-8 on Linux).
    static String getSystemEncoding();
    // The platform's line-end convention in String::CRLFEncoding terms: 3, line feed.
    static int getSystemLF();
    // 1 finite (positive zero included), 8 NaN, 16 +Infinity, 32 -Infinity, 64 negative zero.
    static int getNumClass(const double& value);
    // The user's locale as "ll" or "ll_RR", "en_US" when the environment gives none.
    static String getLocale();
    static void appToFront();
};

}  // namespace QzCore
