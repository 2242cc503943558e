#include "scriptcore/Unicode.h"
#include "scriptcore/UnicodeTables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

using QzCore::UnicodeUtils;

TEST(UnicodeTables, IrregularRuleCounts)
{
    EXPECT_EQ(QzCore::UnicodeTables::_toUpperRulesCount, 67);
    EXPECT_EQ(QzCore::UnicodeTables::_toLowerRulesCount, 59);
}

TEST(UnicodeTables, RulesAscendAndAreClassFifteen)
{
    namespace T = QzCore::UnicodeTables;
    const std::pair<const T::Rule*, int> tables[] = {{T::_toUpperRules, T::_toUpperRulesCount},
                                                     {T::_toLowerRules, T::_toLowerRulesCount}};
    for (auto [rules, count] : tables) {
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(UnicodeUtils::attributes(rules[i].unit) & 0x0F, 15) << std::hex << int(rules[i].unit);
            if (i > 0) {
                EXPECT_LT(rules[i - 1].unit, rules[i].unit);
            }
        }
    }
}

TEST(UnicodeTables, AttributeExamples)
{
    const struct { char16_t unit; int attr; } cases[] = {
        {u'A', 0xC5}, {u'a', 0xCC}, {u'0', 0x80}, {u'$', 0xC0}, {u'_', 0xC0}, {0x40, 0x40},
        {u' ', 0x10}, {0x00B5, 0xCF}, {0x2160, 0xC3}, {0x24B6, 0x04}, {0xFEFF, 0x20},
        {0x4E00, 0xC0}, {0xAC00, 0xC0}, {0xD7A4, 0x00}, {0xD800, 0x00}, {0x07B2, 0x00},
        {0x0345, 0x8F},
    };
    for (auto c : cases)
        EXPECT_EQ(UnicodeUtils::attributes(c.unit), c.attr) << std::hex << int(c.unit);
}

TEST(UnicodeTables, NothingNewerThanUnicode4)
{
    // Assigned only by later versions (5.0, 6.1, 5.1, 5.0).
    for (char16_t c : {char16_t(0x0242), char16_t(0x0604), char16_t(0x2064), char16_t(0x2184)})
        EXPECT_EQ(UnicodeUtils::attributes(c), 0) << std::hex << int(c);
    // Mappings whose targets are newer are dropped: U+0250 has no upper case in 4.0.
    EXPECT_EQ(int(UnicodeUtils::towupper(0x0250)), 0x0250);
    EXPECT_EQ(int(UnicodeUtils::towlower(0x10A0)), 0x10A0);
    EXPECT_EQ(int(UnicodeUtils::towlower(0x2132)), 0x2132);
}

TEST(UnicodeCase, Mappings)
{
    const struct { char16_t in, upper, lower; } cases[] = {
        {u'a', u'A', u'a'}, {u'Z', u'Z', u'z'}, {u'1', u'1', u'1'},
        {0x00DF, 0x00DF, 0x00DF},  // sharp s has no one-unit upper case
        {0x00B5, 0x039C, 0x00B5}, {0x0130, 0x0130, u'i'}, {0x0131, u'I', 0x0131},
        {0x017F, u'S', 0x017F}, {0x2160, 0x2160, 0x2170}, {0x24B6, 0x24B6, 0x24D0},
        {0x0410, 0x0410, 0x0430}, {0x1F80, 0x1F88, 0x1F80}, {0x1F88, 0x1F88, 0x1F80},
        {0x01C5, 0x01C5, 0x01C5}, {0x0345, 0x0399, 0x0345}, {0x00FF, 0x0178, 0x00FF},
        {0x0178, 0x0178, 0x00FF}, {0xFF41, 0xFF21, 0xFF41}, {0xD800, 0xD800, 0xD800},
    };
    for (auto c : cases) {
        EXPECT_EQ(int(UnicodeUtils::towupper(c.in)), int(c.upper)) << std::hex << int(c.in);
        EXPECT_EQ(int(UnicodeUtils::towlower(c.in)), int(c.lower)) << std::hex << int(c.in);
    }
}

TEST(UnicodeClasses, Predicates)
{
    EXPECT_TRUE(UnicodeUtils::iswupper(0x00B5));
    EXPECT_TRUE(UnicodeUtils::iswlower(0x00B5));
    EXPECT_FALSE(UnicodeUtils::iswalpha(0x4E00));
    EXPECT_TRUE(UnicodeUtils::isSymbolStart(0x4E00));
    EXPECT_TRUE(UnicodeUtils::isSymbolStart(0x40));
    EXPECT_FALSE(UnicodeUtils::isSymbolChar(0x40));
    EXPECT_TRUE(UnicodeUtils::isSymbolChar(u'0'));
    EXPECT_FALSE(UnicodeUtils::isSymbolStart(u'0'));
    EXPECT_FALSE(UnicodeUtils::isWS(0x2028));
    EXPECT_TRUE(UnicodeUtils::isWS(0x200B));
    EXPECT_TRUE(UnicodeUtils::isWS(0x180E));
    EXPECT_TRUE(UnicodeUtils::isCf(0x17B4));
    EXPECT_TRUE(UnicodeUtils::iswalnum(u'7'));
    EXPECT_TRUE(UnicodeUtils::iswalnum(u'q'));
    EXPECT_FALSE(UnicodeUtils::iswalnum(u'-'));
    EXPECT_TRUE(UnicodeUtils::iswupper(u'Q'));
    EXPECT_FALSE(UnicodeUtils::iswlower(u'Q'));
    int dashes = 0;
    for (int c = 0; c < 0x10000; ++c)
        dashes += UnicodeUtils::isPd(char16_t(c));
    EXPECT_EQ(dashes, 17);
    EXPECT_TRUE(UnicodeUtils::isPd(0x2015));
    EXPECT_FALSE(UnicodeUtils::isPd(0x2016));
}

