#include <gtest/gtest.h>

#include <cwctype>
#include <random>

#include <chrono>
#include <string>

#include "importer3d/E3String.h"
#include "importer3d/E3Interfaces.h"
#include "platform/hosts/e3d/MemoryStream.h"

using hostkit::e3d::MemoryStream;

TEST(E3String, SetAddAndCompare) {
    e3_STRING s;
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.GetBuffer(), nullptr);
    ASSERT_EQ(s.Set("abc"), 1);
    EXPECT_EQ(s.Length(), 3);
    EXPECT_EQ(std::wstring(s.GetBuffer()), L"abc");
    s.Add("de");
    EXPECT_EQ(s.Length(), 5);
    EXPECT_EQ(std::wstring(s.GetBuffer()), L"abcde");
    EXPECT_EQ(s.Add(wchar_t(0)), 0);
    s.Add(L'f');
    s.Add(s);  // doubling itself
    EXPECT_EQ(std::wstring(s.GetBuffer()), L"abcdefabcdef");
    s.Set(s.GetBuffer() + 6);  // from its own characters
    EXPECT_EQ(std::wstring(s.GetBuffer()), L"abcdef");
    s.Set(s);
    EXPECT_EQ(s.Length(), 6);

    e3_STRING empty, other, a, b;
    a.Set(L"a");
    b.Set(L"b");
    EXPECT_EQ(empty.Compare(other), 0);
    EXPECT_EQ(empty.Compare(L""), 0);
    EXPECT_EQ(empty.Compare(static_cast<const wchar_t*>(nullptr)), 0);
    EXPECT_LT(empty.Compare(a), 0);
    EXPECT_EQ(a.Compare(b), -1);
    EXPECT_EQ(b.Compare(a), 1);
    EXPECT_EQ(a.Compare(static_cast<const wchar_t*>(nullptr)), 1);
    e3_STRING wood, upper;
    wood.Set("Wood");
    upper.Set("wOOD");
    EXPECT_EQ(wood.CompareNoCase(upper), 0);
    EXPECT_NE(wood.Compare(upper), 0);
    e3_STRING copy(wood);
    EXPECT_EQ(copy.Compare(wood), 0);
    copy.Set(static_cast<const char*>(nullptr));
    EXPECT_EQ(copy.Length(), 0);

    // Bytes the locale cannot convert still give a text, one character each.
    e3_STRING latin;
    latin.Set("caf\xe9");
    EXPECT_EQ(latin.Length(), 4);
    EXPECT_EQ(latin.GetBuffer()[3], wchar_t(0xE9));
}

TEST(E3String, NumbersAndCopies) {
    e3_STRING s;
    bool failed = true;
    s.Set("12a");
    EXPECT_EQ(s.ToInt(&failed), 12);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(s.IsNumeric());
    e3_STRING empty;
    EXPECT_EQ(empty.ToInt(&failed), 0);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(empty.IsNumeric());
    s.Set("-1");
    EXPECT_FALSE(s.IsNumeric());
    s.Set("0042");
    EXPECT_TRUE(s.IsNumeric());
    s.Set("2.5e1x");
    EXPECT_DOUBLE_EQ(s.ToFloat(&failed), 25.0);

    wchar_t w[4];
    s.Set("abcdef");
    EXPECT_EQ(s.Get(w, 4), 3);
    EXPECT_EQ(std::wstring(w), L"abc");
    char n[4];
    EXPECT_EQ(s.Get(n, 4), 4);
    EXPECT_STREQ(n, "abc");
    EXPECT_EQ(empty.Get(n, 4), 0);
    EXPECT_STREQ(n, "");
    wchar_t* dup = s.NewStr();
    EXPECT_EQ(std::wstring(dup), L"abcdef");
    delete[] dup;
    EXPECT_EQ(empty.NewStr(), nullptr);

    wchar_t buf[16];
    EXPECT_EQ(strcpynW(buf, L"hello", 3), buf);
    EXPECT_EQ(std::wstring(buf), L"he");
    EXPECT_EQ(strcpynW(buf, L"x", 0), nullptr);
    strcpyW(buf, nullptr);
    EXPECT_EQ(buf[0], 0);
    strcpyW(buf, L"ab");
    EXPECT_EQ(strcatW(buf, nullptr), nullptr);
    strcatW(buf, L"cd");
    EXPECT_EQ(std::wstring(buf), L"abcd");
    char nb[8];
    strcpynA(nb, "hello", 4);
    EXPECT_STREQ(nb, "hel");
    EXPECT_EQ(e3wcscmp(L"a", L"b"), -1);
    EXPECT_EQ(wcsicmp(L"ABC", L"abc"), 0);
    EXPECT_EQ(NewStr(L""), nullptr);
    char* a = NewStrA(L"xyz");
    EXPECT_STREQ(a, "xyz");
    delete[] a;
    wchar_t* wd = NewStrW("xyz");
    EXPECT_EQ(std::wstring(wd), L"xyz");
    delete[] wd;
    EXPECT_EQ(QueryAtoWBufSize("abc"), 12);
    EXPECT_EQ(QueryWtoABufSize(L"abc"), 3);
    wchar_t wide[8];
    AtoW("hi", wide);
    EXPECT_EQ(std::wstring(wide), L"hi");
    char narrow[8];
    EXPECT_EQ(WtoA(L"hey", narrow), 3);
    EXPECT_STREQ(narrow, "hey");
    EXPECT_EQ(WtoAex(L"hello", narrow, 3), 3);
    EXPECT_STREQ(narrow, "he");
    EXPECT_EQ(WtoAex(nullptr, narrow, 3), 0);
    EXPECT_EQ(AtoWex(nullptr, wide, 3), 0);
    e3sprintf(wide, 8, L"%d-%ls", 7, L"x");
    EXPECT_EQ(std::wstring(wide), L"7-x");
    char trim[] = "  a b  ";
    AllTrim(trim);
    EXPECT_STREQ(trim, "a b  ");
    char tabs[] = "\t x";
    AllTrim(tabs);
    EXPECT_STREQ(tabs, "x");
}

