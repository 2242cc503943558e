#include "scriptcore/Unicode.h"

#include "scriptcore/UnicodeTables.h"

using namespace QzCore;
namespace T = QzCore::UnicodeTables;

int strlen16(const char16_t* s)
{
    const char16_t* p = s;
    while (*p)
        ++p;
    return int(p - s);
}

char16_t* strcpy16(char16_t* dst, const char16_t* src)
{
    char16_t* d = dst;
    while ((*d++ = *src++) != 0) {
    }
    return dst;
}

int strcmp16(const char16_t* a, const char16_t* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return int(*a) - int(*b);
}

int strncmp16(const char16_t* a, const char16_t* b, int n)
{
    for (; n > 0; --n, ++a, ++b) {
        if (*a != *b || !*a)
            return int(*a) - int(*b);
    }
    return 0;
}

int stricmp16(const char16_t* a, const char16_t* b)
{
    return strnicmp16(a, b, 0x7FFFFFFF);
}

int strnicmp16(const char16_t* a, const char16_t* b, int n)
{
    for (; n > 0; --n, ++a, ++b) {
        int x = UnicodeUtils::towupper(*a), y = UnicodeUtils::towupper(*b);
        if (x != y || !*a)
            return x - y;
    }
    return 0;
}

const char16_t* strchr16(const char16_t* s, char16_t c)
{
    if (!c)
        return nullptr;
    for (; *s; ++s) {
        if (*s == c)
            return s;
    }
    return nullptr;
}

const char16_t* memchr16(const char16_t* s, char16_t c, int n)
{
    for (int i = 0; i < n; ++i) {
        if (s[i] == c)
            return s + i;
    }
    return nullptr;
}

const char16_t* strstr16(const char16_t* s, const char16_t* t)
{
    if (!*t)
        return s;
    for (; *s; ++s) {
        if (*s != *t)
            continue;
        const char16_t* a = s;
        const char16_t* b = t;
        while (*b && *a == *b) {
            ++a;
            ++b;
        }
        if (!*b)
            return s;
        if (!*a)
            return nullptr;  // the rest of s is shorter than t
    }
    return nullptr;
}

unsigned char UnicodeUtils::attributes(char16_t c)
{
    for (const T::Range& r : T::_ranges) {
        if (c < r.first)
            return 0;  // ranges ascend, so no later one can hold c
        if (c <= r.last)
            return r.attributes ? r.attributes[c - r.first] : 0xC0;
    }
    return 0;
}

bool UnicodeUtils::isPd(char16_t c)
{
    for (char16_t d : T::_dashes) {
        if (d == c)
            return true;
    }
    return false;
}

static char16_t applyRule(const T::Rule* rules, int count, char16_t c)
{
    for (int i = 0; i < count && rules[i].unit <= c; ++i) {
        if (rules[i].unit == c)
            return char16_t(c + rules[i].delta);
    }
    return c;
}

char16_t UnicodeUtils::towupper(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    int cls = attributes(c) & 0x0F;
    if (cls == 15)
        return applyRule(T::_toUpperRules, T::_toUpperRulesCount, c);
    if (cls >= 8)
        return char16_t(c + T::_stdRules[cls]);
    return c;
}

char16_t UnicodeUtils::towlower(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    int cls = attributes(c) & 0x0F;
    if (cls == 15)
        return applyRule(T::_toLowerRules, T::_toLowerRulesCount, c);
    if (cls < 8)
        return char16_t(c + T::_stdRules[cls]);
    return c;
}

bool UnicodeUtils::iswupper(char16_t c)
{
    int cls = attributes(c) & 0x0F;
    return (cls >= 1 && cls <= 7) || cls == 15;
}

bool UnicodeUtils::iswlower(char16_t c)
{
    return (attributes(c) & 0x0F) >= 8;
}

int UnicodeUtils::wcscmpmb(const char16_t* u, const char* s)
{
    return wcsncmpmb(u, s, 0x7FFFFFFF);
}

int UnicodeUtils::wcsncmpmb(const char16_t* u, const char* s, int n)
{
    for (; n > 0; --n, ++u, ++s) {
        int x = *u, y = static_cast<unsigned char>(*s);
        if (x != y || !x)
            return x - y;
    }
    return 0;
}

int UnicodeUtils::wcsicmpmb(const char16_t* u, const char* s)
{
    return wcsnicmpmb(u, s, 0x7FFFFFFF);
}

int UnicodeUtils::wcsnicmpmb(const char16_t* u, const char* s, int n)
{
    for (; n > 0; --n, ++u, ++s) {
        int x = towupper(*u), y = asciiUpper(static_cast<unsigned char>(*s));
        if (x != y || !*u)
            return x - y;
    }
    return 0;
}

int32_t UnicodeUtils::watol(const char16_t* u)
{
    while (*u && isWS(*u))
        ++u;
    bool negative = false;
    if (*u == u'+' || *u == u'-')
        negative = *u++ == u'-';
    uint32_t v = 0;  // unsigned: wraps without overflow checks, as documented
    for (; *u >= u'0' && *u <= u'9'; ++u)
        v = v * 10 + uint32_t(*u - u'0');
    return int32_t(negative ? 0u - v : v);
}
