#include "scriptcore/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "scriptcore/Heap.h"
#include "scriptcore/InitTerm.h"
#include "scriptcore/testing/LibraryEnvironment.h"

using QzCore::String;

namespace {

std::u16string text(const String& s)
{
    return std::u16string(s.units(), std::size_t(s.length()));
}

}  // namespace

TEST(StringStorage, Construction)
{
    const char16_t units[] = {0, u'a', u'b', 0};
    EXPECT_EQ(String(units, 5).length(), 0);
    EXPECT_EQ(text(String(u"abc", -1)), u"abc");
    EXPECT_EQ(text(String(u"abcdef", 3)), u"abc");
    EXPECT_EQ(String(static_cast<const char16_t*>(nullptr), 3).length(), 0);
    EXPECT_EQ(String(u"abc", 0).length(), 0);
    EXPECT_EQ(String(static_cast<const char*>(nullptr)).length(), 0);
    EXPECT_EQ(text(String("\xE9t\xE9")), u"\u00E9t\u00E9");  // bytes widen one to one
    String empty1, empty2;
    EXPECT_EQ(empty1.units(), empty2.units());  // both on the one static empty buffer
    EXPECT_EQ(empty1.units()[0], 0);
    EXPECT_EQ(String::emptyString().length(), 0);

    const char16_t embedded[] = {u'a', 0, u'b'};
    String withZero(embedded, 3);
    EXPECT_EQ(withZero.length(), 3);
    EXPECT_EQ(withZero[2], u'b');
}

TEST(StringStorage, Assignment)
{
    String s;
    s = "abc";
    EXPECT_EQ(text(s), u"abc");
    s = u"xy";
    EXPECT_EQ(text(s), u"xy");
    s = u'q';
    EXPECT_EQ(text(s), u"q");
    s = 'r';
    EXPECT_EQ(text(s), u"r");
    s = char16_t(0);
    EXPECT_EQ(s.length(), 0);
    s = "";
    EXPECT_EQ(s.length(), 0);
    s = "hello";
    s = s.units() + 2;  // from its own buffer
    EXPECT_EQ(text(s), u"llo");
    s = s;
    EXPECT_EQ(text(s), u"llo");
    s.setup(u'z', 4);
    EXPECT_EQ(text(s), u"zzzz");
}

TEST(StringStorage, CapacityRule)
{
    const struct { int length, capacity; } cases[] = {{1, 16}, {15, 16}, {16, 32}, {31, 32}, {32, 64}, {100, 128}};
    for (auto c : cases) {
        String s;
        s.setup(u'x', c.length);
        EXPECT_EQ(s.capacity(), c.capacity) << c.length;
        EXPECT_EQ(s.units()[c.length], 0);
    }
    String s;
    s.setup(u'x', 15);
    EXPECT_EQ(s.capacity(), 16);
    s += u'y';
    EXPECT_EQ(s.capacity(), 32);
    EXPECT_EQ(s.length(), 16);
}

TEST(StringStorage, ShrinksOnlyPastTheSlack)
{
    String s;
    s.setup(u'x', 16000);
    EXPECT_EQ(s.capacity(), 16384);
    const char16_t* before = s.units();
    s.adjust(15000);
    EXPECT_EQ(s.capacity(), 16384);
    EXPECT_EQ(s.units(), before);
    s.adjust(8000);
    EXPECT_EQ(s.capacity(), 8192);
    EXPECT_EQ(s.length(), 8000);
    EXPECT_EQ(s[7999], u'x');
    s.adjust(100);
    EXPECT_EQ(s.capacity(), 128);
    s.adjust(0);
    EXPECT_EQ(s.length(), 0);
}

