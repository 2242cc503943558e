#include "scriptcore/RegExp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/temp_root.h"
#include "scriptcore/testing/LibraryEnvironment.h"
#include "scriptcore/testing/TextOf.h"

using namespace QzCore;

namespace {

std::string text(const String& s)
{
    return QzCore::testing::textOf(s);
}

// The matched text of every slot, "-" for a slot that took no part; "none" without a match.
std::string run(const RegExp& re, const char* subject, int start = 0)
{
    String s(subject);
    Capture* caps = re.createCaptureList();
    std::string out;
    if (!re.match(s, start, *caps)) {
        out = "none";
    } else {
        for (int i = 0; i < re.getCaptureLength(); ++i) {
            if (i)
                out += "|";
            out += caps[i].start < 0 ? std::string("-") : text(s.substr(caps[i].start, caps[i].end - caps[i].start));
        }
    }
    Heap::operator delete[](caps);
    return out;
}

}  // namespace

TEST(RegExpMatch, PatternTable)
{
    struct Case {
        const char* pattern;
        int flags;
        const char* subject;
        const char* expected;
    } cases[] = {
        {"abc", 0, "xxabcxx", "abc"},
        {"a.c", 0, "a\nc abc", "abc"},
        {"a*", 0, "aaab", "aaa"},
        {"a*?b", 0, "aaab", "aaab"},
        {"a+?", 0, "aaa", "a"},
        {"x*", 0, "", ""},
        {"(a|ab)(c|bcd)(d*)", 0, "abcd", "abcd|a|bcd|"},
        {"(\\d+)-(\\d+)", 0, "tel 12-345", "12-345|12|345"},
        {"^\\w+$", 0, "hello", "hello"},
        {"^b", 0, "a\nb", "none"},
        {"^b", RegExp::kMultiLine, "a\nb", "b"},
        {"ABC", RegExp::kIgnoreCase, "xabcx", "abc"},
        {"[a-c]+", 0, "xxbcaz", "bca"},
        {"[^a-c]+", 0, "abxyzc", "xyz"},
        {"a{2,3}", 0, "aaaa", "aaa"},
        {"a{2}", 0, "a aa", "aa"},
        {"x{,", 0, "x{,", "x{,"},
        {"(a)|(b)", 0, "b", "b|-|b"},
        {"(a)?b", 0, "b", "b|-"},
        {"(\\w)\\1", 0, "abccd", "cc|c"},
        {"\\bfoo\\b", 0, "afoo foo", "foo"},
        {"a(?=b)", 0, "ac ab", "a"},
        {"a(?!b)", 0, "ab ac", "a"},
        {"(?:ab)+", 0, "ababa", "abab"},
        {"(a*)*b", 0, "aaab", "aaab|aaa"},
        {".*c", 0, "abcabc", "abcabc"},
        {"\\u0041\\x42", 0, "zAB", "AB"},
        {"[\\d.]+", 0, "v1.25x", "1.25"},
    };
    for (const Case& c : cases) {
        RegExp re(String(c.pattern), c.flags);
        ASSERT_TRUE(re.good()) << c.pattern << ": " << text(re.getCompileError());
        EXPECT_EQ(run(re, c.subject), c.expected) << c.pattern << " on " << c.subject;
    }
}

TEST(RegExpMatch, StartPositions)
{
    RegExp re(String("a"), RegExp::kGlobal);
    EXPECT_EQ(run(re, "abc", -1), "none");
    EXPECT_EQ(run(re, "abc", 3), "none");
    EXPECT_EQ(run(re, "aba", 1), "a");
    RegExp empty(String("x*"), 0);
    EXPECT_EQ(run(empty, "", 0), "");
    String s("ba");
    Capture* caps = re.createCaptureList();
    ASSERT_TRUE(re.match(s, 0, *caps));
    EXPECT_EQ(caps[0].start, 1);
    EXPECT_EQ(caps[0].end, 2);
    Heap::operator delete[](caps);
}

