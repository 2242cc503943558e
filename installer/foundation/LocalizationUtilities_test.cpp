#include "installer/foundation/LocalizationUtilities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/testing/temp_root.h"

TEST(LocalizationUtilities, ConvertsTagsAsTheTableAndItsFallbacksSay) {
    struct Case {
        const char* tag;
        const char* code;
    } cases[] = {
        {"en", "en_US"},    {"EN", "en_US"},    {"en-us", "en_US"},  {"fr-FR", "fr_FR"}, {"fr_fr", "fr_FR"},
        {"ja-JP-mac", "ja_JP"}, {"fr_CA", "fr_FR"}, {"koKR", "ko_KR"}, {"ko_KR", "ko_KR"}, {"JA", "ja_JP"},
        {"de", "en_US"},    {"de-DE", "en_US"}, {"zh_CN", "en_US"},  {"", "en_US"},      {"f", "en_US"},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalizationUtilities::Convert1766ToVelmorLanguage(c.tag), c.code) << c.tag;
}

namespace {

void MakeLocalization(const std::string& bundle, const std::string& name, const std::string& body) {
    std::string folder = bundle + "/Contents/Resources/" + name + ".lproj";
    ::mkdir((bundle).c_str(), 0755);
    ::mkdir((bundle + "/Contents").c_str(), 0755);
    ::mkdir((bundle + "/Contents/Resources").c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
    std::ofstream(folder + "/Localizable.strings")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" << body << "</dict></plist>\n";
}

}  // namespace

TEST(LocalizationUtilities, UserInterfaceLanguageFromTheBundlesStringTable) {
    velmor::testing::TempDir dir;
    std::string bundle = dir.file("Setup.app");
    MakeLocalization(bundle, "en", "<key>VELMOR_LANGUAGE_ISO</key><string>en_US</string>");
    MakeLocalization(bundle, "fr", "<key>Other</key><string>x</string><key>VELMOR_LANGUAGE_ISO</key><string>fr_FR</string>");
    MakeLocalization(bundle, "ja", "<key>Other</key><string>no language key</string>");

    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    std::string language = "untouched";
    ::setenv("LANG", "fr_CA.UTF-8", 1);
    ASSERT_TRUE(LocalizationUtilities::GetUserInterfaceLanguage(bundle, language));
    EXPECT_EQ(language, "fr_FR");
    ::setenv("LANGUAGE", "ja:fr", 1);
    ASSERT_TRUE(LocalizationUtilities::GetUserInterfaceLanguage(bundle, language));
    EXPECT_EQ(language, "en_US");  // the Japanese table lacks the key
    ::setenv("LANGUAGE", "de", 1);
    ::setenv("LANG", "C", 1);
    ASSERT_TRUE(LocalizationUtilities::GetUserInterfaceLanguage(bundle, language));
    EXPECT_EQ(language, "en_US");
    ::unsetenv("LANGUAGE");
    ::unsetenv("LANG");

    language = "untouched";
    EXPECT_FALSE(LocalizationUtilities::GetUserInterfaceLanguage(dir.file("Missing.app"), language));
    EXPECT_EQ(language, "untouched");
    // A test program lives in no bundle.
    EXPECT_FALSE(LocalizationUtilities::GetUserInterfaceLanguage(language));
    EXPECT_EQ(language, "untouched");
}
