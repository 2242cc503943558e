#pragma once
// UTF-16 text functions and the Unicode 4.0 character classes of the script core. Classification
// never depends on the process locale.

#include <cstdint>

// C-style functions over zero-terminated UTF-16 text.
int strlen16(const char16_t* s);
char16_t* strcpy16(char16_t* dst, const char16_t* src);
int strcmp16(const char16_t* a, const char16_t* b);
int strncmp16(const char16_t* a, const char16_t* b, int n);
int stricmp16(const char16_t* a, const char16_t* b);
int strnicmp16(const char16_t* a, const char16_t* b, int n);
const char16_t* strchr16(const char16_t* s, char16_t c);
const char16_t* memchr16(const char16_t* s, char16_t c, int n);
const char16_t* strstr16(const char16_t* s, const char16_t* t);

namespace QzCore {

class UnicodeUtils {
public:
    // Attribute byte: bits 0-3 case class, 4 white space, 5 format, 6 symbol start, 7 symbol char.
    static unsigned char attributes(char16_t c);

    static bool isWS(char16_t c) { return attributes(c) & 0x10; }
    static bool isCf(char16_t c) { return attributes(c) & 0x20; }
    static bool isSymbolStart(char16_t c) { return attributes(c) & 0x40; }
    static bool isSymbolChar(char16_t c) { return attributes(c) & 0x80; }
    static bool isPd(char16_t c);

    static char16_t towupper(char16_t c);
    static char16_t towlower(char16_t c);
    static bool iswupper(char16_t c);
    static bool iswlower(char16_t c);
    static bool iswalpha(char16_t c) { return (attributes(c) & 0x0F) != 0; }
    static bool iswalnum(char16_t c) { return (c >= u'0' && c <= u'9') || iswalpha(c); }

    // UTF-16 text against 8-bit text whose bytes are taken unsigned.
    static int wcscmpmb(const char16_t* u, const char* s);
    static int wcsncmpmb(const char16_t* u, const char* s, int n);
    static int wcsicmpmb(const char16_t* u, const char* s);
    static int wcsnicmpmb(const char16_t* u, const char* s, int n);

    static int32_t watol(const char16_t* u);

    // Upper case of an 8-bit byte: ASCII letters only.
    static unsigned char asciiUpper(unsigned char b) { return (b >= 'a' && b <= 'z') ? b - 32 : b; }
};

} // namespace QzCore
