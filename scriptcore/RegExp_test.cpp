#include "scriptcore/RegExp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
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
        {"((a)|(b))+", 0, "ab", "ab|b|-|b"},
        {"(z)((a+)?(b+)?(c))*", 0, "zaacbbbcac", "zaacbbbcac|z|ac|a|-|c"},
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

namespace {

struct PeerCase {
    const char* pattern;
    int flags;
    const char* subject;
    int start;
    bool python;  // inside the syntax that Python's re reads the same way
};

// Runs a peer over the cases, one per line (line breaks in the texts
// printed as \\n and \\r; pattern, flags, subject and start, the texts as hex
// of their UTF-8); the peer prints one line per case in the form that run() gives.
std::vector<std::string> askPeer(const std::string& command, const std::string& script, const std::string& fileName,
                                 const std::vector<PeerCase>& cases)
{
    velmor::testing::TempDir dir;
    const std::string input = dir.file("cases.txt"), scriptFile = dir.file(fileName);
    auto hex = [](const char* s) {
        std::string out;
        for (; *s; ++s) {
            char buf[3];
            std::snprintf(buf, sizeof buf, "%02x", unsigned(static_cast<unsigned char>(*s)));
            out += buf;
        }
        return out;
    };
    {
        std::ofstream out(input);
        for (const PeerCase& c : cases)
            out << hex(c.pattern) << ' ' << c.flags << ' ' << hex(c.subject) << ' ' << c.start << '\n';
    }
    std::ofstream(scriptFile) << script;
    std::vector<std::string> lines;
    FILE* pipe = ::popen((command + " " + scriptFile + " " + input).c_str(), "r");
    if (!pipe)
        return lines;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string l(line);
        if (!l.empty() && l.back() == '\n')
            l.pop_back();
        lines.push_back(l);
    }
    if (::pclose(pipe) != 0)
        lines.clear();
    return lines;
}

void expectPeer(const std::vector<PeerCase>& cases, const std::vector<std::string>& expected, const char* peer)
{
    ASSERT_EQ(expected.size(), cases.size()) << peer << " did not answer every case";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const PeerCase& c = cases[i];
        RegExp re(String(c.pattern), c.flags);
        ASSERT_TRUE(re.good()) << c.pattern << ": " << text(re.getCompileError());
        std::string ours;
        for (char ch : run(re, c.subject, c.start))
            ours += ch == '\n' ? std::string("\\n") : ch == '\r' ? std::string("\\r") : std::string(1, ch);
        EXPECT_EQ(ours, expected[i]) << peer << ": " << c.pattern << " on " << c.subject;
    }
}

const std::vector<PeerCase> kPeerCases = {
    {"abc", 0, "xxabcxx", 0, true},
    {"a.c", 0, "a\nc abc", 0, true},
    {"a*", 0, "aaab", 0, true},
    {"a*?b", 0, "aaab", 0, true},
    {"a+?", 0, "aaa", 0, true},
    {"a??b", 0, "ab", 0, true},
    {"(a|ab)(c|bcd)(d*)", 0, "abcd", 0, true},
    {"(a+|b+)*c", 0, "aabbac", 0, true},
    {"(a+?)(a*)", 0, "aaaa", 0, true},
    {"(.*?)x(.*)", 0, "abxcdxe", 0, true},
    {"(\\d+)-(\\d+)", 0, "tel 12-345", 0, true},
    {"\\D+\\S+\\s\\W", 0, "12ab cd !", 0, true},
    {"^\\w+$", 0, "hello", 0, true},
    {"^b", 0, "a\nb", 0, true},
    {"^b", RegExp::kMultiLine, "a\nb", 0, true},
    {"a$", RegExp::kMultiLine, "ba\nc", 0, true},
    {"^$", RegExp::kMultiLine, "x\n\ny", 0, true},
    {"ABC", RegExp::kIgnoreCase, "xabcx", 0, true},
    {"[a-c]+", RegExp::kIgnoreCase, "xxBcAz", 0, true},
    {"[a-c]+", 0, "xxbcaz", 0, true},
    {"[^a-c]+", 0, "abxyzc", 0, true},
    {"[\\w-]+", 0, "  foo-bar_9 ", 0, true},
    {"[.*+?]+", 0, "ab.*+?c", 0, true},
    {"a{2,3}", 0, "aaaa", 0, true},
    {"a{2,}?", 0, "aaaa", 0, true},
    {"a{2}", 0, "a aa", 0, true},
    {"(a)|(b)", 0, "b", 0, true},
    {"(a)?b", 0, "b", 0, true},
    {"(\\w)\\1", 0, "abccd", 0, true},
    {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10", 0, "abcdefghijj", 0, true},
    {"\\bfoo\\b", 0, "afoo foo", 0, true},
    {"\\Boo\\B", 0, "oo foox", 0, true},
    {"a(?=b)", 0, "ac ab", 0, true},
    {"a(?!b)", 0, "ab ac", 0, true},
    {"(?=(\\w+))\\w", 0, "abc", 0, true},
    {"(?:ab)+", 0, "ababa", 0, true},
    {".*c", 0, "abcabc", 0, true},
    {"x|y|", 0, "z", 0, true},
    {"\\x41\\u0042\\t", 0, "zAB\t", 0, true},
    {"[\\d.]+", 0, "v1.25x", 0, true},
    {"a\\.b\\*c", 0, "a.b*c", 0, true},
    {"b+", 0, "abbcbbb", 4, true},
    {"^a", 0, "aa", 1, true},
    {"(a)|b", 0, "cbc", 0, true},
    {"((a)|(b))+", 0, "ab", 0, false},
    {"(z)((a+)?(b+)?(c))*", 0, "zaacbbbcac", 0, false},
    {"(?:(a)|b)\\1", 0, "b", 0, false},
    {"\\1(a)", 0, "aa", 0, false},
    {"(|a)+", 0, "aa", 0, false},
    {"(a*)*b", 0, "aaab", 0, false},
    {"[]a]", 0, "b]a", 0, false},
    {"[^]", 0, "\n", 0, false},
    {"x{,2}", 0, "x{,2}", 0, false},
    {"a$", 0, "a\n", 0, false},
    {"^b", RegExp::kMultiLine, "a\rb", 0, false},
    {"(a|b)*?c", 0, "abac", 0, true},
    {"^(?:a+)+$", 0, "aaaa", 0, true},
    {"(\\d{1,3})(?=(\\d{3})+$)", 0, "1234567", 0, true},
    {"[^\\d\\s]+", 0, "12 ab3", 0, true},
    {"(a)\\1", RegExp::kIgnoreCase, "xaA", 0, true},
    {"(?=(a+))a*b\\1", 0, "baaabac", 0, true},
    {"(.)(?!\\1)", 0, "aab", 0, true},
    {"[\\b]", 0, "a\bb", 0, false},
    {"\\cJ", 0, "a\nb", 0, false},
    {".+", 0, "ab\rcd", 0, false},
    {"\\s+", 0, "a\v\f\t b", 0, true},
    {"q", 0, "abc", 0, true},
};

}  // namespace

