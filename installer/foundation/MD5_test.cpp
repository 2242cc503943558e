#include "platform/md5.h"

#include <gtest/gtest.h>

#include <random>

#include "installer/foundation/TestPeers.h"
#include "installer/foundation/VRKUtils.h"

namespace {

std::string hex(const std::string& text) { return VRK::HexDigest(velmor::md5(text.data(), text.size())); }

TEST(MD5, PassesTheRfc1321Suite) {
    const std::pair<std::string, std::string> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (auto const& [text, digest] : suite) EXPECT_EQ(hex(text), digest) << text;
}

TEST(MD5, AgreesWithMd5sumAcrossBlockBoundaries) {
    std::mt19937 random(7);
    for (size_t size : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, 100000u}) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        EXPECT_EQ(hex(bytes), testpeers::md5sum(bytes)) << size;
    }
}

TEST(MD5, SplitUpdatesGiveTheSameDigestAndFinalResets) {
    std::string text(1000, 'x');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    velmor::md5_t context;
    for (size_t at = 0, step = 1; at < text.size(); at += step, step = step * 2 + 1)
        context.update(text.data() + at, std::min(step, text.size() - at));
    EXPECT_EQ(VRK::HexDigest(context.final()), hex(text));
    EXPECT_EQ(VRK::HexDigest(context.final()), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(HexMD5Digest, OverCharactersAndStrings) {
    std::string empty;
    EXPECT_EQ(VRK::HexMD5Digest(empty.begin(), empty.end()), "");
    std::string abc = "abc";
    EXPECT_EQ(VRK::HexMD5Digest(abc.begin(), abc.end()), "900150983cd24fb0d6963f7d28e17f72");
    std::vector<std::string> parts = {"message ", "digest"};
    EXPECT_EQ(VRK::HexMD5Digest(parts.begin(), parts.end()), "f96b697d7cb7938d525a2f31aaf161d0");
    std::vector<std::string> blanks = {"", ""};
    EXPECT_EQ(VRK::HexMD5Digest(blanks.begin(), blanks.end()), "");
}

}  // namespace
