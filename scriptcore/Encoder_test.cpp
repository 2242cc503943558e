#include "scriptcore/Encoder.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "scriptcore/testing/LibraryEnvironment.h"
#include "scriptcore/InitTerm.h"
#include "scriptcore/StringFormat.h"

using QzCore::Encoder;
using QzCore::String;
using Bytes = std::vector<unsigned char>;
using Units = std::u16string;

namespace {

std::string text(const String& s) {
    std::string out;
    for (int i = 0; i < s.length(); ++i) out.push_back(static_cast<char>(s[i]));
    return out;
}

struct Decoded {
    Units units;
    int status;
    int consumed;
};

Decoded decodeWith(const char* name, const Bytes& bytes, int room = 64) {
    Encoder* enc = Encoder::get(name);
    EXPECT_NE(enc, nullptr) << name;
    if (!enc) return {};
    std::vector<char16_t> dst(static_cast<size_t>(room) + 1);
    int srcLen = static_cast<int>(bytes.size()), dstLen = room;
    int status = enc->toUnicode(reinterpret_cast<const char*>(bytes.data()), srcLen, dst.data(), dstLen, false);
    return {Units(dst.data(), static_cast<size_t>(dstLen)), status, srcLen};
}

struct Encoded {
    Bytes bytes;
    int status;
    int consumed;
};

Encoded encodeWith(const char* name, const Units& units, int room = 64) {
    Encoder* enc = Encoder::get(name);
    EXPECT_NE(enc, nullptr) << name;
    if (!enc) return {};
    std::vector<char> dst(static_cast<size_t>(room) + 1);
    int srcLen = static_cast<int>(units.size()), dstLen = room;
    int status = enc->toMBCS(units.data(), srcLen, dst.data(), dstLen, false);
    return {Bytes(dst.begin(), dst.begin() + dstLen), status, srcLen};
}

// glibc's iconv as the peer: bytes of one set to another, or nothing when it refuses.
bool viaIconv(const char* to, const char* from, const std::string& in, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string buf(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = buf.data();
    size_t dstLeft = buf.size();
    size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return false;
    out.assign(buf.data(), buf.size() - dstLeft);
    return true;
}

}  // namespace

TEST(EncoderRegistry, FindsBuiltInsByNormalisedNames) {
    ASSERT_NE(Encoder::getUtf8(), nullptr);
    for (const char* name : {"UTF-8", "utf_8", "Utf-8", "X-UTF-8", "UTF8", "unicode-2-0-utf-8"}) {
        EXPECT_EQ(Encoder::get(name), Encoder::getUtf8()) << name;
    }
    EXPECT_EQ(Encoder::get(u"x-utf_8"), Encoder::getUtf8());
    EXPECT_EQ(Encoder::get(""), Encoder::getDefault());
    EXPECT_EQ(Encoder::get(static_cast<const char*>(nullptr)), Encoder::getDefault());
    EXPECT_EQ(Encoder::get("NO-SUCH-SET"), nullptr);
    EXPECT_EQ(Encoder::get("US-ASCII"), Encoder::getAscii());
    EXPECT_EQ(Encoder::get("ansi_x3.4-1968"), Encoder::getAscii());
    EXPECT_EQ(Encoder::get("BINARY"), Encoder::getBinary());
    EXPECT_EQ(Encoder::get("UTF-32"), Encoder::getUtf32());
    EXPECT_EQ(Encoder::get("UCS-4LE")->bytesPerChar, 4u);
    EXPECT_EQ(Encoder::get("UTF-16BE")->bytesPerChar, 2u);
    EXPECT_EQ(Encoder::getUtf8()->bytesPerChar, 0u);
    EXPECT_EQ(Encoder::get("latin1")->bytesPerChar, 1u);
}

TEST(EncoderRegistry, EveryListedNameLeadsBackToItsEncoder) {
    const char* mains[] = {"US-ASCII", "BINARY", "CP1252", "ISO-8859-1", "MACINTOSH", "UCS2", "UCS2BE",
                           "UCS2LE", "UCS4", "UCS4BE", "UCS4LE", "UTF-8"};
    for (const char* main : mains) {
        Encoder* enc = Encoder::get(main);
        ASSERT_NE(enc, nullptr) << main;
        String names;
        enc->getEncodings(names);
        String rest = names;
        EXPECT_EQ(text(rest.split(',')), main);
        rest = names;
        while (!rest.isEmpty()) {
            String name = rest.split(',');
            EXPECT_EQ(Encoder::get(name.units()), enc) << text(name);
        }
    }
}

TEST(EncoderRegistry, UniversalEncoderTakesTheWholeNameRow) {
    Encoder* sjis = Encoder::get("SJIS");
    ASSERT_NE(sjis, nullptr);
    String names;
    sjis->getEncodings(names);
    EXPECT_EQ(text(names), "CP932,WINDOWS-932,SJIS,SHIFT-JIS,MS-SJIS,MS-KANJI,MAC-JAPANESE");
    EXPECT_EQ(Encoder::get("MS-KANJI"), sjis);
    EXPECT_EQ(Encoder::get("shift_jis"), sjis);
    EXPECT_EQ(sjis->bytesPerChar, 0u);
    EXPECT_EQ(Encoder::get("CP850")->bytesPerChar, 1u);
    // A name outside the table is kept as it is.
    Encoder* koi = Encoder::get("KOI8-R");
    ASSERT_NE(koi, nullptr);
    koi->getEncodings(names);
    EXPECT_EQ(text(names), "KOI8-R");
}

TEST(EncoderRegistry, AliasesAndReplacement) {
    EXPECT_TRUE(Encoder::addAlias("UTF-8", "my_text"));
    EXPECT_EQ(Encoder::get("MY-TEXT"), Encoder::getUtf8());
    EXPECT_FALSE(Encoder::addAlias("UTF-8", ""));
    EXPECT_FALSE(Encoder::addAlias("NO-SUCH-SET", "other"));
    EXPECT_FALSE(Encoder::addAlias(*Encoder::getUtf8(), nullptr));

    // An encoder registered under all the names of another retires it.
    Encoder* fresh = new QzCore::MacRomanEncoder;
    Encoder::add(*fresh);
    EXPECT_EQ(Encoder::get("MAC-ROMAN"), fresh);
    EXPECT_EQ(Encoder::get("MACINTOSH"), fresh);
}

TEST(EncoderDecoding, TableOfCases) {
    struct Case {
        const char* encoder;
        Bytes bytes;
        Units units;
        int status;
        int consumed;
    } cases[] = {
        {"ASCII", {0x41, 0xE9, 0x42}, u"A\uFFFDB", 37, 3},
        {"BINARY", {0x00, 0xFF}, Units(u"\0\u00FF", 2), 0, 2},
        {"WINDOWS-1252", {0x80}, u"\u20AC", 0, 1},
        {"WINDOWS-1252", {0x81, 0x41}, u"\uFFFDA", 0, 2},
        {"WINDOWS-1252", {0x9F, 0xE9}, u"\u0178\u00E9", 0, 2},
        // Latin-1 keeps the C1 controls.
        {"ISO-8859-1", {0x80, 0x9F, 0xA0}, u"\u0080\u009F\u00A0", 0, 3},
        {"MACINTOSH", {0xDB, 0xF0, 0x41}, u"\u20AC\uF8FFA", 0, 3},
        {"UTF-16LE", {0x41, 0x00, 0x42}, u"A", 38, 2},
        {"UTF-16LE", {0x41}, u"", 38, 0},
        {"UTF-16BE", {0x00, 0x41, 0xD8, 0x3D}, u"A\xD83D", 0, 4},
        {"UTF-16", {0x41, 0x00}, u"A", 0, 2},
        // Values beyond the BMP become surrogate pairs.
        {"UTF-32BE", {0x00, 0x01, 0xF6, 0x00}, u"\U0001F600", 0, 4},
        {"UTF-32LE", {0x00, 0xF6, 0x01, 0x00, 0x41, 0, 0, 0}, u"\U0001F600A", 0, 8},
        {"UTF-32", {0x41, 0, 0, 0, 0x42}, u"A", 38, 4},
        {"UTF-32BE", {0x00, 0x11, 0x00, 0x00}, u"\uFFFD", 37, 4},
        {"UTF-8", {0x61, 0xF0, 0x9F, 0x98, 0x80}, u"a\U0001F600", 0, 5},
        {"UTF-8", {0xC3, 0x28}, u"\uFFFD", 37, 2},
        {"UTF-8", {0x41, 0xE2, 0x82}, u"A", 38, 1},
        {"UTF-8", {0xC0, 0xAF}, u"\uFFFD", 37, 2},
        {"UTF-8", {0xED, 0xA0, 0x80}, u"\xD800", 0, 3},
        {"UTF-8", {0x41, 0xFF, 0x42}, u"A\uFFFD", 37, 2},
        {"UTF-8", {0x80}, u"\uFFFD", 37, 1},
        {"UTF-8", {0xF8, 0x88, 0x80, 0x80, 0x80}, u"\uFFFD", 37, 5},
        {"UTF-8", {0xF4, 0x90, 0x80, 0x80}, u"\uFFFD", 37, 4},
        {"UTF-8", {0xE0, 0x80, 0x80}, u"\uFFFD", 37, 3},
        {"UTF-8", {0xF0, 0x80, 0x80, 0x80}, u"\uFFFD", 37, 4},
        {"UTF-8", {0xC3, 0xA9, 0xE2, 0x82, 0xAC}, u"\u00E9\u20AC", 0, 5},
    };
    for (const Case& c : cases) {
        Decoded d = decodeWith(c.encoder, c.bytes);
        EXPECT_EQ(d.units, c.units) << c.encoder << " case " << (&c - cases);
        EXPECT_EQ(d.status, c.status) << c.encoder << " case " << (&c - cases);
        EXPECT_EQ(d.consumed, c.consumed) << c.encoder << " case " << (&c - cases);
    }
}

TEST(EncoderEncoding, TableOfCases) {
    struct Case {
        const char* encoder;
        Units units;
        Bytes bytes;
        int status;
        int consumed;
        int room;
    } cases[] = {
        {"ASCII", u"A\u00E9", {0x41, '?'}, 37, 2, 64},
        {"BINARY", u"\u1234", {0x34}, 0, 1, 64},
        {"ISO-8859-1", u"\u20AC", {'?'}, 37, 1, 64},
        {"ISO-8859-1", u"\u0085\u00FF", {0x85, 0xFF}, 0, 2, 64},
        {"WINDOWS-1252", u"\u20AC\u2122\u0152\u02DC\u2030", {0x80, 0x99, 0x8C, 0x98, 0x89}, 0, 5, 64},
        // C1 controls have no place in Windows-1252: their bytes are other characters there.
        {"WINDOWS-1252", u"\u0081", {'?'}, 37, 1, 64},
        {"WINDOWS-1252", u"\u0100", {'?'}, 37, 1, 64},
        {"MACINTOSH", u"\u20AC", {0xDB}, 0, 1, 64},
        {"MACINTOSH", u"\u4E00A", {'?', 0x41}, 37, 2, 64},
        {"UTF-16BE", u"A\u20AC", {0x00, 0x41, 0x20, 0xAC}, 0, 2, 64},
        {"UTF-16LE", u"AB", {0x41, 0x00}, 38, 1, 3},
        {"UTF-16LE", u"A", {}, 38, 0, 1},
        {"UTF-32", u"\U0001F600", {0x00, 0xF6, 0x01, 0x00}, 0, 2, 64},
        {"UTF-32BE", u"A", {0, 0, 0, 0x41}, 0, 1, 64},
        {"UTF-32", u"\xDE00", {}, 37, 0, 64},
        {"UTF-32", u"A\xD83D", {0x41, 0, 0, 0}, 37, 1, 64},
        {"UTF-32", u"AB", {0x41, 0, 0, 0}, 38, 1, 7},
        {"UTF-8", u"A\xD83D", {0x41}, 38, 1, 64},
        {"UTF-8", u"\xD83D" u"A", {}, 37, 0, 64},
        {"UTF-8", u"\xDC00", {}, 37, 0, 64},
        {"UTF-8", u"\U0001F600\u20AC\u00E9", {0xF0, 0x9F, 0x98, 0x80, 0xE2, 0x82, 0xAC, 0xC3, 0xA9}, 0, 4, 64},
        // No room for the whole character: stop without an error, the unit left.
        {"UTF-8", u"A\u20AC", {0x41}, 0, 1, 3},
        {"UTF-8", u"AB", {0x41}, 0, 1, 1},
        {"UTF-8", u"AAA\u20ACxyz", {0x41, 0x41, 0x41}, 0, 3, 5},
        {"UTF-8", u"A\u00E9\u20AC\xD83D\xDE00z", {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0x7A}, 0, 6, 64},
    };
    for (const Case& c : cases) {
        Encoded e = encodeWith(c.encoder, c.units, c.room);
        EXPECT_EQ(e.bytes, c.bytes) << c.encoder << " case " << (&c - cases);
        EXPECT_EQ(e.status, c.status) << c.encoder << " case " << (&c - cases);
        EXPECT_EQ(e.consumed, c.consumed) << c.encoder << " case " << (&c - cases);
    }
}

TEST(EncoderLengths, ExactForFixedWidthAndUtf8) {
    Encoder* utf8 = Encoder::getUtf8();
    int n = 0;
    const char a[] = "\x61\xF0\x9F\x98\x80";
    EXPECT_EQ(utf8->getUnicodeLength(a, 5, n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(utf8->getUnicodeLength("a\xFF", 2, n), 37);
    EXPECT_EQ(utf8->getUnicodeLength("\xF8\x88\x80\x80\x80", 5, n), 37);
    const char16_t pair[] = u"\U0001F600a\u20AC";
    EXPECT_EQ(utf8->getMBCSLength(pair, 4, n), 0);
    EXPECT_EQ(n, 10);
    // Long texts are counted in blocks: every length from 0 to 80 against a unit-by-unit sum.
    std::u16string mixed;
    const char16_t edges[] = {0x41, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x41};
    for (int i = 0; i < 80; ++i) mixed.push_back(edges[(i * 5 + i / 7) % 7]);
    for (int len = 0; len <= 80; ++len) {
        int expected = 0;
        for (int i = 0; i < len; ++i) expected += mixed[i] < 0x80 ? 1 : mixed[i] < 0x800 ? 2 : 3;
        EXPECT_EQ(utf8->getMBCSLength(mixed.data(), len, n), 0);
        EXPECT_EQ(n, expected) << len;
    }
    EXPECT_EQ(Encoder::get("UTF-16")->getUnicodeLength("abc", 3, n), 0);
    EXPECT_EQ(n, 1);
    const char big[] = {0x00, 0x01, static_cast<char>(0xF6), 0x00, 0x00, 0x00, 0x00, 0x41};
    EXPECT_EQ(Encoder::get("UTF-32BE")->getUnicodeLength(big, 8, n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(Encoder::get("SJIS")->getUnicodeLength("a", 1, n), 0);
    EXPECT_EQ(n, -1);
    QzCore::Encoder base;
    int src = 1, dst = 1;
    char16_t unit;
    EXPECT_EQ(base.toUnicode("a", src, &unit, dst, false), -33);
}

TEST(EncoderRoom, Utf8StopsBeforeACharacterThatDoesNotFit) {
    Decoded d = decodeWith("UTF-8", {0x41, 0xF0, 0x9F, 0x98, 0x80}, 2);
    EXPECT_EQ(d.units, u"A");
    EXPECT_EQ(d.status, 38);
    EXPECT_EQ(d.consumed, 1);
    d = decodeWith("UTF-8", {0x41, 0x42, 0x43}, 2);
    EXPECT_EQ(d.units, u"AB");
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.consumed, 2);
}

// The single-byte tables against glibc's converters, byte for byte. Deliberate differences:
// Mac OS Roman 0xC6 is U+2206 and 0xF0 U+F8FF in the published mapping (glibc: U+0394 and a
// private-use unit); Windows-1252's five unassigned bytes decode to U+FFFD (glibc refuses).
TEST(EncoderPeers, SingleByteTablesMatchIconv) {
    struct Peer {
        const char* ours;
        const char* iconvName;
    } peers[] = {{"WINDOWS-1252", "CP1252"}, {"ISO-8859-1", "ISO-8859-1"}, {"MAC-ROMAN", "MACINTOSH"}};
    for (const Peer& p : peers) {
        for (int b = 0; b < 256; ++b) {
            Decoded d = decodeWith(p.ours, {static_cast<unsigned char>(b)});
            std::string peer;
            bool known = viaIconv("UTF-16LE", p.iconvName, std::string(1, static_cast<char>(b)), peer);
            if (!std::strcmp(p.ours, "MAC-ROMAN") && (b == 0xC6 || b == 0xF0)) continue;
            if (!known) {
                EXPECT_EQ(d.units, u"\uFFFD") << p.ours << " byte " << b;
                continue;
            }
            ASSERT_EQ(peer.size(), 2u);
            char16_t u = static_cast<char16_t>(static_cast<unsigned char>(peer[0]) | (static_cast<unsigned char>(peer[1]) << 8));
            EXPECT_EQ(d.units, Units(1, u)) << p.ours << " byte " << b;
            // And back.
            Encoded e = encodeWith(p.ours, Units(1, u));
            EXPECT_EQ(e.bytes, Bytes{static_cast<unsigned char>(b)}) << p.ours << " byte " << b;
        }
    }
}

TEST(EncoderPeers, Utf8MatchesIconvOnMixedText) {
    std::mt19937 rng(7);
    std::u16string units;
    const char32_t samples[] = {U'a', U'Z', U' ', U'\u00E9', U'\u03A9', U'\u20AC', U'\u4E2D', U'\uFFFD',
                                U'\U0001F600', U'\U00010348', U'\u07FF', U'\u0800', U'\uFFFF', U'\U0010FFFF'};
    for (int i = 0; i < 5000; ++i) {
        char32_t c = samples[rng() % (sizeof samples / sizeof samples[0])];
        if (c > 0xFFFF) {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    std::string utf8;
    ASSERT_TRUE(viaIconv("UTF-8", "UTF-16LE", std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2), utf8));
    String s;
    EXPECT_EQ(QzCore::StringFormat::decode(s, utf8.data(), static_cast<int>(utf8.size()), Encoder::getUtf8()), 0);
    EXPECT_EQ(Units(s.units(), static_cast<size_t>(s.length())), units);
    const char* bytes = nullptr;
    int n = 0;
    EXPECT_EQ(QzCore::StringFormat::encode(s, bytes, n, Encoder::getUtf8()), 0);
    EXPECT_EQ(std::string(bytes, static_cast<size_t>(n)), utf8);
}

TEST(EncoderPeers, UniversalEncoderConvertsLikeIconv) {
    Encoder* sjis = Encoder::get("SJIS");
    ASSERT_NE(sjis, nullptr);
    std::string bytes = "A\x82\xA0\x88\x9F";  // 'A', HIRAGANA A, a kanji
    std::string peer;
    ASSERT_TRUE(viaIconv("UTF-16LE", "SJIS", bytes, peer));
    String s;
    EXPECT_EQ(QzCore::StringFormat::decode(s, bytes.data(), static_cast<int>(bytes.size()), sjis), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.units()), static_cast<size_t>(s.length()) * 2), peer);
    const char* out = nullptr;
    int n = 0;
    EXPECT_EQ(QzCore::StringFormat::encode(s, out, n, sjis), 0);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), bytes);

    // A text cut inside a character, an invalid byte and an unmappable unit.
    EXPECT_EQ(QzCore::StringFormat::decode(s, "A\x82", 2, sjis), 38);
    EXPECT_EQ(text(s), "A");
    Encoder* latin2 = Encoder::get("ISO-8859-2");
    ASSERT_NE(latin2, nullptr);
    String han(u"x\u4E00");
    EXPECT_EQ(QzCore::StringFormat::encode(han, out, n, latin2), 37);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "x?");
    EXPECT_EQ(QzCore::StringFormat::decode(s, "a\xFF" "b", 3, Encoder::get("EUC-JP")), 37);
    EXPECT_EQ(Units(s.units(), static_cast<size_t>(s.length())), u"a\uFFFD");
}