TEST(StringSharing, CopySharesUntilWritten)
{
    String a("shared text");
    String b = a;
    EXPECT_EQ(a.units(), b.units());
    String c;
    c = a;
    EXPECT_EQ(c.units(), a.units());

    b += "!";
    EXPECT_NE(b.units(), a.units());
    EXPECT_EQ(text(a), u"shared text");
    EXPECT_EQ(text(b), u"shared text!");
    EXPECT_EQ(c.units(), a.units());

    struct { const char* name; void (*change)(String&); } changes[] = {
        {"set", [](String& s) { s.set(0, u'S'); }},
        {"replace", [](String& s) { s.replace(u'e', u'E'); }},
        {"replace text", [](String& s) { s.replace("text", "word"); }},
        {"strip", [](String& s) { s.insert(u' ', 0); s.strip(); s.insert(u' ', 99); s.strip(); s.erase(0, 1); }},
        {"insert", [](String& s) { s.insert(u'>', 0); }},
        {"erase", [](String& s) { s.erase(0, 2); }},
        {"toUpper", [](String& s) { s.toUpper(); }},
        {"clear", [](String& s) { s.clear(); }},
        {"split", [](String& s) { s.split(' '); }},
    };
    for (auto& c : changes) {
        String d = a;
        c.change(d);
        EXPECT_EQ(text(a), u"shared text") << c.name;
        EXPECT_NE(text(d), u"shared text") << c.name;
    }
    String padded("  x  ");
    String stripped = padded;
    stripped.strip();
    EXPECT_EQ(text(padded), u"  x  ");
    EXPECT_EQ(text(stripped), u"x");
}

TEST(StringSharing, UnchangedOperationsKeepSharing)
{
    String a("ALREADY UPPER 1");
    String b = a;
    EXPECT_FALSE(b.toUpper());
    EXPECT_EQ(b.units(), a.units());
    b += "";
    b += u"";
    EXPECT_EQ(b.units(), a.units());
    EXPECT_EQ(b.replaceAll(u'z', u'y'), 0);
    EXPECT_EQ(b.units(), a.units());
    String whole = a.substr(0, -1);
    EXPECT_EQ(whole.units(), a.units());
}

TEST(StringSharing, MakeUniqueStopsSharing)
{
    String a("abc");
    String b = a;
    QzCore::StringBuffer* buffer = a.makeUnique();
    EXPECT_NE(a.units(), b.units());
    EXPECT_TRUE(buffer->noShare());
    EXPECT_EQ(a.makeUnique(), buffer);
    buffer->units()[0] = u'X';
    String c = a;
    EXPECT_NE(c.units(), a.units());
    EXPECT_EQ(text(c), u"Xbc");
    EXPECT_FALSE(String(a).makeUnique() == buffer);
    String d;
    d = a;
    EXPECT_NE(d.units(), a.units());
    a += "defghijklmnopqrstuvwxyz";  // grows in place and keeps the flag
    String e = a;
    EXPECT_NE(e.units(), a.units());
    EXPECT_EQ(text(e), u"Xbcdefghijklmnopqrstuvwxyz");
}

TEST(StringSharing, CopiesAcrossThreadsInMultiThreadedMode)
{
    QzCore::InitTerm::setMT();
    String shared("text that every thread copies");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                String copy = shared;
                EXPECT_EQ(copy.units(), shared.units());
            }
        });
    }
    for (auto& t : threads)
        t.join();
    String after = shared;
    after += "!";
    EXPECT_EQ(text(shared), u"text that every thread copies");
}

TEST(StringAppend, Concatenation)
{
    String s("ab");
    s += String("cd");
    s += "ef";
    s += u"gh";
    s += u'i';
    s += 'j';
    s.add(u"klmn", 2);
    s.add(u"op", -1);
    EXPECT_EQ(text(s), u"abcdefghijklop");
    String t = String("x") + "y" + u"z" + u'1' + '2' + String("3");
    EXPECT_EQ(text(t), u"xyz123");
    String self("ab");
    self += self;
    EXPECT_EQ(text(self), u"abab");
    self.add(self.units() + 1, 2);
    EXPECT_EQ(text(self), u"ababba");
}

