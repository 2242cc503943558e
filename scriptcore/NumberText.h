#pragma once
// Numbers as text and text as numbers, in the C locale, for every script library.
#include "scriptcore/String.h"

namespace QzCore {

class NumberText {
public:
    enum FormatMode { kFormatGeneral = 0, kFormatFixed = 1, kFormatExponential = 2 };
    // Low 8 bits: the mode (any other value reads a prefix); the two bits switch off the
    // octal and hexadecimal prefixes.
    enum ScanFlags {
        kScanWhole = 0,
        kScanTrailingSpace = 1,
        kScanPrefix = 2,
        kScanNoOctal = 0x100,
        kScanNoHex = 0x200,
    };

    // The number at the front of text; rest, when given, receives the text after it.
    static double scanDouble(const String& text, int flags, String* rest);
    // An integer in radix 2 to 36 (0: detected from the prefix).
    static double scanInteger(const String& text, int radix, int flags, String* rest);
};

// Replaces out by the text of value in radix 2 to 36 (0 or 10: decimal in the given mode).
void printDouble(String& out, double value, int radix, int precision, int mode);
// Reads integer digits from zero-terminated text; radix in: 0 to detect, out: the radix used.
// Returns the position after the digits; value is NaN when there were none.
const char16_t* scanInt(const char16_t* text, double& value, int& radix, int flags);

}  // namespace QzCore
