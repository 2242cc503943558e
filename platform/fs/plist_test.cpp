#include "platform/fs/plist.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/testing/temp_root.h"

namespace {

using platform::plist::Array;
using platform::plist::Dictionary;
using platform::plist::Value;

Value sample() {
    Dictionary inner{{"flag", Value(false)}, {"n", Value(int64_t(-9007199254740993))}};
    return Value(Dictionary{
        {"CFBundleIdentifier", Value("com.example.app")},
        {"amp & <lt> \"q\"", Value("tab\there\nline\rcr")},
        {"caf\xC3\xA9", Value("\xE2\x82\xAC")},
        {"count", Value(42)},
        {"ratio", Value(0.1)},
        {"yes", Value(true)},
        {"when", Value::date(86400.0 * 365)},
        {"blob", Value(std::vector<uint8_t>{0, 1, 2, 254, 255})},
        {"list", Value(Array{Value("a"), Value(1), Value(Array{}), Value(Dictionary{})})},
        {"inner", Value(inner)},
    });
}

std::string runPython(const std::string& script) {
    const std::string command = "/usr/bin/python3 -c '" + script + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return "popen failed";
    std::string out;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    ::pclose(pipe);
    return out;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Plist, WrittenValueReadsBackEqual) {
    velmor::testing::TempDir dir;
    const std::string path = dir.file("a.plist");
    ASSERT_TRUE(platform::plist::writeFile(path, sample()));
    auto back = platform::plist::readFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sample());
}

TEST(Plist, PythonPlistlibReadsWhatWeWrite) {
    velmor::testing::TempDir dir;
    const std::string path = dir.file("a.plist");
    ASSERT_TRUE(platform::plist::writeFile(path, sample()));
    const std::string out = runPython(
        "import plistlib,datetime\n"
        "d=plistlib.load(open(\"" + path + "\",\"rb\"))\n"
        "print(d[\"CFBundleIdentifier\"], d[\"count\"], d[\"ratio\"], d[\"yes\"], list(d[\"blob\"]))\n"
        "print(repr(d[\"amp & <lt> \\\"q\\\"\"]), d[\"caf\\u00e9\"] == \"\\u20ac\")\n"
        "print(d[\"when\"].isoformat(), d[\"inner\"], d[\"list\"])\n");
    EXPECT_EQ(out,
              "com.example.app 42 0.1 True [0, 1, 2, 254, 255]\n"
              "'tab\\there\\nline\\rcr' True\n"
              "2002-01-01T00:00:00 {'flag': False, 'n': -9007199254740993} ['a', 1, [], {}]\n");
}

TEST(Plist, WeReadWhatPythonPlistlibWrites) {
    velmor::testing::TempDir dir;
    const std::string path = dir.file("py.plist");
    const std::string out = runPython(
        "import plistlib,datetime\n"
        "v={\"s\":\"x<y\",\"i\":-5,\"r\":2.5,\"t\":True,\"d\":b\"\\x00hello\",\"a\":[1,\"two\",{\"k\":False}],"
        "\"when\":datetime.datetime(2001,1,2,0,0,0),\"e\":{}}\n"
        "plistlib.dump(v, open(\"" + path + "\",\"wb\"))\n");
    ASSERT_EQ(out, "");
    auto back = platform::plist::readFile(path);
    ASSERT_TRUE(back);
    const Value expected(Dictionary{
        {"s", Value("x<y")},
        {"i", Value(-5)},
        {"r", Value(2.5)},
        {"t", Value(true)},
        {"d", Value(std::vector<uint8_t>{0, 'h', 'e', 'l', 'l', 'o'})},
        {"a", Value(Array{Value(1), Value("two"), Value(Dictionary{{"k", Value(false)}})})},
        {"when", Value::date(86400)},
        {"e", Value(Dictionary{})},
    });
    EXPECT_EQ(*back, expected);
}

TEST(Plist, MalformedDocumentsAreRefused) {
    const char* bad[] = {
        "",
        "not xml",
        "<plist><dict><key>a</key></dict></plist>",                     // key without value
        "<plist><dict><string>a</string></dict></plist>",               // value without key
        "<plist><integer>1x</integer></plist>",
        "<plist><integer>99999999999999999999</integer></plist>",
        "<plist><date>yesterday</date></plist>",
        "<plist><data>!!!</data></plist>",
        "<plist><true>x</true></plist>",
        "<plist><widget/></plist>",
        "<plist><array><key>k</key></array></plist>",                   // a key outside a dictionary
        "<key>k</key>",
        "<plist><key>k</key></plist>",
        "<plist><string>a<b/></string></plist>",
        "<plist><string>a</string><string>b</string></plist>",          // two top-level values
        "<plist><dict><key>a</key><string>b</string>",                  // unterminated
    };
    for (const char* text : bad) EXPECT_FALSE(platform::plist::parseXML(text)) << text;
}

TEST(Plist, EveryTruncatedDocumentIsRefused) {
    const std::string full = *platform::plist::toXML(sample());
    const size_t end = full.rfind("</plist>");
    for (size_t n = 0; n < end; ++n) EXPECT_FALSE(platform::plist::parseXML(full.substr(0, n))) << n;
    EXPECT_TRUE(platform::plist::parseXML(full));
}

TEST(Plist, TextThatXmlCannotCarryIsNotWritten) {
    EXPECT_FALSE(platform::plist::toXML(Value(std::string("bell\x07"))));
    velmor::testing::TempDir dir;
    EXPECT_FALSE(platform::plist::writeFile(dir.file("x.plist"), Value(Dictionary{{"k", Value("\x01")}})));
    struct stat st {};
    EXPECT_NE(::stat(dir.file("x.plist").c_str(), &st), 0);
}

TEST(Plist, ReplacingAFileKeepsItsMode) {
    velmor::testing::TempDir dir;
    const std::string path = dir.file("m.plist");
    ASSERT_TRUE(platform::plist::writeFile(path, Value(Dictionary{})));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(platform::plist::writeFile(path, Value(Dictionary{{"k", Value(1)}})));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(slurp(path).find("<integer>1</integer>"), std::string::npos);
}

TEST(Plist, PackageInfoFromInfoPlistOrPkgInfo) {
    velmor::testing::TempDir dir;
    const std::string a = dir.file("A.app"), b = dir.file("B.app"), c = dir.file("C");
    ASSERT_EQ(::mkdir(a.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((a + "/Contents").c_str(), 0755), 0);
    ASSERT_TRUE(platform::plist::writeFile(
        a + "/Contents/Info.plist",
        Value(Dictionary{{"CFBundlePackageType", Value("APPL")}, {"CFBundleSignature", Value("Vlmr")}})));
    ASSERT_EQ(::mkdir(b.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((b + "/Contents").c_str(), 0755), 0);
    std::ofstream(b + "/Contents/PkgInfo") << "FMWK????";
    ASSERT_EQ(::mkdir(c.c_str(), 0755), 0);

    uint32_t type = 0, creator = 0;
    ASSERT_TRUE(platform::plist::packageInfo(a, type, creator));
    EXPECT_EQ(type, 0x4150504Cu);
    EXPECT_EQ(creator, 0x566C6D72u);
    ASSERT_TRUE(platform::plist::packageInfo(b, type, creator));
    EXPECT_EQ(type, 0x464D574Bu);
    EXPECT_EQ(creator, 0x3F3F3F3Fu);
    type = creator = 7;
    EXPECT_FALSE(platform::plist::packageInfo(c, type, creator));
    EXPECT_EQ(type, 7u);
}

}  // namespace