TEST(StringCompare, Ordinal)
{
    EXPECT_EQ(String("abc").cmp(String("abd")), -1);
    EXPECT_EQ(String("abc").cmp(String("ab")), 1);
    EXPECT_EQ(String("ab").cmp(String("abc")), -1);
    EXPECT_EQ(String().cmp(String()), 0);
    EXPECT_EQ(String("abc").cmp(u"abd"), -1);
    EXPECT_EQ(String("abc").cmp("ab"), 1);
    EXPECT_EQ(String("ab").cmp("abc"), -1);
    EXPECT_GT(String(u"\u00E9").cmp("e"), 0);
    EXPECT_EQ(String(u"\u00E9").cmp("\xE9"), 0);  // bytes taken unsigned
    EXPECT_GT(String(u"\uFFFF").cmp(u"a"), 0);
    EXPECT_EQ(String("abc").ncmp(String("xyz"), 0), 0);
    EXPECT_EQ(String("abc").ncmp("abd", 2), 0);
    EXPECT_EQ(String("abc").ncmp(u"abd", 3), -1);
    EXPECT_EQ(String("ab").ncmp("abc", 3), -1);
    EXPECT_TRUE(String("same") == String("same"));
    EXPECT_FALSE(String("same") == String("Same"));
    EXPECT_FALSE(String("same") == String("sam"));
}

TEST(StringCompare, IgnoringCase)
{
    EXPECT_EQ(String("Hello").ucmp(String("hELLO")), 0);
    EXPECT_EQ(String("Hello").ucmp("HELLO"), 0);
    EXPECT_EQ(String("Hello").ucmp(u"hello"), 0);
    EXPECT_NE(String(u"stra\u00DFe").ucmp(String("STRASSE")), 0);
    EXPECT_NE(String(u"\u00E9").ucmp("\xE9"), 0);
    EXPECT_EQ(String(u"\u00E9").ucmp(u"\u00C9"), 0);
    EXPECT_EQ(String("abcX").nucmp("ABCY", 3), 0);
    EXPECT_NE(String("abcX").nucmp(String("ABCY"), 4), 0);
}

TEST(StringSearch, Units)
{
    String s("banana");
    EXPECT_EQ(s.find(u'a', -5, false), 1);
    EXPECT_EQ(s.find(u'a', 2, false), 3);
    EXPECT_EQ(s.find(u'a', 6, false), -1);
    EXPECT_EQ(s.find(u'x', 0, false), -1);
    EXPECT_EQ(s.find(u'a', 99, true), 5);
    EXPECT_EQ(s.find(u'b', 4, true), 0);
    EXPECT_EQ(s.find(u'n', 1, true), -1);
    String abc("abc");
    EXPECT_EQ(abc.find(char16_t(0), 99, true), 3);  // the terminator position comes first
}

TEST(StringSearch, Texts)
{
    String s("the cat sat on the mat");
    EXPECT_EQ(s.find(String("the")), 0);
    EXPECT_EQ(s.find(String("the"), 1), 15);
    EXPECT_EQ(s.find("at", 6), 9);
    EXPECT_EQ(s.find(u"mat"), 19);
    EXPECT_EQ(s.find("mat", 20), -1);
    EXPECT_EQ(s.find("dog"), -1);
    EXPECT_EQ(s.find("the", -1, true), 15);
    EXPECT_EQ(s.find("the", 14, true), 0);
    EXPECT_EQ(s.find(u"at", 99, true), 20);
    EXPECT_EQ(s.find("the cat sat on the mat and more", 0, true), -1);

    String four("abcdef");
    EXPECT_EQ(four.find(String(""), 4), 4);
    EXPECT_EQ(four.find("", 4), 4);
    EXPECT_EQ(four.find(String(""), -3), 0);
    EXPECT_EQ(four.find(String(""), 7), -1);
    EXPECT_EQ(four.find(u"", 4), 0);
    EXPECT_EQ(four.find(u"", 4, true), 0);
    EXPECT_EQ(four.find(static_cast<const char16_t*>(nullptr), 4), 0);

    // An embedded zero unit ends a forward search.
    const char16_t units[] = {u'a', 0, u'b', u'c'};
    EXPECT_EQ(String(units, 4).find("bc"), -1);
    EXPECT_EQ(String(units, 4).find("bc", -1, true), 2);
    EXPECT_EQ(String(units, 4).find("bc", 0, true), -1);  // a reverse search from 0 looks at 0 only
}

