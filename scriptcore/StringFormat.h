#pragma once
// Turning data into text and text into other forms: the core's own printf subset, quoted
// literals, conversion to and from other character sets, URI escapes and line ends.
#include <cstdarg>
#include <cstdint>

#include "scriptcore/String.h"

namespace QzCore {

class Encoder;

class StringFormat {
public:
    // Line-end conventions: 0 the platform's own, 1 CR LF, 2 CR, 3 LF.
    using CRLFEncoding = String::CRLFEncoding;
    using enum String::CRLFEncoding;

    // Replace s by the formatted text. Integers ('d', 'u', 'x', 'o', 'b', 'c', and the width
    // and precision '*') are 32-bit int arguments, 'p' a pointer, 'e' 'f' 'g' a double
    // ('L': long double), 's' 8-bit text in the default encoder ('l': UTF-16 text).
    static void print(String& s, const char16_t* format, ...);
    static void print(String& s, const char* format, ...);
    static void vprint(String& s, const char16_t* format, va_list args);
    static void vprint(String& s, const char* format, va_list args);

    // The text as a double-quoted literal; units above 127 as \uXXXX when unicode is set.
    static String escape(const String& s, bool unicode);
    // Reads one quoted literal or word at pos into out and moves pos past it.
    static bool parse(const String& s, String& out, int& pos);
    // Parses from 0 and erases what was read from s.
    static bool parse(String& s, String& out);

    // Replaces s by n bytes (n < 0: up to the first zero byte) in enc (null: the default
    // encoder); returns the encoder status.
    static int decode(String& s, const char* bytes, int n, const Encoder* enc);
    // UTF-32 values in host order, zero-terminated (n < 0) or n of them.
    static int decode(String& s, const uint32_t* values, int n = -1);
    // Converts s into the calling thread's conversion buffer, valid until its next encode.
    static int encode(const String& s, const char*& bytes, int& n, const Encoder* enc);
    static const char* encode(const String& s, const Encoder* enc);
    static const uint32_t* encodeUtf32(const String& s);
    // Byte count of the calling thread's last encode.
    static int getEncodedLength();

    static bool encodeURI(String& s, const char16_t* keep);
    static bool encodeURI(String& s, const char* keep);
    static bool decodeURI(String& s);
    // Makes every line end follow mode; returns the number of line ends.
    static int convertLF(String& s, int mode);
};

}  // namespace QzCore
