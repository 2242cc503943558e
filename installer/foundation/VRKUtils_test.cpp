#include "installer/foundation/VRKUtils.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

using TextToInt = VRK::ChangeDiffTypeImpl<std::string, int>;
using TextToULong = VRK::ChangeDiffTypeImpl<std::string, unsigned long>;
using TextToBool = VRK::ChangeDiffTypeImpl<std::string, bool>;
using ULongToText = VRK::ChangeDiffTypeImpl<unsigned long, std::string>;
using StatusToText = VRK::ChangeDiffTypeImpl<karnStatus, std::string>;

struct DecodeResult {
    bool ok;
    std::string bytes;
};

DecodeResult decode(const std::string& text) {
    DecodeResult r{false, {}};
    VRK::Base64Decode(text.begin(), text.end(), std::back_inserter(r.bytes), r.ok);
    return r;
}

TEST(Base64Decode, Rfc4648Vectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},         {"Zg==", "f"},         {"Zm8=", "fo"},         {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"}, {"Zm9vYmFy", "foobar"},
    };
    for (auto const& [text, bytes] : vectors) {
        DecodeResult r = decode(text);
        EXPECT_TRUE(r.ok) << text;
        EXPECT_EQ(r.bytes, bytes) << text;
    }
}

TEST(Base64Decode, SkipsWhiteSpaceAndLineBreaks) {
    std::string payload;
    for (int i = 0; i < 200; ++i) payload += static_cast<char>(i);
    std::string encoded;
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < payload.size(); i += 3) {
        unsigned v = unsigned(uint8_t(payload[i])) << 16;
        if (i + 1 < payload.size()) v |= unsigned(uint8_t(payload[i + 1])) << 8;
        if (i + 2 < payload.size()) v |= unsigned(uint8_t(payload[i + 2]));
        encoded += kAlphabet[(v >> 18) & 63];
        encoded += kAlphabet[(v >> 12) & 63];
        encoded += i + 1 < payload.size() ? kAlphabet[(v >> 6) & 63] : '=';
        encoded += i + 2 < payload.size() ? kAlphabet[v & 63] : '=';
    }
    std::string wrapped;
    for (size_t i = 0; i < encoded.size(); i += 76) wrapped += encoded.substr(i, 76) + "\r\n";
    wrapped = " \t" + wrapped;
    DecodeResult r = decode(wrapped);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, payload);
}

TEST(Base64Decode, PaddingRulesAndFailures) {
    struct Case {
        const char* text;
        bool ok;
        const char* bytes;
    };
    const Case cases[] = {
        {"Zg==Zm8=", true, "ffo"},      // decoding goes on after a padded group
        {"Z===", false, ""},            // "=" in the second place
        {"=Zm9", false, ""},            // "=" in the first place
        {"Zg=v", false, ""},            // third "=" needs a fourth
        {"Zm9vYmF", false, "foo"},      // three left over, after the bytes before were written
        {"Zm9v:mFy", false, "foo"},     // a byte outside the alphabet is an error, not a zero
        {"Zm9v-_Fy", false, "foo"},
        {"Zm9v\x80", false, "foo"},
    };
    for (const Case& c : cases) {
        DecodeResult r = decode(c.text);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        EXPECT_EQ(r.bytes, c.bytes) << c.text;
    }
    std::vector<unsigned char> bytes;
    bool ok = false;
    std::string text = "AP8=";
    VRK::Base64Decode(text.begin(), text.end(), std::back_inserter(bytes), ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0x00, 0xff}));
}

TEST(ChangeType, TextToInt) {
    const std::pair<const char*, bool> cases[] = {
        {"42", true},  {"-42", true},  {"+42", true},  {"42 ", false}, {" 42", false}, {"4x", false},
        {"", false},   {"-", false},   {"2147483647", true}, {"2147483648", false}, {"-2147483648", true},
        {"-2147483649", false},
    };
    for (auto [text, ok] : cases) {
        int value = 7;
        EXPECT_EQ(TextToInt::ChangeType(std::string(text), value), ok) << text;
        if (ok) {
            EXPECT_EQ(std::to_string(value), std::string(text[0] == '+' ? text + 1 : text));
        } else {
            EXPECT_EQ(value, 7) << text;
        }
    }
}

TEST(ChangeType, TextToUnsignedLongAndBool) {
    unsigned long ul = 5;
    EXPECT_TRUE(TextToULong::ChangeType(std::string("18446744073709551615"), ul));
    EXPECT_EQ(ul, 18446744073709551615ul);
    EXPECT_FALSE(TextToULong::ChangeType(std::string("18446744073709551616"), ul));
    EXPECT_FALSE(TextToULong::ChangeType(std::string("-1"), ul));
    EXPECT_EQ(ul, 18446744073709551615ul);

    const std::pair<const char*, int> bools[] = {{"1", 1}, {"0", 0}, {"true", -1}, {"false", -1}, {"2", -1},
                                                 {"", -1}, {" 1", -1}};
    for (auto [text, expected] : bools) {
        bool value = false;
        bool ok = TextToBool::ChangeType(std::string(text), value);
        EXPECT_EQ(ok, expected >= 0) << text;
        if (ok) {
            EXPECT_EQ(value, expected == 1) << text;
        }
    }
}

TEST(ChangeType, NumbersAndStatusesToText) {
    std::string text = "unchanged";
    EXPECT_TRUE(ULongToText::ChangeType(4294967296ul, text));
    EXPECT_EQ(text, "4294967296");
    karnStatus status = karnStatusBusy;
    EXPECT_TRUE(StatusToText::ChangeType(status, text));
    EXPECT_EQ(text, "14");
}

}  // namespace