TEST(StringSearch, AnyOf)
{
    String s("key=value;other");
    EXPECT_EQ(s.findAny(u"=;"), 3);
    EXPECT_EQ(s.findAny(String("=;"), 4), 9);
    EXPECT_EQ(s.findAny(";", 10), -1);
    EXPECT_EQ(s.findAny(u"", 7), 7);
    EXPECT_EQ(String("ab").findAny(u"", 7), 7);
    EXPECT_EQ(s.findAny(u"=", -1), -1);
    EXPECT_EQ(s.findAny(u"=", 99), -1);
}

TEST(StringEdit, InsertEraseSubstr)
{
    String s("ace");
    s.insert(u'b', 1);
    s.insert(String("d"), 3);
    s.insert(u"f", 99);
    s.insert("_", -4);
    EXPECT_EQ(text(s), u"_abcdef");
    s.erase(0, 1);
    EXPECT_EQ(text(s), u"abcdef");
    s.erase(-1, 2);
    EXPECT_EQ(text(s), u"abcdef");
    s.erase(4, -1);
    EXPECT_EQ(text(s), u"abcd");
    s.erase(1, 2);
    EXPECT_EQ(text(s), u"ad");
    s.erase(0, 99);
    EXPECT_EQ(s.length(), 0);

    String t("substring");
    EXPECT_EQ(text(t.substr(3, 3)), u"str");
    EXPECT_EQ(text(t.substr(3)), u"string");
    EXPECT_EQ(text(t.substr(3, 99)), u"string");
    EXPECT_EQ(t.substr(9).length(), 0);
    EXPECT_EQ(t.substr(20, 2).length(), 0);
}

TEST(StringEdit, Replace)
{
    String s("a-b-c");
    EXPECT_EQ(s.replace(u'-', u'+'), 1);
    EXPECT_EQ(text(s), u"a+b-c");
    EXPECT_EQ(s.replace(u'x', u'+'), -1);
    EXPECT_EQ(s.replaceAll(u'-', u'+'), 1);
    EXPECT_EQ(s.replaceAll(u'+', u'*', 2), 1);
    EXPECT_EQ(text(s), u"a+b*c");

    String t("one two one");
    EXPECT_EQ(t.replace("one", u"1"), 0);
    EXPECT_EQ(t.replace(String("one"), "three", 1), 6);
    EXPECT_EQ(text(t), u"1 two three");
    EXPECT_EQ(t.replace("zzz", "y"), -1);

    const struct { const char* in; const char* x; const char* y; int start, count; const char16_t* out; } cases[] = {
        {"aaaa", "aa", "a", 0, 2, u"aa"},
        {"a.b.c", ".", "::", 0, 2, u"a::b::c"},
        {"a.b.c", ".", "", 0, 2, u"abc"},
        {"abcabc", "abc", "xyz", 1, 1, u"abcxyz"},
        {"abc", "", "x", 0, 0, u"abc"},
        {"xx", "x", "xx", 0, 2, u"xxxx"},
        {"none", "q", "r", 0, 0, u"none"},
    };
    for (auto c : cases) {
        String r(c.in);
        EXPECT_EQ(r.replaceAll(c.x, c.y, c.start), c.count) << c.in;
        EXPECT_EQ(text(r), c.out) << c.in;
    }
}

TEST(StringCase, UpperLowerMixed)
{
    String s(u"Stra\u00DFe \u00E9t\u00E9 \u0131");
    EXPECT_TRUE(s.toUpper());
    EXPECT_EQ(text(s), u"STRA\u00DFE \u00C9T\u00C9 I");
    EXPECT_TRUE(s.toLower());
    EXPECT_EQ(text(s), u"stra\u00DFe \u00E9t\u00E9 i");
    EXPECT_FALSE(s.toLower());

    String m("hello, WORLD.foo bar");
    EXPECT_TRUE(m.toMixed());
    EXPECT_EQ(text(m), u"Hello, World.Foo Bar");
    EXPECT_TRUE(m.toMixed());  // lower-casing changed the word starts before they were restored
    EXPECT_EQ(text(m), u"Hello, World.Foo Bar");
    String plain("1, 2");
    EXPECT_FALSE(plain.toMixed());
    String semi("a;b");
    semi.toMixed();
    EXPECT_EQ(text(semi), u"A;B");
}