// Node's RegExp is an ECMAScript engine: every case must agree with it.
TEST(RegExpMatch, AgreesWithNode)
{
    const char* node = "/usr/bin/node";
    if (::access(node, X_OK) != 0)
        GTEST_SKIP() << "no " << node;
    const char* script =
        "const fs = require('fs');\n"
        "const lines = fs.readFileSync(process.argv[2], 'utf8').split('\\n').filter(l => l.length);\n"
        "const out = [];\n"
        "for (const line of lines) {\n"
        "    const [p, f, s, start] = line.split(' ');\n"
        "    const text = (h) => Buffer.from(h, 'hex').toString('utf8');\n"
        "    const re = new RegExp(text(p), 'g' + (f & 2 ? 'i' : '') + (f & 4 ? 'm' : ''));\n"
        "    re.lastIndex = Number(start);\n"
        "    const m = re.exec(text(s));\n"
        "    const esc = (g) => g.replace(/\\n/g, '\\\\n').replace(/\\r/g, '\\\\r');\n"
        "    out.push(m === null ? 'none' : Array.from(m, g => g === undefined ? '-' : esc(g)).join('|'));\n"
        "}\n"
        "process.stdout.write(out.map(l => l + '\\n').join(''));\n";
    expectPeer(kPeerCases, askPeer(node, script, "peer.js", kPeerCases), "node");
}

// Python's re with re.ASCII, so that \d, \w and \b mean what they mean here, on the cases
// where both read the syntax alike. The two differ, on purpose, in: captures inside a repeated
// group (reset on each repetition here, kept in Python); a back-reference to a group that has
// not matched (empty here, a failure in Python); repetitions of an empty match (tried here,
// stopped in Python); "[]" and "[^]" (an empty and an all-matching class here); "{,n}" (a
// literal here); "$" before a final line feed (no match here); "\c" control escapes (here
// only); and carriage return and U+2028/U+2029 as line ends, for "." and for "^" and "$" in
// multi-line mode (here only).
TEST(RegExpMatch, AgreesWithPythonRe)
{
    const char* python = "/usr/bin/python3";
    if (::access(python, X_OK) != 0)
        GTEST_SKIP() << "no " << python;
    std::vector<PeerCase> shared;
    for (const PeerCase& c : kPeerCases)
        if (c.python)
            shared.push_back(c);
    const char* script = "import re, sys\n"
                         "for line in open(sys.argv[1]):\n"
                         "    p, f, s, start = line.split(' ')\n"
                         "    f = int(f)\n"
                         "    flags = re.ASCII | (re.I if f & 2 else 0) | (re.M if f & 4 else 0)\n"
                         "    s = bytes.fromhex(s).decode()\n"
                         "    m = re.compile(bytes.fromhex(p).decode(), flags).search(s, int(start))\n"
                         "    if m is None:\n"
                         "        print('none')\n"
                         "    else:\n"
                         "        print('|'.join('-' if g is None else g.replace('\\n', '\\\\n').replace('\\r', '\\\\r') for g in (m.group(0),) + m.groups()))\n";
    expectPeer(shared, askPeer(python, script, "peer.py", shared), "python");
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
