#include "scriptcore/StringFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "scriptcore/Array.h"
#include "scriptcore/Encoder.h"
#include "scriptcore/testing/LibraryEnvironment.h"

using QzCore::Encoder;
using QzCore::String;
using QzCore::StringFormat;

namespace {

std::u16string units(const String& s) {
    return std::u16string(s.units(), static_cast<size_t>(s.length()));
}

std::string ascii(const String& s) {
    std::string out;
    for (int i = 0; i < s.length(); ++i) out.push_back(static_cast<char>(s[i]));
    return out;
}

template <typename... Args>
std::string ours(const char* format, Args... args) {
    String s;
    StringFormat::print(s, format, args...);
    return ascii(s);
}

template <typename... Args>
std::string libc(const char* format, Args... args) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

}  // namespace

// Where the formatter and the C library agree, the C library is the peer.
TEST(StringPrint, AgreesWithTheCLibrary) {
    EXPECT_EQ(ours("%5d", 42), libc("%5d", 42));
    EXPECT_EQ(ours("%-5d|", 42), libc("%-5d|", 42));
    EXPECT_EQ(ours("%05d", -42), libc("%05d", -42));
    EXPECT_EQ(ours("%+d", 7), libc("%+d", 7));
    EXPECT_EQ(ours("%-+5d", 7), libc("%-+5d", 7));
    EXPECT_EQ(ours("%+-5d", 7), libc("%+-5d", 7));
    EXPECT_EQ(ours("%d", -2147483647 - 1), libc("%d", -2147483647 - 1));
    EXPECT_EQ(ours("%X", 255), libc("%X", 255));
    EXPECT_EQ(ours("%x|%o", 255, 8), libc("%x|%o", 255, 8));
    EXPECT_EQ(ours("%lu", 65536), "65536");
    EXPECT_EQ(ours("%*d", 6, 1), libc("%*d", 6, 1));
    EXPECT_EQ(ours("%.2f", 3.14159), libc("%.2f", 3.14159));
    EXPECT_EQ(ours("%f", 0.5), libc("%f", 0.5));
    EXPECT_EQ(ours("%e", 12345.678), libc("%e", 12345.678));
    EXPECT_EQ(ours("%g", 1234567.0), libc("%g", 1234567.0));
    EXPECT_EQ(ours("%g", 0.0001), libc("%g", 0.0001));
    EXPECT_EQ(ours("%+.1f", 2.0), libc("%+.1f", 2.0));
    EXPECT_EQ(ours("%08.2f", -1.5), libc("%08.2f", -1.5));
    EXPECT_EQ(ours("%s|%.2s", "abc", "abcdef"), libc("%s|%.2s", "abc", "abcdef"));
    EXPECT_EQ(ours("%-4s|", "ab"), libc("%-4s|", "ab"));
    EXPECT_EQ(ours("%c%c", 'o', 'k'), libc("%c%c", 'o', 'k'));
    EXPECT_EQ(ours("100%%"), libc("100%%"));
}