TEST(RegExpMatch, DefaultAndCaptureLists)
{
    RegExp def;
    EXPECT_EQ(text(def.getPattern()), "(?:)");
    EXPECT_TRUE(def.good());
    EXPECT_EQ(run(def, "xyz", 1), "");

    RegExp groups(String("(a)(b)"), 0);
    EXPECT_EQ(groups.getCaptureLength(), 3);
    Capture* caps = groups.createCaptureList();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(caps[i].start, -1);
        EXPECT_EQ(caps[i].end, 0);
    }
    Heap::operator delete[](caps);

    RegExp copy = groups;
    RegExp other(String("z"), 4);
    other = copy;
    EXPECT_EQ(text(other.getPattern()), "(a)(b)");
    EXPECT_EQ(run(other, "xab"), "ab|a|b");
}

TEST(RegExpMatch, InvalidPatternsMatchNothing)
{
    struct Case {
        const char* pattern;
        const char* error;
    } cases[] = {
        {"(ab", "Unterminated group"},
        {"ab)", "Unmatched ')'"},
        {"[ab", "Unterminated character class"},
        {"*a", "Nothing to repeat"},
        {"a**", "Nothing to repeat"},
        {"[z-a]", "Range out of order in character class"},
        {"a{3,1}", "Numbers out of order in {} quantifier"},
        {"ab\\", "\\ at end of pattern"},
    };
    for (const Case& c : cases) {
        RegExp re(String(c.pattern), 0);
        EXPECT_FALSE(re.good()) << c.pattern;
        EXPECT_EQ(re.getCaptureLength(), 0) << c.pattern;
        EXPECT_EQ(text(re.getCompileError()), c.error) << c.pattern;
        EXPECT_EQ(run(re, "ab(ab)*a", 0), "none") << c.pattern;
    }
}

TEST(SystemFunctions, CallThePosixFunctions)
{
    velmor::testing::TempDir dir;
    const std::string a = dir.path() + "/a", b = dir.path() + "/b", link = dir.path() + "/l";
    std::ofstream(a) << "x";
    EXPECT_EQ(unix_rename(a.c_str(), b.c_str()), 0);
    struct stat info;
    EXPECT_EQ(unix_lstat(b.c_str(), &info), 0);
    EXPECT_EQ(unix_lstat(a.c_str(), &info), -1);
    EXPECT_EQ(unix_symlink(b.c_str(), link.c_str()), 0);
    char buffer[512];
    const int n = unix_readlink(link.c_str(), buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buffer, std::size_t(n)), b);
    EXPECT_EQ(unix_unlink(link.c_str()), 0);
    EXPECT_EQ(unix_unlink(b.c_str()), 0);
    const std::string sub = dir.path() + "/sub";
    ::mkdir(sub.c_str(), 0700);
    EXPECT_EQ(unix_rmdir(sub.c_str()), 0);
    EXPECT_EQ(unix_rmdir(sub.c_str()), -1);
    ::setenv("VELMOR_VALUES_PROBE", "yes", 1);
    EXPECT_STREQ(unix_getenv("VELMOR_VALUES_PROBE"), "yes");
    EXPECT_EQ(unix_getenv("VELMOR_VALUES_NOT_SET"), nullptr);
}

// Runs last: the switch to multi-threaded mode holds for the rest of the program.
TEST(RegExpThreads, OneExpressionMatchedFromSeveralThreads)
{
    InitTerm::setMT();
    const RegExp re(String("(\\w+)@(\\w+)\\.com"), 0);
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const std::string subject = "mail user" + std::to_string(t) + "@host.com now";
            for (int i = 0; i < 500; ++i)
                if (run(re, subject.c_str()) == "user" + std::to_string(t) + "@host.com|user" + std::to_string(t) + "|host")
                    good.fetch_add(1);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(good.load(), 2000);
}
