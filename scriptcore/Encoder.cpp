#include "scriptcore/Encoder.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <string>
#include <vector>

#include "platform/iconv/text_converter.h"
#include "scriptcore/HashTable.h"
#include "scriptcore/InitTerm.h"
#include "scriptcore/LocalContext.h"
#include "scriptcore/Lock.h"
#include "scriptcore/OSSpecific.h"

namespace QzCore {

namespace {

constexpr int kOK = 0;
constexpr int kConversionError = 37;
constexpr int kPartialChar = 38;
constexpr int kInternalError = -33;
constexpr int kEncoderLock = 5;
constexpr char16_t kReplacement = 0xFFFD;

// ---- single-byte tables ------------------------------------------------------------------

// Windows-1252 bytes 0x80-0x9F; 0 marks the five unassigned bytes.
constexpr char16_t kCP1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Reverse lookup for the Windows-1252 characters outside Latin-1, in three small ranges.
struct ByteRange {
    char16_t first;
    unsigned char bytes[72];
    int size;
};

constexpr ByteRange makeRange(char16_t first, int size) {
    ByteRange r{first, {}, size};
    for (int b = 0; b < 32; ++b) {
        char16_t u = kCP1252High[b];
        if (u >= first && u < first + size) r.bytes[u - first] = static_cast<unsigned char>(0x80 + b);
    }
    return r;
}

constexpr ByteRange kCP1252Ranges[3] = {makeRange(0x0150, 0x48), makeRange(0x02C0, 0x20),
                                        makeRange(0x2010, 0x30)};

unsigned char cp1252Byte(char16_t u) {
    if (u == 0x20AC) return 0x80;
    if (u == 0x2122) return 0x99;
    for (const ByteRange& r : kCP1252Ranges) {
        if (u >= r.first && u < r.first + r.size) return r.bytes[u - r.first];
    }
    return 0;
}

// Mac OS Roman bytes 0x80-0xFF.
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// One unit per byte and one byte per unit.
int oneToOneLength(int n, int& out) {
    out = n;
    return kOK;
}

// Runs a byte-for-unit conversion: map returns the unit of a byte (and may raise the status).
template <typename Map>
int decodeBytes(const char* src, int& srcLen, char16_t* dst, int& dstLen, Map map) {
    int n = std::min(srcLen, dstLen);
    int status = kOK;
    for (int i = 0; i < n; ++i) dst[i] = map(static_cast<unsigned char>(src[i]), status);
    srcLen = dstLen = n;
    return status;
}

// Runs a unit-for-byte conversion: map returns the byte of a unit, or -1 for '?' and status 37.
template <typename Map>
int encodeUnits(const char16_t* src, int& srcLen, char* dst, int& dstLen, Map map) {
    int n = std::min(srcLen, dstLen);
    int status = kOK;
    for (int i = 0; i < n; ++i) {
        int b = map(src[i]);
        if (b < 0) {
            b = '?';
            status = kConversionError;
        }
        dst[i] = static_cast<char>(b);
    }
    srcLen = dstLen = n;
    return status;
}

// ---- registry ----------------------------------------------------------------------------

struct Registry {
    Registry() { encoderList.setIncrement(16); }
    TypedHashTable<Encoder> allEncoders;
    TSimpleArray<Encoder> encoderList;
};

Registry* gRegistry = nullptr;
Encoder* asciiEncoder = nullptr;
Encoder* binaryEncoder = nullptr;
Encoder* utf8Encoder = nullptr;
Encoder* utf32Encoder = nullptr;
Encoder* systemEncoder = nullptr;

struct NameRow {
    uint32_t bytesPerChar;
    const char* names;
};

constexpr NameRow encodingNames[] = {
    {1, "MACINTOSH,MAC-ROMAN"},
    {0, "UTF-7,UTF7,UNICODE-1-1-UTF-7,UNICODE-2-0-UTF-7"},
    {0, "ISO-8859-2,ISO-8859-2,ISO-8859-2:1987,ISO-IR-101,LATIN2"},
    {0, "ISO-8859-3,ISO-8859-3,ISO-8859-3:1988,ISO-IR-109,LATIN3"},
    {0, "ISO-8859-4,ISO-8859-4,ISO-8859-4:1988,ISO-IR-110,LATIN4,BALTIC"},
    {0, "ISO-8859-5,ISO-8859-5,ISO-8859-5:1988,ISO-IR-144,CYRILLIC"},
    {0, "ISO-8859-6,ISO-8859-6,ISO-8859-6:1987,ISO-IR-127,ECMA-114,ASMO-708,CP708,WINDOWS-708,ARABIC"},
    {0, "ISO-8859-7,ISO-8859-7,ISO-8859-7:1987,ISO-IR-126,ECMA-118,ELOT-928,GREEK8,GREEK"},
    {0, "ISO-8859-8,ISO-8859-8,ISO-8859-8:1988,ISO-IR-138,HEBREW"},
    {0, "ISO-8859-9,ISO-8859-9,ISO-8859-9:1989,ISO-IR-148,LATIN5,TURKISH"},
    {0, "ISO-8859-10,ISO-8859-10,ISO-8859-10:1992,ISO-IR-157,LATIN6"},
    {0, "ISO-8859-13,ISO-8859-13,ISO-IR-179,LATIN7"},
    {0, "ISO-8859-14,ISO-8859-14,ISO-8859-14:1998,ISO-IR-199,LATIN8"},
    {0, "ISO-8859-15,ISO-8859-15,ISO-8859-15:1998,ISO-IR-203"},
    {0, "ISO-8859-16,ISO-8859-16,ISO-885,ISO-885,MS-EE"},
    {1, "CP850,WINDOWS-850,IBM850"},
    {0, "CP866,WINDOWS-866,IBM866"},
    {0, "CP932,WINDOWS-932,SJIS,SHIFT-JIS,MS-SJIS,MS-KANJI,MAC-JAPANESE"},
    {0, "CP936,WINDOWS-936,GBK,CP936,WINDOWS-936,GB2312,GB-2312-80,ISO-IR-58,CHINESE"},
    {0, "CP949,WINDOWS-949,UHC,KSC-5601,KS-C-5601-1987,KS-C-5601-1989,ISO-IR-149,KOREAN"},
    {0, "CP950,WINDOWS-950,BIG5,BIG-5,BIG-FIVE,BIGFIVE,CN-BIG5"},
    {0, "CP1251,WINDOWS-1251,MS-CYRL"},
    {1, "CP1252,WINDOWS-1252,MS-ANSI"},
    {0, "CP1253,WINDOWS-1253,MS-GREEK"},
    {0, "CP1254,WINDOWS-1254,MS-TURK"},
    {0, "CP1255,WINDOWS-1255,MS-HEBR"},
    {0, "CP1256,WINDOWS-1256,MS-ARAB"},
    {0, "CP1257,WINDOWS-1257,WINBALTRIM"},
    {0, "CP1258,WINDOWS-1258"},
    {0, "CP1361,WINDOWS-1361,JOHAB"},
    {0, "EUC-JP,EUCJP"},
    {0, "EUC-KR,EUCKR"},
    {0, "HZ,HZ-GB-2312"},
    {0, "TIS-620,TIS620,TIS620-0,TIS620.2529-1,TIS620.2533-0,TIS620.2533-1,ISO-IR-166"},
    {0, "CP874,WINDOWS-874"},
    {0, "JP,JIS-C6220-1969-RO,ISO646-JP,ISO-IR-14"},
    {0, "JIS-X0201,JISX0201-1976,X0201"},
    {0, "JIS-X0208,JIS-X0208-1983,JIS-X0208-1990,JIS0208,X0208,ISO-IR-87"},
    {0, "JIS-X0212,JIS-X0212.1990-0,JIS-X0212-1990,X0212,ISO-IR-159"},
    {0, "CN,GB-1988-80,ISO646-CN,ISO-IR-57"},
    {0, "ISO-IR-16,CN-GB-ISOIR165"},
    {0, "KSC-5601,KS-C-5601-1987,KS-C-5601-1989,ISO-IR-149"},
    {0, "EUC-CN,EUCCN,GB2312,CN-GB"},
    {0, "EUC-TW,EUCTW"},
};

std::u16string toKey(const String& s) {
    return std::u16string(s.units(), static_cast<size_t>(s.length()));
}

std::u16string widen(const char* s) {
    std::u16string out;
    for (; *s; ++s) out.push_back(static_cast<unsigned char>(*s));
    return out;
}

std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// Upper case, '_' as '-', and without a leading "X-" when stripX is set.
std::u16string normalise(std::u16string name, bool stripX) {
    for (char16_t& c : name) {
        if (c == u'_') c = u'-';
        else if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    if (stripX && name.size() >= 2 && name[0] == u'X' && name[1] == u'-') name.erase(0, 2);
    return name;
}

// ",name," so that a search finds whole names only.
std::u16string enclosed(const std::u16string& names) {
    std::u16string out;
    out.reserve(names.size() + 2);
    out.push_back(u',');
    out.append(names);
    out.push_back(u',');
    return out;
}

std::vector<std::u16string> splitNames(const std::u16string& names) {
    std::vector<std::u16string> out;
    size_t start = 0;
    while (start <= names.size()) {
        size_t comma = names.find(u',', start);
        if (comma == std::u16string::npos) comma = names.size();
        if (comma > start) out.push_back(names.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

bool isListed(Encoder* enc) {
    return gRegistry->encoderList.indexOf(enc) >= 0;
}

String toString(const std::u16string& key) {
    return String(key.c_str(), static_cast<int>(key.size()));
}

// Deletes an encoder that no name points to any more, moving the registry's pointers to the
// encoder that took its place.
void retire(Encoder* old, Encoder* replacement) {
    if (!old || old == replacement) return;
    if (gRegistry->allEncoders.findKey(reinterpret_cast<intptr_t>(old))) return;
    gRegistry->encoderList.remove(old);
    if (systemEncoder == old) systemEncoder = replacement;
    if (asciiEncoder == old) asciiEncoder = replacement;
    if (binaryEncoder == old) binaryEncoder = replacement;
    if (utf8Encoder == old) utf8Encoder = replacement;
    if (utf32Encoder == old) utf32Encoder = replacement;
    LocalContext* context = Context::get();
    if (context->mDefaultEncoder == old) context->mDefaultEncoder = replacement;
    delete old;
}

void point(const std::u16string& name, Encoder* enc) {
    String key = toString(name);
    Encoder* old = gRegistry->allEncoders.find(key);
    gRegistry->allEncoders.set(key, enc);
    retire(old, enc);
}

void registerNames(Encoder* enc) {
    String text;
    enc->getEncodings(text);
    for (const std::u16string& name : splitNames(normalise(toKey(text), false))) {
        point(normalise(name, true), enc);
    }
}

void addLocked(Encoder* enc) {
    if (!isListed(enc)) gRegistry->encoderList.append(enc);
    registerNames(enc);
}

Encoder* lookup(const std::u16string& key) {
    if (!gRegistry) return nullptr;
    return gRegistry->allEncoders.find(toString(key));
}

Encoder* getByKey(const std::u16string& raw) {
    if (!gRegistry) return nullptr;
    std::u16string key = normalise(raw, true);
    if (key.empty()) return Encoder::getDefault();
    {
        CoreCritical lock(kEncoderLock);
        if (Encoder* enc = lookup(key)) return enc;
    }
    CoreCritical lock(kEncoderLock);
    if (Encoder* enc = lookup(key)) return enc;
    String name(key.c_str());
    if (Encoder* enc = UniversalEncoder::create(name)) {
        addLocked(enc);
        return enc;
    }
    // Copy: find() answers may change the list.
    TSimpleArray<Encoder> list = gRegistry->encoderList;
    for (int i = 0; i < list.count(); ++i) {
        if (Encoder* enc = list[i]->find(name)) {
            addLocked(enc);
            point(key, enc);
            return enc;
        }
    }
    return nullptr;
}

}  // namespace

// ---- Encoder base and statics ------------------------------------------------------------

Encoder::~Encoder() = default;

void Encoder::getEncodings(String& names) const {
    names = String();
}

Encoder* Encoder::find(const String&) const {
    return nullptr;
}

int Encoder::getUnicodeLength(const char*, int, int& units) const {
    units = -1;
    return kOK;
}

int Encoder::getMBCSLength(const char16_t*, int, int& bytes) const {
    bytes = -1;
    return kOK;
}

int Encoder::toUnicode(const char*, int& srcLen, char16_t*, int& dstLen, bool) const {
    srcLen = dstLen = 0;
    return kInternalError;
}

int Encoder::toMBCS(const char16_t*, int& srcLen, char*, int& dstLen, bool) const {
    srcLen = dstLen = 0;
    return kInternalError;
}

Encoder* Encoder::get(const char16_t* name) {
    return getByKey(name ? std::u16string(name) : std::u16string());
}

Encoder* Encoder::get(const char* name) {
    return getByKey(name ? widen(name) : std::u16string());
}

Encoder* Encoder::getAscii() { return asciiEncoder; }
Encoder* Encoder::getBinary() { return binaryEncoder; }
Encoder* Encoder::getUtf8() { return utf8Encoder; }
Encoder* Encoder::getUtf32() { return utf32Encoder; }

Encoder* Encoder::getDefault() {
    if (isStartingUp() || !gRegistry) return asciiEncoder;
    LocalContext* context = Context::get();
    if (!context->mDefaultEncoder) {
        Encoder* system = getSystem();
        context->mDefaultEncoder = system ? system : asciiEncoder;
    }
    return context->mDefaultEncoder;
}

void Encoder::setDefault(const Encoder& encoder) {
    Context::get()->mDefaultEncoder = const_cast<Encoder*>(&encoder);
}

Encoder* Encoder::getSystem() {
    if (!gRegistry) return nullptr;
    CoreCritical lock(kEncoderLock);
    if (systemEncoder) return systemEncoder;
    // While the platform's answer is converted, ASCII stands in so that nothing recurses.
    LocalContext* context = Context::get();
    Encoder* previous = context->mDefaultEncoder;
    systemEncoder = asciiEncoder;
    context->mDefaultEncoder = asciiEncoder;
    std::u16string name = normalise(toKey(OSSpecific::getSystemEncoding()), false);
    Encoder* found = lookup(name);
    if (!found) {
        found = UniversalEncoder::create(String(name.c_str()));
        if (found) addLocked(found);
    }
    systemEncoder = found ? found : asciiEncoder;
    context->mDefaultEncoder = previous;
    return systemEncoder;
}

void Encoder::add(const Encoder& encoder) {
    if (!gRegistry) return;
    CoreCritical lock(kEncoderLock);
    addLocked(const_cast<Encoder*>(&encoder));
}

bool Encoder::addAlias(const Encoder& encoder, const char* alias) {
    if (!alias || !*alias || !gRegistry) return false;
    CoreCritical lock(kEncoderLock);
    Encoder* enc = const_cast<Encoder*>(&encoder);
    if (!isListed(enc)) registerNames(enc);
    point(normalise(widen(alias), false), enc);
    return true;
}

bool Encoder::addAlias(const char* name, const char* alias) {
    if (!alias || !*alias) return false;
    Encoder* enc = get(name);
    return enc ? addAlias(*enc, alias) : false;
}

// ---- ASCII, binary, Windows-1252, ISO-8859-1, Mac OS Roman -------------------------------

void AsciiEncoder::getEncodings(String& names) const {
    names = "US-ASCII,ASCII,ISO646-US,ISO_646.IRV:1991,ISO-IR-6,ANSI_X3.4-1968,CP367,IBM367,US,"
            "ISO646.1991-IRV";
}
int AsciiEncoder::getUnicodeLength(const char*, int n, int& units) const { return oneToOneLength(n, units); }
int AsciiEncoder::getMBCSLength(const char16_t*, int n, int& bytes) const { return oneToOneLength(n, bytes); }

int AsciiEncoder::toUnicode(const char* src, int& srcLen, char16_t* dst, int& dstLen, bool) const {
    return decodeBytes(src, srcLen, dst, dstLen, [](unsigned char b, int& status) -> char16_t {
        if (b < 0x80) return b;
        status = kConversionError;
        return kReplacement;
    });
}

int AsciiEncoder::toMBCS(const char16_t* src, int& srcLen, char* dst, int& dstLen, bool) const {
    return encodeUnits(src, srcLen, dst, dstLen, [](char16_t u) { return u < 0x80 ? int(u) : -1; });
}

void BinaryEncoder::getEncodings(String& names) const { names = "BINARY"; }
int BinaryEncoder::getUnicodeLength(const char*, int n, int& units) const { return oneToOneLength(n, units); }
int BinaryEncoder::getMBCSLength(const char16_t*, int n, int& bytes) const { return oneToOneLength(n, bytes); }

int BinaryEncoder::toUnicode(const char* src, int& srcLen, char16_t* dst, int& dstLen, bool) const {
    return decodeBytes(src, srcLen, dst, dstLen, [](unsigned char b, int&) -> char16_t { return b; });
}

int BinaryEncoder::toMBCS(const char16_t* src, int& srcLen, char* dst, int& dstLen, bool) const {
    return encodeUnits(src, srcLen, dst, dstLen, [](char16_t u) { return int(u & 0xFF); });
}

void CP1252Encoder::getEncodings(String& names) const { names = "CP1252,WINDOWS-1252,MS-ANSI"; }
void ISO88591Encoder::getEncodings(String& names) const {
    names = "ISO-8859-1,ISO-8859-1,ISO-8859-1:1987,ISO-IR-100,LATIN1";
}
int CP1252Encoder::getUnicodeLength(const char*, int n, int& units) const { return oneToOneLength(n, units); }
int CP1252Encoder::getMBCSLength(const char16_t*, int n, int& bytes) const { return oneToOneLength(n, bytes); }

// ISO-8859-1 maps every byte to the unit of the same value (C1 controls included); the
// Windows-1252 table applies only in Windows-1252 mode.
int CP1252Encoder::toUnicode(const char* src, int& srcLen, char16_t* dst, int& dstLen, bool) const {
    bool iso = isoMode;
    return decodeBytes(src, srcLen, dst, dstLen, [iso](unsigned char b, int&) -> char16_t {
        if (iso || b < 0x80 || b > 0x9F) return b;
        char16_t u = kCP1252High[b - 0x80];
        return u ? u : kReplacement;
    });
}

// Windows-1252 refuses U+0080-U+009F: their bytes stand for other characters there.
int CP1252Encoder::toMBCS(const char16_t* src, int& srcLen, char* dst, int& dstLen, bool) const {
    bool iso = isoMode;
    return encodeUnits(src, srcLen, dst, dstLen, [iso](char16_t u) -> int {
        if (u < 0x80 || (u >= 0xA0 && u < 0x100)) return u;
        if (iso) return u < 0x100 ? int(u) : -1;
        if (u < 0x100) return -1;
        unsigned char b = cp1252Byte(u);
        return b ? int(b) : -1;
    });
}

void MacRomanEncoder::getEncodings(String& names) const { names = "MACINTOSH,MAC-ROMAN"; }
int MacRomanEncoder::getUnicodeLength(const char*, int n, int& units) const { return oneToOneLength(n, units); }
int MacRomanEncoder::getMBCSLength(const char16_t*, int n, int& bytes) const { return oneToOneLength(n, bytes); }

int MacRomanEncoder::toUnicode(const char* src, int& srcLen, char16_t* dst, int& dstLen, bool) const {
    return decodeBytes(src, srcLen, dst, dstLen, [](unsigned char b, int&) -> char16_t {
        return b < 0x80 ? char16_t(b) : kMacRomanHigh[b - 0x80];
    });
}

int MacRomanEncoder::toMBCS(const char16_t* src, int& srcLen, char* dst, int& dstLen, bool) const {
    return encodeUnits(src, srcLen, dst, dstLen, [](char16_t u) -> int {
        if (u < 0x80) return u;
        for (int i = 0; i < 128; ++i) {
            if (kMacRomanHigh[i] == u) return 0x80 + i;
        }
        return -1;
    });
}

// ---- UTF-16 ------------------------------------------------------------------------------

void UCS2Encoder::getEncodings(String& names) const {
    names = "UCS2,UCS-2,ISO-10646-UCS-2,UTF16,UTF-16,ISO-10646-UTF-16";
}
void UCS2beEncoder::getEncodings(String& names) const {
    names = "UCS2BE,UCS-2BE,ISO-10646-UCS-2BE,UTF16BE,UTF-16BE,ISO-10646-UTF16BE";
}
void UCS2leEncoder::getEncodings(String& names) const {
    names = "UCS2LE,UCS-2LE,ISO-10646-UCS-2LE,UTF16LE,UTF-16LE,ISO-10646-UTF16LE";
}

int UCS2Encoder::getUnicodeLength(const char*, int n, int& units) const {
    units = n / 2;
    return kOK;
}

int UCS2Encoder::getMBCSLength(const char16_t*, int n, int& bytes) const {
    bytes = n * 2;
    return kOK;
}

int UCS2Encoder::toUnicode(const char* src, int& srcLen, char16_t* dst, int& dstLen, bool) const {
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    int n = std::min(srcLen / 2, dstLen);
    for (int i = 0; i < n; ++i) {
        unsigned char a = s[2 * i], b = s[2 * i + 1];
        dst[i] = littleEndian ? char16_t(a | (b << 8)) : char16_t((a << 8) | b);
    }
    int status = (n == srcLen / 2 && (srcLen & 1)) ? kPartialChar : kOK;
    srcLen = 2 * n;
    dstLen = n;
    return status;
}

int UCS2Encoder::toMBCS(const char16_t* src, int& srcLen, char* dst, int& dstLen, bool) const {
    int n = std::min(srcLen, dstLen / 2);
    for (int i = 0; i < n; ++i) {
        char16_t u = src[i];
        char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        dst[2 * i] = littleEndian ? lo : hi;
        dst[2 * i + 1] = littleEndian ? hi : lo;
    }
    int status = n < srcLen ? kPartialChar : kOK;
    srcLen = n;
    dstLen = 2 * n;
    return status;
}

// ---- UTF-32 ------------------------------------------------------------------------------

void UCS4Encoder::getEncodings(String& names) const { names = "UCS4,UCS-4,ISO-10646-UCS-4,UTF-32,UTF32"; }
void UCS4beEncoder::getEncodings(String& names) const {
    names = "UCS4BE,UCS-4BE,ISO-10646-UCS-4BE,UTF-32BE,UTF32BE";
}
void UCS4leEncoder::getEncodings(String& names) const {
    names = "UCS4LE,UCS-4LE,ISO-10646-UCS-4LE,UTF-32LE,UTF32LE";
}

namespace {
// Writes a code point as one unit or a surrogate pair; false when the pair has no room.
inline bool putCodePoint(char16_t* dst, int& out, int room, uint32_t v) {
    if (v <= 0xFFFF) {
        dst[out++] = static_cast<char16_t>(v);
        return true;
    }
    if (room - out < 2) return false;
    v -= 0x10000;
    dst[out++] = static_cast<char16_t>(0xD800 + (v >> 10));
    dst[out++] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    return true;
}

// The code point at src[in] and the units it takes; 37 for a broken surrogate pair, and for
// a high surrogate that ends the source 38 or 37 as endStatus says.
inline int takeCodePoint(const char16_t* src, int in, int n, uint32_t& v, int& used, int endStatus) {
    char16_t u = src[in];
    v = u;
    used = 1;
    if (u >= 0xDC00 && u <= 0xDFFF) return kConversionError;
    if (u >= 0xD800 && u <= 0xDBFF) {
        if (in + 1 >= n) return endStatus;
        char16_t low = src[in + 1];
        if (low < 0xDC00 || low > 0xDFFF) return kConversionError;
        v = (u - 0xD800) * 0x400u + (low - 0xDC00) + 0x10000;
        used = 2;
    }
    return kOK;
}

uint32_t readValue(const unsigned char* p, bool littleEndian) {
    if (littleEndian) return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
    return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
}  // namespace

// Values above U+FFFF take two units, so the count is exact only after looking at them.
int UCS4Encoder::getUnicodeLength(const char* src, int n, int& units) const {
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    int count = 0;
    for (int i = 0; i + 4 <= n; i += 4) {
        uint32_t v = readValue(s + i, littleEndian);
        count += (v > 0xFFFF && v <= 0x10FFFF) ? 2 : 1;
    }
    units = count;
    return kOK;
}

int UCS4Encoder::getMBCSLength(const char16_t*, int n, int& bytes) const {
    bytes = n * 4;
    return kOK;
}

int UCS4Encoder::toUnicode(const char* src, int& srcLen, char16_t* dst, int& dstLen, bool) const {
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    int in = 0, out = 0, status = kOK;
    while (in < srcLen) {
        if (srcLen - in < 4 || out >= dstLen) {
            status = kPartialChar;
            break;
        }
        uint32_t v = readValue(s + in, littleEndian);
        if (v > 0x10FFFF) {
            dst[out++] = kReplacement;
            in += 4;
            status = kConversionError;
            break;
        }
        if (!putCodePoint(dst, out, dstLen, v)) {
            status = kPartialChar;
            break;
        }
        in += 4;
    }
    srcLen = in;
    dstLen = out;
    return status;
}

int UCS4Encoder::toMBCS(const char16_t* src, int& srcLen, char* dst, int& dstLen, bool) const {
    int in = 0, out = 0, status = kOK;
    while (in < srcLen) {
        uint32_t v;
        int used;
        status = takeCodePoint(src, in, srcLen, v, used, kConversionError);
        if (status) break;
        if (dstLen - out < 4) {
            status = kPartialChar;
            break;
        }
        unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                              static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
        for (int k = 0; k < 4; ++k) dst[out + k] = static_cast<char>(littleEndian ? b[3 - k] : b[k]);
        out += 4;
        in += used;
    }
    srcLen = in;
    dstLen = out;
    return status;
}

// ---- UTF-8 -------------------------------------------------------------------------------

void UTF8Encoder::getEncodings(String& names) const {
    names = "UTF-8,UTF8,UNICODE-1-1-UTF-8,UNICODE-2-0-UTF-8,UNICODE-2-0-UTF-8";
}

namespace {
// Sequence length from the lead byte, 0 for a byte that cannot start one.
constexpr int sequenceLength(unsigned char b) {
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    if ((b & 0xFC) == 0xF8) return 5;
    if ((b & 0xFE) == 0xFC) return 6;
    return 0;
}

constexpr uint64_t kHighBits = 0x8080808080808080ull;

struct LengthTable {
    unsigned char len[256];
};

constexpr LengthTable makeLengthTable() {
    LengthTable t{};
    for (int b = 0; b < 256; ++b) t.len[b] = static_cast<unsigned char>(sequenceLength(static_cast<unsigned char>(b)));
    return t;
}

constexpr LengthTable kLengths = makeLengthTable();
constexpr const unsigned char* kSequenceLength = kLengths.len;

inline bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Converts while at least 8 bytes and 8 units of room remain and the text is well formed;
// returns at the first sequence that needs the careful path.
inline void convertFast(const unsigned char*& p, const unsigned char* end, char16_t*& d, char16_t* dEnd) {
    while (end - p >= 8 && dEnd - d >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        uint64_t high = word & kHighBits;
        if (!high) {
            for (int k = 0; k < 8; ++k) d[k] = p[k];
            p += 8;
            d += 8;
            continue;
        }
        // Widen all eight (there is room), keep only the ASCII ones in front.
        for (int k = 0; k < 8; ++k) d[k] = p[k];
        int ascii = __builtin_ctzll(high) >> 3;
        p += ascii;
        d += ascii;
        unsigned b = p[0];
        if ((b & 0xE0) == 0xC0) {
            if (b < 0xC2 || !isContinuation(p[1])) return;
            *d++ = static_cast<char16_t>(((b & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if ((b & 0xF0) == 0xE0) {
            if (!isContinuation(p[1]) || !isContinuation(p[2])) return;
            uint32_t v = ((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            if (v < 0x800) return;
            *d++ = static_cast<char16_t>(v);
            p += 3;
        } else if ((b & 0xF8) == 0xF0) {
            if (!isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3])) return;
            uint32_t v = ((b & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            if (v < 0x10000 || v > 0x10FFFF) return;
            v -= 0x10000;
            d[0] = static_cast<char16_t>(0xD800 + (v >> 10));
            d[1] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
            d += 2;
            p += 4;
        } else {
            return;
        }
    }
}
}  // namespace

int UTF8Encoder::getUnicodeLength(const char* src, int n, int& units) const {
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    int count = 0, i = 0;
    while (i < n) {
        if (n - i >= 8) {
            uint64_t word;
            std::memcpy(&word, s + i, 8);
            uint64_t high = word & kHighBits;
            if (!high) {
                i += 8;
                count += 8;
                continue;
            }
            // Skip the ASCII bytes in front of the first byte with its high bit set.
            int ascii = __builtin_ctzll(high) >> 3;
            i += ascii;
            count += ascii;
        }
        int len = kSequenceLength[s[i]];
        if (len == 0 || len > 4) {
            units = count;
            return kConversionError;
        }
        count += len == 4 ? 2 : 1;
        i += len;
    }
    units = count;
    return kOK;
}

int UTF8Encoder::getMBCSLength(const char16_t* src, int n, int& bytes) const {
    int count = n, i = 0;
#if defined(__SSE2__)
    // Eight units at a time: each lane counts how often its unit was below 0x80 and below
    // 0x800, and those are taken off the three bytes a unit may need.
    const __m128i below80 = _mm_set1_epi16(0x7F), below800 = _mm_set1_epi16(0x7FF), zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    while (n - i >= 8) {
        __m128i lanes = zero;
        // A lane gains at most 2 per round: flush well before 16 bits overflow.
        int rounds = std::min((n - i) / 8, 16000);
        for (int r = 0; r < rounds; ++r, i += 8) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            lanes = _mm_sub_epi16(lanes, _mm_cmpeq_epi16(_mm_subs_epu16(v, below80), zero));
            lanes = _mm_sub_epi16(lanes, _mm_cmpeq_epi16(_mm_subs_epu16(v, below800), zero));
        }
        __m128i sums = _mm_madd_epi16(lanes, ones);
        alignas(16) int32_t part[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(part), sums);
        count += 2 * 8 * rounds - (part[0] + part[1] + part[2] + part[3]);
    }
#endif
    for (; i < n; ++i) count += (src[i] >= 0x80) + (src[i] >= 0x800);
    bytes = count;
    return kOK;
}

int UTF8Encoder::toUnicode(const char* src, int& srcLen, char16_t* dst, int& dstLen, bool) const {
    static constexpr uint32_t kMinimum[7] = {0, 0, 0x80, 0x800, 0x10000, 1u << 21, 1u << 21};
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    const int n = srcLen, room = dstLen;
    int in = 0, out = 0, status = kOK;
    while (in < n && out < room) {
        const unsigned char* p = s + in;
        char16_t* d = dst + out;
        convertFast(p, s + n, d, dst + room);
        in = static_cast<int>(p - s);
        out = static_cast<int>(d - dst);
        if (in >= n || out >= room) break;
        unsigned char b = s[in];
        if (b < 0x80) {
            dst[out++] = b;
            ++in;
            continue;
        }
        int len = kSequenceLength[b];
        if (len == 0) {
            dst[out++] = kReplacement;
            ++in;
            status = kConversionError;
            break;
        }
        if (n - in < len) {
            status = kPartialChar;
            break;
        }
        uint32_t v = b & (0x7F >> len);
        bool valid = true;
        for (int k = 1; k < len; ++k) {
            unsigned char c = s[in + k];
            if ((c & 0xC0) != 0x80) valid = false;
            v = (v << 6) | (c & 0x3F);
        }
        if (!valid || v > 0x10FFFF || v < kMinimum[len]) {
            dst[out++] = kReplacement;
            in += len;
            status = kConversionError;
            break;
        }
        if (!putCodePoint(dst, out, room, v)) {
            status = kPartialChar;
            break;
        }
        in += len;
    }
    srcLen = in;
    dstLen = out;
    return status;
}

int UTF8Encoder::toMBCS(const char16_t* src, int& srcLen, char* dst, int& dstLen, bool) const {
    const int n = srcLen, room = dstLen;
    auto* d = reinterpret_cast<unsigned char*>(dst);
    int in = 0, out = 0, status = kOK;
    while (in < n && out < room) {
        // Four units at a time while there is room: ASCII in front is copied at once, and
        // units below U+0800 and outside the surrogates take the short way.
        while (n - in >= 4 && room - out >= 4) {
            uint64_t word;
            std::memcpy(&word, src + in, 8);
            uint64_t high = word & 0xFF80FF80FF80FF80ull;
            for (int k = 0; k < 4; ++k) d[out + k] = static_cast<unsigned char>(src[in + k]);
            if (!high) {
                in += 4;
                out += 4;
                continue;
            }
            int ascii = __builtin_ctzll(high) >> 4;
            in += ascii;
            out += ascii;
            char16_t c = src[in];
            if (c < 0x800) {
                d[out] = static_cast<unsigned char>(0xC0 | (c >> 6));
                d[out + 1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
                out += 2;
                ++in;
            } else if (c < 0xD800 || c > 0xDFFF) {
                if (room - out < 3) break;
                d[out] = static_cast<unsigned char>(0xE0 | (c >> 12));
                d[out + 1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                d[out + 2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
                out += 3;
                ++in;
            } else {
                break;
            }
        }
        if (in >= n || out >= room) break;
        char16_t u = src[in];
        if (u < 0x80) {
            d[out++] = static_cast<unsigned char>(u);
            ++in;
            continue;
        }
        uint32_t v;
        int used;
        status = takeCodePoint(src, in, n, v, used, kPartialChar);
        if (status) break;
        int len = v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
        if (room - out < len) break;
        switch (len) {
            case 2:
                d[out] = static_cast<unsigned char>(0xC0 | (v >> 6));
                d[out + 1] = static_cast<unsigned char>(0x80 | (v & 0x3F));
                break;
            case 3:
                d[out] = static_cast<unsigned char>(0xE0 | (v >> 12));
                d[out + 1] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
                d[out + 2] = static_cast<unsigned char>(0x80 | (v & 0x3F));
                break;
            default:
                d[out] = static_cast<unsigned char>(0xF0 | (v >> 18));
                d[out + 1] = static_cast<unsigned char>(0x80 | ((v >> 12) & 0x3F));
                d[out + 2] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
                d[out + 3] = static_cast<unsigned char>(0x80 | (v & 0x3F));
                break;
        }
        out += len;
        in += used;
    }
    srcLen = in;
    dstLen = out;
    return status;
}

// ---- universal encoder -------------------------------------------------------------------

using velmor::platform::ConvertResult;
using velmor::platform::TextConverter;
using velmor::platform::TextEncodings;

EncoderData::~EncoderData() {
    delete mToUnicode;
    delete mFromUnicode;
}

UniversalEncoder::UniversalEncoder(const String& names, uint32_t bytes, uint32_t encoding)
    : mNames(names), mEncoderData(new EncoderData(encoding)) {
    bytesPerChar = bytes;
}

UniversalEncoder::~UniversalEncoder() {
    delete mEncoderData;
}

void UniversalEncoder::getEncodings(String& names) const { names = mNames; }

int UniversalEncoder::getUnicodeLength(const char*, int, int& units) const {
    units = -1;
    return kOK;
}

int UniversalEncoder::getMBCSLength(const char16_t*, int, int& bytes) const {
    bytes = -1;
    return kOK;
}

namespace {
// Shared by both directions: the converter lives across the pieces of one text.
int convertPiece(TextConverter*& converter, uint8_t& exists, uint32_t encoding, TextConverter::Direction direction,
                 bool more, const void* src, size_t unitIn, int& srcLen, void* dst, size_t unitOut, int& dstLen) {
    if (!more || !converter) {
        delete converter;
        converter = new TextConverter(static_cast<int32_t>(encoding), direction);
        exists = 1;
    }
    if (!converter->valid()) {
        delete converter;
        converter = nullptr;
        exists = 0;
        srcLen = dstLen = 0;
        return kConversionError;
    }
    size_t inBytes = static_cast<size_t>(srcLen) * unitIn;
    size_t outBytes = static_cast<size_t>(dstLen) * unitOut;
    ConvertResult result = converter->convert(src, inBytes, dst, outBytes);
    int offered = srcLen, room = dstLen;
    srcLen = static_cast<int>(inBytes / unitIn);
    dstLen = static_cast<int>(outBytes / unitOut);
    int status;
    switch (result) {
        case ConvertResult::kOk:
        case ConvertResult::kOutputFull:
            status = kOK;
            break;
        case ConvertResult::kIncomplete:
            // The rest of the source is one cut character: the text ends inside it.
            status = (srcLen == 0 && offered > 0) ? kPartialChar : kOK;
            break;
        case ConvertResult::kMalformed:
            if (dstLen < room) {
                if (unitOut == 2) static_cast<char16_t*>(dst)[dstLen] = kReplacement;
                else static_cast<char*>(dst)[dstLen] = '?';
                ++dstLen;
            }
            status = kConversionError;
            break;
        default:
            status = kConversionError;
            break;
    }
    if (status != kOK) {
        delete converter;
        converter = nullptr;
        exists = 0;
    }
    return status;
}
}  // namespace

int UniversalEncoder::toUnicode(const char* src, int& srcLen, char16_t* dst, int& dstLen, bool more) const {
    EncoderData* d = mEncoderData;
    return convertPiece(d->mToUnicode, d->mHasToUnicode, d->mEncoding, TextConverter::kToUnicode, more, src, 1,
                        srcLen, dst, 2, dstLen);
}

int UniversalEncoder::toMBCS(const char16_t* src, int& srcLen, char* dst, int& dstLen, bool more) const {
    EncoderData* d = mEncoderData;
    return convertPiece(d->mFromUnicode, d->mHasFromUnicode, d->mEncoding, TextConverter::kFromUnicode, more, src,
                        2, srcLen, dst, 1, dstLen);
}

Encoder* UniversalEncoder::create(const String& name) {
    if (name.length() == 0) return Encoder::getDefault();
    std::u16string key = normalise(toKey(name), true);
    if (TextEncodings::count() < 0) return nullptr;
    std::u16string names = key;
    uint32_t bytes = 0;
    std::u16string needle = enclosed(key);
    for (const NameRow& row : encodingNames) {
        if (enclosed(widen(row.names)).find(needle) != std::u16string::npos) {
            names = widen(row.names);
            bytes = row.bytesPerChar;
            break;
        }
    }
    for (const std::u16string& candidate : splitNames(names)) {
        int32_t encoding = TextEncodings::find(narrow(candidate));
        if (encoding >= 0) return new UniversalEncoder(String(names.c_str()), bytes, static_cast<uint32_t>(encoding));
    }
    return nullptr;
}

}  // namespace QzCore

using namespace QzCore;

void QzEncoderSetup(bool start) {
    if (start) {
        if (gRegistry) return;
        gRegistry = new Registry;
        asciiEncoder = new AsciiEncoder;
        binaryEncoder = new BinaryEncoder;
        utf8Encoder = new UTF8Encoder;
        utf32Encoder = new UCS4Encoder;
        Encoder* order[] = {asciiEncoder,       binaryEncoder,      new CP1252Encoder, new ISO88591Encoder,
                            new UCS2Encoder,    new UCS2beEncoder,  new UCS2leEncoder, utf32Encoder,
                            new UCS4beEncoder,  new UCS4leEncoder,  utf8Encoder,       new MacRomanEncoder};
        for (Encoder* enc : order) addLocked(enc);
        return;
    }
    if (!gRegistry) return;
    for (int i = 0; i < gRegistry->encoderList.count(); ++i) delete gRegistry->encoderList[i];
    delete gRegistry;
    gRegistry = nullptr;
    asciiEncoder = binaryEncoder = utf8Encoder = utf32Encoder = systemEncoder = nullptr;
}