TEST(StringEdit, Strip)
{
    const struct { const char16_t* in; const char16_t* out; } cases[] = {
        {u" \t\r\n", u""}, {u"  x  ", u"x"}, {u"\u00A0x", u"\u00A0x"}, {u"x\x01", u"x"},
        {u"a b", u"a b"}, {u"", u""},
    };
    for (auto c : cases) {
        String s(c.in);
        s.strip();
        EXPECT_EQ(text(s), c.out);
    }
    const char16_t trailingZero[] = {u'x', 0, u' '};
    String z(trailingZero, 3);
    z.strip();
    EXPECT_EQ(text(z), u"x");
}

TEST(StringEdit, Split)
{
    String s("a , b,c");
    EXPECT_EQ(text(s.split(',')), u"a");
    EXPECT_EQ(text(s), u" b,c");
    EXPECT_EQ(text(s.split(u',')), u"b");
    EXPECT_EQ(text(s), u"c");
    EXPECT_EQ(text(s.split(",")), u"c");
    EXPECT_EQ(s.length(), 0);

    String t("abc");
    EXPECT_EQ(text(t.split(',')), u"abc");
    EXPECT_EQ(t.length(), 0);

    String u("key := value");
    EXPECT_EQ(text(u.split(String(":="))), u"key");
    EXPECT_EQ(text(u), u" value");
    String v("1<>2");
    EXPECT_EQ(text(v.split(u"<>")), u"1");
    EXPECT_EQ(text(v), u"2");
}

TEST(StringSetup, EmptyStringLifecycle)
{
    QzStringSetup(true);
    const String& e = String::emptyString();
    EXPECT_EQ(e.length(), 0);
    EXPECT_EQ(&String::emptyString(), &e);
    QzStringSetup(false);
    EXPECT_EQ(String::emptyString().length(), 0);
}

// Forward and reverse searches over random texts, against std::u16string.
TEST(StringSearch, AgreesWithStandardString)
{
    uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    for (int round = 0; round < 2000; ++round) {
        std::u16string hay, needle;
        int n = int(next() % 40);
        for (int i = 0; i < n; ++i)
            hay += char16_t(u'a' + next() % 3);
        int m = 1 + int(next() % 4);
        for (int i = 0; i < m; ++i)
            needle += char16_t(u'a' + next() % 3);
        String s(hay.c_str(), int(hay.size()));
        String t(needle.c_str(), int(needle.size()));
        int start = int(next() % 45) - 2;
        auto want = [](std::size_t r) { return r == std::u16string::npos ? -1 : int(r); };
        ASSERT_EQ(s.find(t, start), start > n ? -1 : want(hay.find(needle, std::size_t(std::max(start, 0)))))
            << round;
        ASSERT_EQ(s.find(t, start, true), start < 0 ? want(hay.rfind(needle)) : want(hay.rfind(needle, std::size_t(start))))
            << round;
        char16_t c = needle[0];
        ASSERT_EQ(s.find(c, start), want(hay.find(c, std::size_t(std::clamp(start, 0, n))))) << round;
        ASSERT_EQ(s.cmp(t) < 0, hay < needle) << round;
        ASSERT_EQ(s.cmp(t) == 0, hay == needle) << round;
    }
}

// Every buffer goes back to the heap once its last holder is gone.
TEST(StringStorage, BuffersAreReturned)
{
    int before = 0, bytes = 0;
    QzCore::Heap::getMemoryStatistics(before, bytes);
    {
        String a("some text to share");
        String b = a, c;
        c = b;
        b += " and more";
        c.setup(u'x', 5000);
        c.adjust(10);
        String d = c.substr(2, 3) + a;
        d.replaceAll("e", "EE");
        d.makeUnique();
        String e = d;
        e.split(' ');
        a.toMixed();
        a.erase();
    }
    int after = 0;
    QzCore::Heap::getMemoryStatistics(after, bytes);
    EXPECT_EQ(after, before);
}
