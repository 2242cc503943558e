#include <gtest/gtest.h>

#include <cstring>

#include "platform/testing/temp_root.h"
#include "uploadagent/MD5Hash.h"
#include "uploadagent/tests/test_server.h"

namespace {

std::string hex(const std::array<uint8_t, 16>& d) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : d) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

TEST(MD5Hash, MatchesRfc1321Vectors) {
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
                 {"a", "0cc175b9c0f1b6a831c399e269772661"},
                 {"abc", "900150983cd24fb0d6963f7d28e17f72"},
                 {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                 {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                  "57edf4a22be3c955ac49da2e2107b67a"}};
    for (const Case& c : cases) EXPECT_EQ(hex(MD5Hash::Digest(c.text, std::strlen(c.text))), c.digest) << c.text;
}

TEST(MD5Hash, DigestTextOfAbcIsTheBase64OfTheVector) {
    EXPECT_EQ(MD5Hash::GetMD5Base64("abc"), "kAFQmDzST7DWlj99KOF/cg==");
}

TEST(MD5Hash, AgreesWithMd5sumAcrossBlockBoundaries) {
    velmor::testing::TempDir dir;
    for (size_t length : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u, 100000u}) {
        std::string text;
        for (size_t i = 0; i < length; ++i) text += char((i * 131 + 7) & 0xFF);
        ferrytest::writeFile(dir.file("in"), text);
        ferrytest::RunResult r = ferrytest::run("/usr/bin/md5sum", {dir.file("in")});
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(hex(MD5Hash::Digest(text.data(), text.size())), r.out.substr(0, 32)) << length;
    }
}

TEST(MD5Hash, DigestTextIsAlways24CharactersEndingInPadding) {
    bool sawPlus = false, sawSlash = false;
    for (int i = 0; i < 2000; ++i) {
        std::string t = MD5Hash::GetMD5Base64("name" + std::to_string(i));
        ASSERT_EQ(t.size(), 24u);
        EXPECT_EQ(t.substr(22), "==");
        sawPlus |= t.find('+') != std::string::npos;
        sawSlash |= t.find('/') != std::string::npos;
    }
    EXPECT_TRUE(sawPlus);
    EXPECT_TRUE(sawSlash);
}

TEST(MD5Hash, EmptyTextIsRefused) { EXPECT_THROW(MD5Hash::GetMD5Base64(""), std::invalid_argument); }

}  // namespace
