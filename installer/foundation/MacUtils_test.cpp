#include "installer/foundation/MacUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "platform/testing/temp_root.h"

namespace {

using platform::plist::Value;

void expectConversionError(const std::function<void()>& f) {
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to convert std::string to CFString.");
    }
}

TEST(MacUtilsText, Conversions) {
    EXPECT_EQ(MacUtils::CFStringRefToUTF8StdString(MacUtils::UTF8StdStringCreateCFStringRef("")), "");
    EXPECT_EQ(MacUtils::UTF8StdStringCreateCFStringRef("")->length(), 0u);
    EXPECT_TRUE(MacUtils::UTF8StringToVectorUniChar("").empty());
    const std::string text = "Caf\xC3\xA9 \xF0\x9F\x98\x80";
    EXPECT_EQ(MacUtils::CFStringRefToUTF8StdString(MacUtils::UTF8StdStringCreateCFStringRef(text)), text);
    EXPECT_EQ(MacUtils::UTF8StringToVectorUniChar(text),
              (std::vector<UniChar>{'C', 'a', 'f', 0xE9, ' ', 0xD83D, 0xDE00}));
    const std::string withZero("ab\0cd", 5);
    EXPECT_EQ(MacUtils::CFStringRefToUTF8StdString(MacUtils::UTF8StdStringCreateCFStringRef(withZero)), "ab");
    EXPECT_EQ(MacUtils::UTF8StringToVectorUniChar(withZero).size(), 2u);
}

TEST(MacUtilsText, TextThatIsNotUtf8Throws) {
    const std::string bad = "bad\xFF";
    expectConversionError([&] { MacUtils::UTF8StdStringCreateCFStringRef(bad); });
    expectConversionError([&] { MacUtils::UTF8StringToVectorUniChar(bad); });
    CFMutableDictionaryRef m;
    CFDictionaryRef d;
    unsigned long type = 0, creator = 0;
    expectConversionError([&] { MacUtils::ReadPropertyListFile(bad, m); });
    expectConversionError([&] { MacUtils::ReadPropertyListFile(bad, d); });
    expectConversionError([&] { MacUtils::WritePropertyListFile(bad, d); });
    expectConversionError([&] { MacUtils::GetPackageInfo(bad, type, creator); });
}

TEST(MacUtilsText, UnconvertibleUnitsThrowRatherThanTruncate) {
    auto lone = std::make_shared<const platform::cf::String>(std::u16string(u"ok\xD800"));
    try {
        MacUtils::CFStringRefToUTF8StdString(lone);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to get length of CFStringRef in conversion to std::string");
    }
}

TEST(MacUtilsText, PosixNamesToFileManagerNames) {
    std::string out;
    EXPECT_TRUE(MacUtils::ConvertPOSIXNameToHFSName("a:b::c", out));
    EXPECT_EQ(out, "a/b//c");
    EXPECT_TRUE(MacUtils::ConvertPOSIXNameToHFSName("", out));
    EXPECT_EQ(out, "");
}

TEST(MacUtilsPlist, WriteThenReadBothForms) {
    velmor::testing::TempDir dir;
    const std::string path = dir.file("Info.plist");
    auto dict = std::make_shared<platform::plist::Dictionary>();
    (*dict)["CFBundleVersion"] = Value("1.0.2");
    (*dict)["Nested"] = Value(platform::plist::Dictionary{{"list", Value(platform::plist::Array{Value(1)})}});
    ASSERT_TRUE(MacUtils::WritePropertyListFile(path, dict));

    CFMutableDictionaryRef mutableOut;
    ASSERT_TRUE(MacUtils::ReadPropertyListFile(path, mutableOut));
    EXPECT_EQ(*mutableOut, *dict);
    mutableOut->at("Nested").dictionary()["added"] = Value(true);  // the mutable form is editable throughout
    CFDictionaryRef immutableOut;
    ASSERT_TRUE(MacUtils::ReadPropertyListFile(path, immutableOut));
    EXPECT_EQ(*immutableOut, *dict);

    FILE* py = ::popen(("/usr/bin/python3 -c 'import plistlib;d=plistlib.load(open(\"" + path +
                        "\",\"rb\"));print(d[\"CFBundleVersion\"],d[\"Nested\"])'")
                           .c_str(),
                       "r");
    ASSERT_NE(py, nullptr);
    char buf[256] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, py);
    ::pclose(py);
    EXPECT_EQ(std::string(buf, n), "1.0.2 {'list': [1]}\n");
}

TEST(MacUtilsPlist, UnreadableFilesLeaveTheOutParameter) {
    velmor::testing::TempDir dir;
    std::ofstream(dir.file("junk.plist")) << "<plist><dict><key>a</key>";
    std::ofstream(dir.file("array.plist")) << "<plist><array><string>a</string></array></plist>";
    auto keep = std::make_shared<const platform::plist::Dictionary>(platform::plist::Dictionary{{"k", Value(1)}});
    for (const char* name : {"missing.plist", "junk.plist", "array.plist", ""}) {
        CFDictionaryRef out = keep;
        EXPECT_FALSE(MacUtils::ReadPropertyListFile(name[0] ? dir.file(name) : std::string(), out)) << name;
        EXPECT_EQ(out, keep);
    }
    EXPECT_FALSE(MacUtils::WritePropertyListFile(dir.file("no/folder/x.plist"), keep));
}

TEST(MacUtilsPlist, PackageInfoOfABundle) {
    velmor::testing::TempDir dir;
    ::mkdir(dir.file("App.app").c_str(), 0755);
    ::mkdir(dir.file("App.app/Contents").c_str(), 0755);
    std::ofstream(dir.file("App.app/Contents/PkgInfo")) << "APPLVlmr";
    unsigned long type = 0, creator = 0;
    ASSERT_TRUE(MacUtils::GetPackageInfo(dir.file("App.app"), type, creator));
    EXPECT_EQ(type, 0x4150504CUL);
    EXPECT_EQ(creator, 0x566C6D72UL);
    type = creator = 1;
    EXPECT_FALSE(MacUtils::GetPackageInfo(dir.file("missing"), type, creator));
    EXPECT_EQ(type, 1UL);
}

}  // namespace