// Where the formatter deliberately differs from the C library.
TEST(StringPrint, OwnRulesBeyondTheCLibrary) {
    struct Case {
        std::string got;
        const char* expected;
    } cases[] = {
        {ours("%u", 65536), "0"},                 // 16 bits without 'l'
        {ours("%x", 0x12345), "2345"},
        {ours("%b|%B", 5, 10), "101|1010"},       // base 2
        {ours("%p", reinterpret_cast<void*>(0x1234)), "    1234"},
        {ours("%08p", reinterpret_cast<void*>(0x1234)), "00001234"},
        {ours("%P", reinterpret_cast<void*>(0xabc)), "     ABC"},
        {ours("%s", static_cast<const char*>(nullptr)), "(null)"},
        {ours("%05c", 'x'), "    x"},             // characters pad with blanks
        {ours("%05s", "ab"), "   ab"},
        {ours("%q"), "q"},
        {ours("%i|%d", 5), "i|5"},                // %i consumes nothing
        {ours("%5q"), "q     "},
        {ours("a%3Sb"), "a   b"},
        {ours("%.20f", 0.1), "0.10000000000000"},  // at most 14 decimals
        {ours("%.3g", 1234567.0), "1.23457e+06"},  // %g ignores the precision
        {ours("%f", std::ldexp(1.0, 64)), "18446744073709551000.000000"},
        {ours("%f", -std::ldexp(1.0, 64)), "-18446744073709551000.000000"},
        {ours("%Lf", static_cast<long double>(2.5)), "2.500000"},
        {ours("%hd", 70000), "70000"},
        {ours("%-05d|", 42), "00042|"},           // '0' wins over '-'
        {ours("%.1n", 2.25), "2.2"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << "case " << (&c - cases);
}

TEST(StringPrint, WideFormatsAndArguments) {
    String s;
    StringFormat::print(s, u"%ls=%lc%s", u"\u03A9", 0x20AC, "\xC3\xA9");
    EXPECT_EQ(units(s), u"\u03A9=\u20AC\u00E9");
    StringFormat::print(s, "\xE9%d", 1);  // the format's bytes widen one to one
    EXPECT_EQ(units(s), u"\u00E91");
    StringFormat::print(s, u"%ls+%ls", s.units(), s.units());  // its own text as an argument
    EXPECT_EQ(units(s), u"\u00E91+\u00E91");
}

TEST(StringEscape, QuotesAndEscapes) {
    String s(u"a\"b\t\u00E9");
    EXPECT_EQ(units(StringFormat::escape(s, true)), u"\"a\\\"b\\t\\u00E9\"");
    EXPECT_EQ(units(StringFormat::escape(s, false)), u"\"a\\\"b\\t\u00E9\"");
    String controls(u"\b\n\f\r\\", 5);
    EXPECT_EQ(ascii(StringFormat::escape(controls, true)), "\"\\b\\n\\f\\r\\\\\"");
    String zero;
    zero += char16_t(0);
    zero += char16_t(0x7F);
    EXPECT_EQ(ascii(StringFormat::escape(zero, true)), "\"\\x00\\x7F\"");
    EXPECT_EQ(ascii(StringFormat::escape(String("plain"), true)), "\"plain\"");
    EXPECT_EQ(ascii(StringFormat::escape(String(), true)), "\"\"");
}

TEST(StringParse, TableOfLiterals) {
    struct Case {
        std::u16string input;
        int start;
        bool ok;
        std::u16string out;
        int pos;
    } cases[] = {
        {u"\"a\\tb\" rest", 0, true, u"a\tb", 6},
        {u"\"abc\n", 0, false, u"abc", 5},
        {u"'\\u0041\\101\\x41'", 0, true, u"AAA", 16},
        {u"'\\U0001F600'", 0, true, u"\U0001F600", 12},
        {u"'\\U00110000'", 0, false, u"", 11},
        {u"abc", 0, true, u"abc", 3},
        {u"ab cd\r\nef", 3, true, u"cd", 7},
        {u"ab\ncd", 0, true, u"ab", 3},
        {u"'a\\\nb'", 0, true, u"ab", 6},
        {u"'\\q\\'\\\\'", 0, true, u"q'\\", 8},
        {u"'\\0\\477\\08'", 0, true, std::u16string{0, u'\'', u'7', 0, u'8'}, 11},
        {u"'\\xG1'", 0, false, u"", -1},
        {u"'abc", 0, true, u"abc", 4},
        {u"x", 5, true, u"", 5},
        {u"'\\v\\f\\b\\r'", 0, true, u"\v\f\b\r", 10},
        {u"'a\u2028", 0, false, u"a", 3},
        {u"'\\u12", 0, false, u"", 5},
    };
    for (const Case& c : cases) {
        String out;
        int pos = c.start;
        bool ok = StringFormat::parse(String(c.input.c_str(), static_cast<int>(c.input.size())), out, pos);
        EXPECT_EQ(ok, c.ok) << "case " << (&c - cases);
        EXPECT_EQ(units(out), c.out) << "case " << (&c - cases);
        EXPECT_EQ(pos, c.pos) << "case " << (&c - cases);
    }
}

TEST(StringParse, ErasesWhatWasReadAndLocalisesDollarkeys) {
    String s("\"one\" two");
    String out;
    EXPECT_TRUE(StringFormat::parse(s, out));
    EXPECT_EQ(ascii(out), "one");
    EXPECT_EQ(ascii(s), " two");
    String key("'$$$/Core/Test/Key=Hello^nWorld'");
    EXPECT_TRUE(StringFormat::parse(key, out));
    EXPECT_EQ(ascii(out), "Hello\nWorld");
}

TEST(StringDecode, Utf8AndUtf32) {
    String s("old");
    EXPECT_EQ(StringFormat::decode(s, "a\xF0\x9F\x98\x80", -1, Encoder::getUtf8()), 0);
    EXPECT_EQ(units(s), u"a\U0001F600");
    EXPECT_EQ(s.length(), 3);
    EXPECT_EQ(StringFormat::decode(s, nullptr, 3, nullptr), 0);
    EXPECT_TRUE(s.isEmpty());
    s = "kept";
    EXPECT_EQ(StringFormat::decode(s, "\xFF", 1, Encoder::getUtf8()), 37);
    EXPECT_EQ(ascii(s), "kept");  // the count failed: the text stays
    const uint32_t values[] = {0x41, 0x1F600, 0x20AC, 0};
    EXPECT_EQ(StringFormat::decode(s, values), 0);
    EXPECT_EQ(units(s), u"A\U0001F600\u20AC");
    EXPECT_EQ(StringFormat::decode(s, values, 1), 0);
    EXPECT_EQ(units(s), u"A");
}

TEST(StringEncode, UsesTheThreadsBuffer) {
    String a(u"caf\u00E9");
    const char* first = nullptr;
    int n = 0;
    EXPECT_EQ(StringFormat::encode(a, first, n, Encoder::getUtf8()), 0);
    EXPECT_EQ(std::string(first, static_cast<size_t>(n)), "caf\xC3\xA9");
    EXPECT_EQ(first[n], 0);
    EXPECT_EQ(StringFormat::getEncodedLength(), 5);
    const char* second = StringFormat::encode(String("xy"), Encoder::getAscii());
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "xy");
    EXPECT_EQ(StringFormat::getEncodedLength(), 2);
    const uint32_t* wide = StringFormat::encodeUtf32(String(u"\U0001F600A"));
    EXPECT_EQ(wide[0], 0x1F600u);
    EXPECT_EQ(wide[1], 0x41u);
    EXPECT_EQ(wide[2], 0u);
    EXPECT_EQ(StringFormat::encode(String(), first, n, nullptr), 0);
    EXPECT_EQ(n, 0);
    EXPECT_STREQ(first, "");
    // Chunked path: a converter that cannot tell the length in advance.
    std::u16string big(5000, u'\u3042');
    EXPECT_EQ(StringFormat::encode(String(big.c_str()), first, n, Encoder::get("EUC-JP")), 0);
    EXPECT_EQ(n, 10000);
    String back;
    EXPECT_EQ(StringFormat::decode(back, first, n, Encoder::get("EUC-JP")), 0);
    EXPECT_EQ(units(back), big);
}

TEST(StringURI, EncodeAndDecode) {
    String s(u"a b/\u20AC");
    EXPECT_TRUE(StringFormat::encodeURI(s, "/"));
    EXPECT_EQ(ascii(s), "a%20b/%E2%82%AC");
    struct Case {
        const char* input;
        bool ok;
        std::u16string out;
    } cases[] = {
        {"%E2%82%AC", true, u"\u20AC"}, {"%C3%28", true, u"\uFFFD"}, {"%80", true, u"?"},
        {"%4", false, u"%4"},           {"%G0", false, u"%G0"},      {"a+b%2fc", true, u"a+b/c"},
        {"%41%42x%e2%82%ac", true, u"ABx\u20AC"},
    };
    for (const Case& c : cases) {
        String t(c.input);
        EXPECT_EQ(StringFormat::decodeURI(t), c.ok) << c.input;
        EXPECT_EQ(units(t), c.out) << c.input;
    }
}

TEST(StringLineEnds, ConvertAndCount) {
    struct Case {
        const char* input;
        int mode;
        const char* output;
        int count;
    } cases[] = {
        {"a\r\nb\rc", 3, "a\nb\nc", 2}, {"a\r\nb", 1, "a\r\nb", 1}, {"a\nb\n", 1, "a\r\nb\r\n", 2},
        {"a\nb\r\n", 2, "a\rb\r", 2},   {"abc", 3, "abc", 0},       {"a\rb", 0, "a\nb", 1},
        {"a\n\rb", 3, "a\n\nb", 2},
    };
    for (const Case& c : cases) {
        String s(c.input);
        EXPECT_EQ(StringFormat::convertLF(s, c.mode), c.count) << c.input;
        EXPECT_EQ(ascii(s), c.output) << c.input;
    }
}

// The same operations as members of the string, as callers outside the core use them.
TEST(StringMembers, FormatParseAndConvert) {
    String s("old");
    s.print("%05d|%ls", -42, u"\u03A9");
    EXPECT_EQ(units(s), u"-0042|\u03A9");
    s.print(u"%s", "x");
    EXPECT_EQ(ascii(s), "x");

    EXPECT_EQ(units(String(u"a\"\u00E9").escape(true)), u"\"a\\\"\\u00E9\"");
    String literal("'a\\tb' rest");
    String out;
    int pos = 0;
    EXPECT_TRUE(literal.parse(out, pos));
    EXPECT_EQ(units(out), u"a\tb");
    EXPECT_EQ(pos, 6);
    EXPECT_TRUE(literal.parse(out));
    EXPECT_EQ(ascii(literal), " rest");

    String euro("\xE2\x82\xAC", Encoder::getUtf8());
    EXPECT_EQ(units(euro), u"\u20AC");
    EXPECT_TRUE(String(static_cast<const char*>(nullptr), Encoder::getUtf8()).isEmpty());
    EXPECT_EQ(s.decode("\x80", 1, Encoder::get("WINDOWS-1252")), 0);
    EXPECT_EQ(units(s), u"\u20AC");
    const uint32_t values[] = {0x1F600, 0x41, 0};
    EXPECT_EQ(units(String(values)), u"\U0001F600A");
    EXPECT_EQ(units(String(values, 1)), u"\U0001F600");
    s = values;
    EXPECT_EQ(units(s), u"\U0001F600A");
    s = static_cast<const uint32_t*>(nullptr);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.decode(values), 0);
    EXPECT_EQ(s.length(), 3);

    const char* bytes = nullptr;
    int n = 0;
    EXPECT_EQ(euro.encode(bytes, n, Encoder::get("MACINTOSH")), 0);
    EXPECT_EQ(std::string(bytes, static_cast<size_t>(n)), "\xDB");
    EXPECT_STREQ(euro.encode(Encoder::getUtf8()), "\xE2\x82\xAC");
    EXPECT_EQ(String::getEncodedLength(), 3);
    const uint32_t* wide = String(u"\U0001F600").encodeUtf32();
    EXPECT_EQ(wide[0], 0x1F600u);
    EXPECT_EQ(wide[1], 0u);

    String uri(u"a b/\u20AC");
    EXPECT_TRUE(uri.encodeURI("/"));
    EXPECT_EQ(ascii(uri), "a%20b/%E2%82%AC");
    EXPECT_TRUE(uri.decodeURI());
    EXPECT_EQ(units(uri), u"a b/\u20AC");
    String bad("%G0");
    EXPECT_FALSE(bad.decodeURI());
    EXPECT_EQ(ascii(bad), "%G0");
    EXPECT_TRUE(uri.encodeURI(u"/ "));
    EXPECT_EQ(ascii(uri), "a b/%E2%82%AC");

    String lines("a\r\nb\rc");
    EXPECT_EQ(lines.convertLF(String::kLF), 2);
    EXPECT_EQ(ascii(lines), "a\nb\nc");
    EXPECT_EQ(lines.convertLF(String::kCRLF), 2);
    EXPECT_EQ(ascii(lines), "a\r\nb\r\nc");
}

TEST(StringMembers, LocalizeFillsInArguments) {
    QzCore::Array args;
    args += 7;
    args += 8;
    String s("$$$/Core/Test/Count=%2 of %1, 100%%");
    s.localize(&args);
    EXPECT_EQ(ascii(s), "8 of 7, 100%");
    String plain("left %1 alone");
    plain.localize(nullptr);
    EXPECT_EQ(ascii(plain), "left  alone");
}