TEST(EncoderDefault, PerThreadDefaultAndSystemEncoder) {
    Encoder* system = Encoder::getSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(Encoder::getSystem(), system);
    Encoder* before = Encoder::getDefault();
    Encoder::setDefault(*Encoder::get("LATIN1"));
    EXPECT_EQ(Encoder::getDefault(), Encoder::get("ISO-8859-1"));
    String s;
    QzCore::StringFormat::decode(s, "\xE9", -1, nullptr);
    EXPECT_EQ(Units(s.units(), 1), u"\u00E9");
    Encoder::setDefault(*before);
}

namespace {
// An encoder that knows one more set by a name of its own, through the last-resort lookup.
class FindingEncoder : public QzCore::AsciiEncoder {
public:
    void getEncodings(String& names) const override { names = "FINDER"; }
    Encoder* find(const String& name) const override {
        return name.cmp("FOUND-BY-FIND") == 0 ? new QzCore::BinaryEncoder : nullptr;
    }
};
}  // namespace

TEST(EncoderRegistry, AsksRegisteredEncodersLast) {
    Encoder::add(*new FindingEncoder);
    Encoder* found = Encoder::get("found_by_find");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Encoder::get("FOUND-BY-FIND"), found);
    EXPECT_EQ(Encoder::get("NOT-FOUND-BY-FIND"), nullptr);
    // The found encoder's own names now point to it: the first binary encoder is retired.
    EXPECT_EQ(Encoder::getBinary(), found);
    EXPECT_EQ(Encoder::get("BINARY"), found);
}

TEST(EncoderDefault, EachThreadHasItsOwnOnceMultiThreaded) {
    QzCore::InitTerm::setMT();
    Encoder::setDefault(*Encoder::get("MACINTOSH"));
    Encoder* seen = nullptr;
    std::thread other([&seen] {
        Encoder::setDefault(*Encoder::getAscii());
        seen = Encoder::getDefault();
    });
    other.join();
    EXPECT_EQ(seen, Encoder::getAscii());
    EXPECT_EQ(Encoder::getDefault(), Encoder::get("MAC-ROMAN"));
    // Lookups from several threads at once find one encoder per name.
    std::vector<std::thread> threads;
    Encoder* results[8] = {};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&results, i] { results[i] = Encoder::get(i % 2 ? "EUC-KR" : "CP949"); });
    }
    for (auto& t : threads) t.join();
    for (int i = 0; i < 8; ++i) {
        ASSERT_NE(results[i], nullptr);
        EXPECT_EQ(results[i], Encoder::get(i % 2 ? "EUCKR" : "UHC"));
    }
}
