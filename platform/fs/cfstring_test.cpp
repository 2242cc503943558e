#include "platform/fs/cfstring.h"

#include <gtest/gtest.h>

namespace {

using platform::cf::String;

TEST(CfString, Utf8RoundTripsThroughUtf16) {
    const std::string texts[] = {"", "plain", "caf\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80 smile"};
    for (const std::string& t : texts) {
        auto units = String::decodeUTF8(t);
        ASSERT_TRUE(units) << t;
        EXPECT_EQ(String(*units).toUTF8(), t);
    }
    EXPECT_EQ(String::decodeUTF8("\xF0\x9F\x98\x80")->size(), 2u);  // a surrogate pair
}

TEST(CfString, MalformedUtf8IsRefused) {
    const std::string bad[] = {"\xFF", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\x80"};
    for (const std::string& t : bad) EXPECT_FALSE(String::decodeUTF8(t)) << t.size();
}

TEST(CfString, UnpairedSurrogateCannotBecomeUtf8) {
    EXPECT_FALSE(String(std::u16string(1, char16_t(0xD800))).toUTF8());
    EXPECT_FALSE(String(u"a\xDC00").toUTF8());
}

TEST(CfString, ComparisonWithAndWithoutCase) {
    struct Case {
        const char* a;
        const char* b;
        bool equalFolded;
        bool equalExact;
    };
    const Case cases[] = {
        {"Name", "name", true, false},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", true, false},  // Latin-1 letters
        {"\xD0\x94", "\xD0\xB4", true, false},                    // Cyrillic
        {"abc", "abd", false, false},
        {"ab", "abc", false, false},
        {"same", "same", true, true},
    };
    for (const Case& c : cases) {
        String a(*String::decodeUTF8(c.a)), b(*String::decodeUTF8(c.b));
        EXPECT_EQ(a.compare(b, true) == 0, c.equalFolded) << c.a << " " << c.b;
        EXPECT_EQ(a.compare(b, false) == 0, c.equalExact) << c.a << " " << c.b;
    }
    EXPECT_LT(String(u"ab").compare(String(u"abc"), false), 0);
}

}  // namespace
