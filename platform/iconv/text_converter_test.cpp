#include "platform/iconv/text_converter.h"

#include <gtest/gtest.h>

#include <cstring>

using velmor::platform::ConvertResult;
using velmor::platform::TextConverter;
using velmor::platform::TextEncodings;

TEST(TextEncodings, FindsSetsByAnyCaseAndKeepsTheirNumber) {
    EXPECT_GT(TextEncodings::count(), 0);
    int32_t sjis = TextEncodings::find("sjis");
    ASSERT_GE(sjis, 0);
    EXPECT_EQ(TextEncodings::find("SJIS"), sjis);
    EXPECT_EQ(TextEncodings::internetName(sjis), "SJIS");
    EXPECT_EQ(TextEncodings::find("NO-SUCH-SET"), -1);
    EXPECT_EQ(TextEncodings::find(""), -1);
    EXPECT_EQ(TextEncodings::internetName(-1), "");
    EXPECT_EQ(TextEncodings::internetName(1 << 20), "");
}

TEST(TextConverter, ConvertsShiftJisBothWays) {
    TextConverter in(TextEncodings::find("SHIFT_JIS"), TextConverter::kToUnicode);
    ASSERT_TRUE(in.valid());
    const unsigned char src[] = {'A', 0x82, 0xA0};  // 'A', HIRAGANA LETTER A
    char16_t dst[8];
    size_t srcBytes = sizeof src, dstBytes = sizeof dst;
    EXPECT_EQ(in.convert(src, srcBytes, dst, dstBytes), ConvertResult::kOk);
    EXPECT_EQ(srcBytes, 3u);
    ASSERT_EQ(dstBytes, 4u);
    EXPECT_EQ(dst[0], u'A');
    EXPECT_EQ(dst[1], u'\u3042');

    TextConverter out(TextEncodings::find("SHIFT_JIS"), TextConverter::kFromUnicode);
    char bytes[8];
    size_t units = 4, room = sizeof bytes;
    EXPECT_EQ(out.convert(dst, units, bytes, room), ConvertResult::kOk);
    ASSERT_EQ(room, 3u);
    EXPECT_EQ(0, std::memcmp(bytes, src, 3));
}

TEST(TextConverter, ReportsIncompleteMalformedFullAndUnmappable) {
    int32_t sjis = TextEncodings::find("SJIS");
    char16_t dst[8];
    {
        TextConverter in(sjis, TextConverter::kToUnicode);
        const unsigned char cut[] = {'A', 0x82};
        size_t s = sizeof cut, d = sizeof dst;
        EXPECT_EQ(in.convert(cut, s, dst, d), ConvertResult::kIncomplete);
        EXPECT_EQ(s, 1u);
        EXPECT_EQ(d, 2u);
        // The left byte completes with the next piece.
        const unsigned char rest[] = {0x82, 0xA0};
        s = sizeof rest;
        d = sizeof dst;
        EXPECT_EQ(in.convert(rest, s, dst, d), ConvertResult::kOk);
        EXPECT_EQ(dst[0], u'\u3042');
    }
    {
        TextConverter in(TextEncodings::find("UTF-8"), TextConverter::kToUnicode);
        const unsigned char bad[] = {'a', 0xFF, 'b'};
        size_t s = sizeof bad, d = sizeof dst;
        EXPECT_EQ(in.convert(bad, s, dst, d), ConvertResult::kMalformed);
        EXPECT_EQ(s, 1u);
        EXPECT_EQ(d, 2u);
    }
    {
        TextConverter in(sjis, TextConverter::kToUnicode);
        const char text[] = "abcdef";
        size_t s = 6, d = 4;
        EXPECT_EQ(in.convert(text, s, dst, d), ConvertResult::kOutputFull);
        EXPECT_EQ(s, 2u);
        EXPECT_EQ(d, 4u);
    }
    {
        TextConverter out(TextEncodings::find("ISO-8859-2"), TextConverter::kFromUnicode);
        const char16_t src[] = {u'x', u'\u4E00'};
        char bytes[4];
        size_t s = sizeof src, d = sizeof bytes;
        EXPECT_EQ(out.convert(src, s, bytes, d), ConvertResult::kMalformed);
        EXPECT_EQ(s, 2u);
        EXPECT_EQ(d, 1u);
    }
    TextConverter none(-1, TextConverter::kToUnicode);
    EXPECT_FALSE(none.valid());
    size_t s = 1, d = 2;
    EXPECT_EQ(none.convert("a", s, dst, d), ConvertResult::kFailed);
}