TEST(E3String, StreamLayout) {
    e3_STRING s;
    s.Set("abc");
    MemoryStream out;
    EXPECT_EQ(s.Save(out.as<e3_STREAM>(), 0), 1);
    EXPECT_EQ(out.bytes(), (std::vector<uint8_t>{3, 0, 0x61, 0x62, 0x63}));
    MemoryStream in(out.bytes());
    e3_STRING back;
    EXPECT_EQ(back.Load(in.as<e3_STREAM>()), 1);
    EXPECT_EQ(back.Compare(s), 0);

    e3_STRING wide;
    wide.Set(L"a\x0100");
    MemoryStream wout;
    wide.Save(wout.as<e3_STREAM>(), 0);
    EXPECT_EQ(wout.bytes(), (std::vector<uint8_t>{0xFE, 0xFF, 0x61, 0, 0x00, 0x01}));
    MemoryStream win(wout.bytes());
    back.Load(win.as<e3_STREAM>());
    EXPECT_EQ(back.Compare(wide), 0);

    e3_STRING empty;
    MemoryStream eout, echunk;
    EXPECT_EQ(empty.Save(eout.as<e3_STREAM>(), 0), 0);
    EXPECT_EQ(eout.bytes(), (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(empty.Save(echunk.as<e3_STREAM>(), 5), 0);
    EXPECT_TRUE(echunk.bytes().empty());
    MemoryStream ein(eout.bytes());
    back.Load(ein.as<e3_STREAM>());
    EXPECT_EQ(back.Length(), 0);

    MemoryStream chunk;
    s.Save(chunk.as<e3_STREAM>(), 0x0A);
    EXPECT_EQ(chunk.journal().lines().front(), "39 10");
    EXPECT_EQ(chunk.journal().lines().back(), "40");
    EXPECT_EQ(chunk.bytes().size(), 6u + 5u);
}

TEST(E3String, NamePatterns) {
    struct Case { const wchar_t* pattern; const wchar_t* name; int expected; } cases[] = {
        {L"*.TXT", L"notes.txt", 1}, {L"*.TXT", L"notes.txt.bak", 0}, {L"*.*", L"readme", 1},
        {L"*.", L"readme", 1}, {L"*.", L"readme.txt", 0}, {L"*.", L"readme.", 1}, {L"a?c", L"abc", 1},
        {L"a?c", L"ac", 0}, {L"[a-c]x", L"Bx", 1}, {L"[a-c]x", L"dx", 0}, {L"[-a]", L"-", 1}, {L"[a-]", L"-", 1},
        {L"x[y", L"x[y", 1}, {L"data*", L"data", 1}, {L"data*", L"data2", 1}, {L"a.", L"a", 1}, {L"a.", L"ab", 0},
        {L"", L"", 1}, {L"", L"a", 0}, {L"?", L"", 0}, {L"*x*", L"abxcd", 1}, {L"*x*", L"abcd", 0},
        {L"*.t?t", L"a.b.txt", 1}, {L"*.3DS", L"SCENE.3ds", 1}, {L"[abc]", L"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CmpNameExW(c.pattern, c.name), c.expected)
            << std::string(c.pattern, c.pattern + wcslen(c.pattern)) << " vs " << std::string(c.name, c.name + wcslen(c.name));
    EXPECT_EQ(CmpPatternAndName(L"*.3ds;*.prj", L"scene.PRJ"), 1);
    EXPECT_EQ(CmpPatternAndName(L"*.3ds,*.prj", L"scene.prj"), 1);
    EXPECT_EQ(CmpPatternAndName(L"*.3ds;", L"x"), 0);
    EXPECT_EQ(CmpPatternAndName(L"*.3ds;", L""), 0);
    EXPECT_EQ(CmpPatternAndName(L"*.3ds;,*.prj", L""), 1);  // an empty inner entry matches the empty name
    EXPECT_EQ(CmpPatternAndName(L"*.3ds", L"x.prj"), 0);
}

TEST(E3String, ManyStarsDoNotTakeExponentialTime) {
    // Backtracking would try every split of the name among the stars: far beyond any time limit.
    std::wstring pattern, name(3000, L'a');
    for (int i = 0; i < 60; ++i) pattern += L"*a";
    pattern += L"*b";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CmpNameExW(pattern.c_str(), name.c_str()), 0);
    name += L"b";
    EXPECT_EQ(CmpNameExW(pattern.c_str(), name.c_str()), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

namespace {
// The walk as the definition gives it, by plain recursion: exponential, so only for short texts.
wchar_t up(wchar_t c) { return c >= L'a' && c <= L'z' ? wchar_t(c - 32) : c; }

bool sameNoCase(const wchar_t* a, const wchar_t* b) {
    for (; *a && *b; ++a, ++b)
        if (towlower(wint_t(*a)) != towlower(wint_t(*b))) return false;
    return !*a && !*b;
}

bool reference(const wchar_t* p, const wchar_t* n) {
    for (;;) {
        if (!*p) return !*n;
        if (*p == L'?') {
            if (!*n) return false;
            ++p, ++n;
            continue;
        }
        const wchar_t* close = *p == L'[' ? wcschr(p + 1, L']') : nullptr;
        if (close) {
            if (!*n) return false;
            bool hit = false;
            for (const wchar_t* k = p + 1; k < close && !hit;) {
                if (k + 2 < close && k[1] == L'-') {
                    hit = up(*n) >= up(k[0]) && up(*n) <= up(k[2]);
                    k += 3;
                } else {
                    hit = up(*n) == up(*k);
                    k += 1;
                }
            }
            if (!hit) return false;
            p = close + 1, ++n;
            continue;
        }
        if (*p == L'*') {
            if (!p[1]) return true;
            const wchar_t* from = n;
            if (p[1] == L'.') {
                if (p[2] == L'*' && !p[3]) return true;
                const wchar_t* dot = wcschr(n, L'.');
                if (!p[2]) return !dot || !dot[1];
                if (dot && !wcspbrk(p + 2, L"*?[") && !wcschr(dot + 1, L'.')) return sameNoCase(p + 2, dot + 1);
                if (dot) from = dot;
            }
            for (; *from; ++from)
                if (reference(p + 1, from)) return true;
            return false;
        }
        if (*n && up(*p) == up(*n)) {
            ++p, ++n;
            continue;
        }
        if (*p == L'.' && !*n) {
            ++p;
            continue;
        }
        return false;
    }
}
}  // namespace

TEST(E3String, NamePatternsAgreeWithThePlainWalk) {
    const wchar_t patternChars[] = L"ab.*?[]-A";
    const wchar_t nameChars[] = L"abAB.-";
    std::mt19937 rng(12345);
    auto pick = [&](const wchar_t* set, size_t n, size_t maxLen) {
        std::wstring s(std::uniform_int_distribution<size_t>(0, maxLen)(rng), L' ');
        for (wchar_t& c : s) c = set[std::uniform_int_distribution<size_t>(0, n - 1)(rng)];
        return s;
    };
    for (int i = 0; i < 40000; ++i) {
        std::wstring p = pick(patternChars, wcslen(patternChars), 7), n = pick(nameChars, wcslen(nameChars), 7);
        ASSERT_EQ(CmpNameExW(p.c_str(), n.c_str()), reference(p.c_str(), n.c_str()) ? 1 : 0)
            << std::string(p.begin(), p.end()) << " vs " << std::string(n.begin(), n.end());
    }
}