// Every white-space and format unit of the whole code space, against the documented sets.
TEST(UnicodeClasses, WhiteSpaceAndFormatSets)
{
    std::u16string ws, cf;
    for (int c = 0; c < 0x10000; ++c) {
        if (UnicodeUtils::isWS(char16_t(c)))
            ws += char16_t(c);
        if (UnicodeUtils::isCf(char16_t(c)))
            cf += char16_t(c);
    }
    EXPECT_EQ(ws, std::u16string(u"\t\n\v\f\r \u00A0\u1680\u180E\u2000\u2001\u2002\u2003\u2004"
                                 u"\u2005\u2006\u2007\u2008\u2009\u200A\u200B\u202F\u205F\u3000"));
    EXPECT_EQ(cf, std::u16string(u"\u00AD\u0600\u0601\u0602\u0603\u06DD\u070F\u17B4\u17B5"
                                 u"\u200C\u200D\u200E\u200F\u202A\u202B\u202C\u202D\u202E"
                                 u"\u2060\u2061\u2062\u2063\u206A\u206B\u206C\u206D\u206E\u206F"
                                 u"\uFEFF\uFFF9\uFFFA\uFFFB"));
}

TEST(Utf16Functions, LengthCopyCompare)
{
    EXPECT_EQ(strlen16(u""), 0);
    EXPECT_EQ(strlen16(u"abc"), 3);
    char16_t buf[8] = u"xxabc";
    strcpy16(buf, buf + 2);  // copying towards lower addresses inside one buffer
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_EQ(strcmp16(u"abc", u"abd"), -1);
    EXPECT_EQ(strcmp16(u"abc", u"abc"), 0);
    EXPECT_LT(strcmp16(u"ab", u"abc"), 0);
    EXPECT_GT(strcmp16(u"\uFFFF", u"a"), 0);  // unsigned units
    EXPECT_EQ(strncmp16(u"abc", u"abd", 2), 0);
    EXPECT_EQ(strncmp16(u"abc", u"xyz", 0), 0);
    EXPECT_EQ(stricmp16(u"Hello", u"hELLO"), 0);
    EXPECT_EQ(stricmp16(u"\u00E9", u"\u00C9"), 0);
    EXPECT_NE(strnicmp16(u"abc", u"ABD", 3), 0);
    EXPECT_EQ(strnicmp16(u"abc", u"ABD", 2), 0);
}

TEST(Utf16Functions, Search)
{
    const char16_t* s = u"hello world";
    EXPECT_EQ(strchr16(s, u'o'), s + 4);
    EXPECT_EQ(strchr16(s, 0), nullptr);
    EXPECT_EQ(strchr16(s, u'z'), nullptr);
    EXPECT_EQ(memchr16(s, u'w', 11), s + 6);
    EXPECT_EQ(memchr16(s, u'w', 6), nullptr);
    EXPECT_EQ(memchr16(s, u'h', 0), nullptr);
    EXPECT_EQ(strstr16(s, u"world"), s + 6);
    EXPECT_EQ(strstr16(s, u"wordy"), nullptr);
    EXPECT_EQ(strstr16(s, u"dx"), nullptr);
    EXPECT_EQ(strstr16(s, u""), s);
    EXPECT_EQ(strstr16(u"", u"a"), nullptr);
    const char16_t* t = u"aaab";
    EXPECT_EQ(strstr16(t, u"aab"), t + 1);
}

TEST(Utf16Functions, MixedWidthComparisons)
{
    EXPECT_EQ(UnicodeUtils::wcscmpmb(u"abc", "abc"), 0);
    EXPECT_EQ(UnicodeUtils::wcscmpmb(u"abc", "abd"), -1);
    EXPECT_EQ(UnicodeUtils::wcscmpmb(u"\u00E9", "\xE9"), 0);  // bytes are unsigned
    EXPECT_LT(UnicodeUtils::wcscmpmb(u"ab", "abc"), 0);
    EXPECT_EQ(UnicodeUtils::wcsncmpmb(u"abX", "abY", 2), 0);
    EXPECT_EQ(UnicodeUtils::wcsicmpmb(u"abc", "ABC"), 0);
    EXPECT_EQ(UnicodeUtils::wcsicmpmb(u"ABC", "abc"), 0);
    EXPECT_NE(UnicodeUtils::wcsicmpmb(u"\u00E9", "\xE9"), 0);
    EXPECT_EQ(UnicodeUtils::wcsnicmpmb(u"abcX", "ABCY", 3), 0);
}

TEST(Utf16Functions, Watol)
{
    const struct { const char16_t* text; int32_t value; } cases[] = {
        {u" -42x", -42}, {u"+", 0}, {u"   ", 0}, {u"", 0}, {u"\u3000+17", 17}, {u"12 3", 12},
        {u"x5", 0}, {u"2147483647", 2147483647},
    };
    for (auto c : cases)
        EXPECT_EQ(UnicodeUtils::watol(c.text), c.value);
}

// The committed tables are exactly what the generator makes from the installed Unicode data.
TEST(UnicodeTables, CommittedOutputMatchesGenerator)
{
    std::string here = __FILE__;
    std::string root = here.substr(0, here.rfind("/scriptcore/"));
    std::string command = "cd '" + root + "' && /usr/bin/python3 tools/unicode/make_tables.py 2>/dev/null"
                          " | cmp -s - scriptcore/UnicodeTables.cpp";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}
