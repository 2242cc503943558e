#include "scriptcore/StringFormat.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <vector>

#include "scriptcore/CoreInternal.h"
#include "scriptcore/Encoder.h"
#include "scriptcore/LocalContext.h"
#include "scriptcore/Localizer.h"
#include "scriptcore/OSSpecific.h"

namespace QzCore {

// Numbers are always written and read in the C locale, whatever the process or a host has set.
locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

namespace {

constexpr int kChunk = 2048;

// ---- printf subset -----------------------------------------------------------------------

// Appends 8-bit text converted by the default encoder.
void appendBytes(String& out, const char* bytes, int n) {
    String t;
    StringFormat::decode(t, bytes, n, nullptr);
    out += t;
}

void _icvt(String& out, uint32_t value, char16_t conversion, char16_t sign) {
    bool upper = conversion >= u'A' && conversion <= u'Z';
    if (upper) conversion = static_cast<char16_t>(conversion - u'A' + u'a');
    uint32_t base = conversion == u'b' ? 2 : conversion == u'o' ? 8 : conversion == u'x' ? 16 : 10;
    if (conversion == u'd') {
        int32_t v = static_cast<int32_t>(value);
        if (v < 0) {
            out += u'-';
            value = 0u - value;
        } else if (sign) {
            out += sign;
        }
    }
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char16_t buf[33];
    int k = 0;
    do {
        buf[k++] = static_cast<char16_t>(digits[value % base]);
        value /= base;
    } while (value);
    while (k) out += buf[--k];
}

void _fcvt(String& out, double value, char16_t conversion, int precision, char16_t flag) {
    char format[16];
    int p = 0;
    format[p++] = '%';
    if (flag) format[p++] = static_cast<char>(flag);
    if (precision >= 0) {
        std::snprintf(format + p, sizeof format - p, "17.%d%c", precision < 14 ? precision : 14,
                      static_cast<char>(conversion));
    } else {
        format[p++] = static_cast<char>(conversion);
        format[p] = 0;
    }
    char buf[400];
    locale_t old = uselocale(cLocale());
    std::snprintf(buf, sizeof buf, format, value);
    uselocale(old);
    char* text = buf;
    while (*text == ' ') ++text;
    if (conversion == u'f' || conversion == u'F') {
        // Digits beyond the 17 that a double holds are noise: they become zeros.
        char* digits = text + (*text == '-');
        if (std::strlen(digits) >= 18) {
            for (char* c = digits + 17; *c; ++c) {
                if (*c >= '0' && *c <= '9') *c = '0';
            }
        }
    }
    appendBytes(out, text, -1);
}

// One conversion: its flags, width, precision and argument size.
struct Field {
    bool left = false;
    char16_t sign = 0;
    char16_t pad = u' ';
    int width = 0;
    int precision = -1;
    bool longSize = false;  // 'l'
    bool longDouble = false;  // 'L'
};

void pad(String& out, const Field& field, String t) {
    int width = field.width;
    int len = t.length();
    if (width == 0 || width <= len) {
        out += t;
        return;
    }
    if (field.pad == u'0') {
        if (len && (t[0] == u'-' || t[0] == u'+')) {
            out += t[0];
            t.erase(0, 1);
            --width;
            --len;
        }
        for (int i = len; i < width; ++i) out += u'0';
        out += t;
    } else if (field.left) {
        out += t;
        for (int i = len; i < width; ++i) out += u' ';
    } else {
        for (int i = len; i < width; ++i) out += u' ';
        out += t;
    }
}

void format(String& out, const char16_t* f, va_list& args) {
    out = String();
    if (!f) return;
    while (*f) {
        if (*f != u'%') {
            const char16_t* run = f;
            while (*f && *f != u'%') ++f;
            out.add(run, static_cast<int>(f - run));
            continue;
        }
        ++f;
        Field field;
        for (;; ++f) {
            if (*f == u'-') field.left = true;
            else if (*f == u'+') field.sign = u'+';
            else break;
        }
        if (*f == u'0') {
            field.pad = u'0';
            ++f;
        }
        if (*f == u'*') {
            field.width = va_arg(args, int);
            ++f;
        } else {
            while (*f >= u'0' && *f <= u'9') field.width = field.width * 10 + (*f++ - u'0');
        }
        if (field.width < 0) field.width = 0;
        if (*f == u'.') {
            ++f;
            field.precision = 0;
            if (*f == u'*') {
                field.precision = va_arg(args, int);
                ++f;
            } else {
                while (*f >= u'0' && *f <= u'9') field.precision = field.precision * 10 + (*f++ - u'0');
            }
        }
        if (*f == u'l') {
            field.longSize = true;
            ++f;
        } else if (*f == u'L') {
            field.longDouble = true;
            ++f;
        } else if (*f == u'h' || *f == u'H') {
            ++f;
        }
        char16_t conv = *f;
        if (!conv) break;
        ++f;
        String t;
        switch (conv) {
            case u'd': case u'D':
                _icvt(t, static_cast<uint32_t>(va_arg(args, int)), u'd', field.sign);
                break;
            case u'u': case u'U': case u'x': case u'X': case u'o': case u'O': case u'b': case u'B': {
                uint32_t v = static_cast<uint32_t>(va_arg(args, int));
                if (!field.longSize) v &= 0xFFFF;
                _icvt(t, v, conv == u'U' ? u'u' : conv == u'O' ? u'o' : conv == u'B' ? u'b' : conv, 0);
                break;
            }
            case u'p': case u'P': {
                // Addresses keep their full width on 64 bits; at least eight digits are shown.
                uintptr_t v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
                const char* digits = conv == u'P' ? "0123456789ABCDEF" : "0123456789abcdef";
                char16_t buf[2 * sizeof v];
                int k = 0;
                do {
                    buf[k++] = static_cast<char16_t>(digits[v & 15]);
                    v >>= 4;
                } while (v);
                while (k) t += buf[--k];
                field.width = 8;
                break;
            }
            case u'c': case u'C': {
                int v = va_arg(args, int);
                if (field.longSize) {
                    t += static_cast<char16_t>(v & 0xFFFF);
                } else {
                    char byte = static_cast<char>(v & 0xFF);
                    appendBytes(t, &byte, 1);
                }
                field.pad = u' ';
                break;
            }
            case u's': {
                if (field.longSize) {
                    const char16_t* text = va_arg(args, const char16_t*);
                    t = text ? String(text) : String("(null)");
                } else {
                    const char* text = va_arg(args, const char*);
                    if (text) appendBytes(t, text, -1);
                    else t = "(null)";
                }
                if (field.precision >= 0 && field.precision < t.length()) t = t.substr(0, field.precision);
                field.pad = u' ';
                break;
            }
            case u'S':
                break;
            case u'e': case u'E': case u'f': case u'F': case u'g': case u'G': case u'n': case u'N': {
                double v = field.longDouble ? static_cast<double>(va_arg(args, long double)) : va_arg(args, double);
                // 'n' has no meaning of its own here: it prints like 'f'.
                char16_t c = conv == u'n' ? u'f' : conv == u'N' ? u'F' : conv;
                bool general = c == u'g' || c == u'G';
                _fcvt(t, v, c, general ? -14 : field.precision, field.sign);
                break;
            }
            default:
                out += conv;
                break;
        }
        pad(out, field, t);
    }
}

// ---- literals ----------------------------------------------------------------------------

bool isLineEnd(char16_t c) {
    return c == u'\r' || c == u'\n' || c == 0 || c == 0x2028 || c == 0x2029;
}

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads digits hexadecimal digits; the index after them, -1 at a bad digit, -2 when the
// text ends first.
int toHex(const String& text, int start, int digits, uint32_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        if (start + i >= text.length()) return -2;
        int h = hexValue(text[start + i]);
        if (h < 0) return -1;
        value = value * 16 + static_cast<uint32_t>(h);
    }
    return start + digits;
}

void appendCodePoint(String& out, uint32_t v) {
    if (v <= 0xFFFF) {
        out += static_cast<char16_t>(v);
        return;
    }
    v -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (v >> 10));
    out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
}

}  // namespace

void StringFormat::vprint(String& s, const char16_t* f, va_list args) {
    // Built apart and assigned at the end: an argument may be this string's own text.
    String result;
    va_list copy;
    va_copy(copy, args);
    format(result, f, copy);
    va_end(copy);
    s = result;
}

void StringFormat::vprint(String& s, const char* f, va_list args) {
    std::vector<char16_t> wide;
    if (f) {
        for (; *f; ++f) wide.push_back(static_cast<unsigned char>(*f));
    }
    wide.push_back(0);
    vprint(s, wide.data(), args);
}

void StringFormat::print(String& s, const char16_t* f, ...) {
    va_list args;
    va_start(args, f);
    vprint(s, f, args);
    va_end(args);
}

void StringFormat::print(String& s, const char* f, ...) {
    va_list args;
    va_start(args, f);
    vprint(s, f, args);
    va_end(args);
}

String StringFormat::escape(const String& s, bool unicode) {
    static const char kHex[] = "0123456789ABCDEF";
    const int n = s.length();
    const char16_t* u = s.units();
    auto extra = [unicode](char16_t c) -> int {
        switch (c) {
            case 8: case 9: case 10: case 12: case 13: case u'"': case u'\\': return 1;
            default: break;
        }
        if (c < 32 || c == 127) return 3;
        if (c > 127 && unicode) return 5;
        return 0;
    };
    int size = 2 + n;
    for (int i = 0; i < n; ++i) size += extra(u[i]);
    String out;
    out.adjust(size);
    char16_t* d = out.writableUnits();
    int k = 0;
    d[k++] = u'"';
    for (int i = 0; i < n; ++i) {
        char16_t c = u[i];
        switch (extra(c)) {
            case 0:
                d[k++] = c;
                break;
            case 1: {
                d[k++] = u'\\';
                char16_t e = c;
                switch (c) {
                    case 8: e = u'b'; break;
                    case 9: e = u't'; break;
                    case 10: e = u'n'; break;
                    case 12: e = u'f'; break;
                    case 13: e = u'r'; break;
                    default: break;
                }
                d[k++] = e;
                break;
            }
            case 3:
                d[k++] = u'\\';
                d[k++] = u'x';
                d[k++] = static_cast<char16_t>(kHex[(c >> 4) & 15]);
                d[k++] = static_cast<char16_t>(kHex[c & 15]);
                break;
            default:
                d[k++] = u'\\';
                d[k++] = u'u';
                for (int shift = 12; shift >= 0; shift -= 4) d[k++] = static_cast<char16_t>(kHex[(c >> shift) & 15]);
                break;
        }
    }
    d[k++] = u'"';
    return out;
}

bool StringFormat::parse(const String& text, String& out, int& pos) {
    const String s = text;  // shares the buffer; out may be text itself
    out = String();
    const int n = s.length();
    if (pos >= n) return true;
    if (pos < 0) pos = 0;
    char16_t quote = 0;
    if (s[pos] == u'"' || s[pos] == u'\'') quote = s[pos++];
    bool ok = true;
    while (pos < n) {
        char16_t c = s[pos++];
        if (isLineEnd(c)) {
            if (c == u'\r' && pos < n && s[pos] == u'\n') ++pos;
            ok = quote == 0;
            break;
        }
        if (quote && c == quote) break;
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (pos >= n) {
            out += c;
            break;
        }
        char16_t e = s[pos++];
        if (isLineEnd(e)) {
            if (e == u'\r' && pos < n && s[pos] == u'\n') ++pos;
            continue;
        }
        switch (e) {
            case u'b': out += char16_t(8); break;
            case u'f': out += char16_t(12); break;
            case u'n': out += char16_t(10); break;
            case u'r': out += char16_t(13); break;
            case u't': out += char16_t(9); break;
            case u'v': out += char16_t(11); break;
            case u'0': case u'1': case u'2': case u'3': case u'4': case u'5': case u'6': case u'7': {
                uint32_t v = e - u'0';
                int maxDigits = e <= u'3' ? 3 : 2;
                for (int d = 1; d < maxDigits && pos < n && s[pos] >= u'0' && s[pos] <= u'7'; ++d) {
                    v = v * 8 + (s[pos++] - u'0');
                }
                out += static_cast<char16_t>(v);
                break;
            }
            case u'x': case u'X': case u'u': case u'U': {
                int digits = e == u'u' ? 4 : e == u'U' ? 8 : 2;
                uint32_t v;
                int next = toHex(s, pos, digits, v);
                if (next == -1) {
                    pos = -1;
                    return false;
                }
                if (next == -2) {
                    // Cut short by the end of the text: reading stops there.
                    pos = n;
                    return false;
                }
                pos = next;
                if (v > 0x10FFFF) return false;
                appendCodePoint(out, v);
                break;
            }
            default:
                out += e;
                break;
        }
    }
    if (ok && out.ncmp("$$$", 3) == 0) Localizer::getDollarkey(out);
    return ok;
}

bool StringFormat::parse(String& s, String& out) {
    int pos = 0;
    bool ok = parse(s, out, pos);
    if (pos < 0) return ok;
    s.erase(0, pos);
    return ok;
}

// ---- character sets ----------------------------------------------------------------------

int StringFormat::decode(String& s, const char* bytes, int n, const Encoder* enc) {
    if (!bytes || n == 0 || (n < 0 && !*bytes)) {
        s = String();
        return 0;
    }
    if (n < 0) n = static_cast<int>(std::strlen(bytes));
    if (!enc) enc = Encoder::getDefault();
    if (dynamic_cast<const UTF8Encoder*>(enc)) {
        // UTF-8 never gives more units than bytes, and a conversion that takes every byte
        // without an error is exactly what the length count would have allowed: one pass.
        String t;
        t.adjust(n);
        int srcLen = n, dstLen = n;
        if (enc->toUnicode(bytes, srcLen, t.writableUnits(), dstLen, false) == 0 && srcLen == n) {
            t.adjust(dstLen);
            s = t;
            return 0;
        }
    }
    int count = 0;
    int status = enc->getUnicodeLength(bytes, n, count);
    if (status) return status;
    if (count >= 1) {
        String t;
        t.adjust(count);
        int srcLen = n, dstLen = count;
        status = enc->toUnicode(bytes, srcLen, t.writableUnits(), dstLen, false);
        t.adjust(dstLen);
        s = t;
        return status;
    }
    String t;
    char16_t chunk[kChunk];
    int done = 0;
    bool more = false;
    while (done < n) {
        int srcLen = n - done, dstLen = kChunk;
        status = enc->toUnicode(bytes + done, srcLen, chunk, dstLen, more);
        more = true;
        t.add(chunk, dstLen);
        done += srcLen;
        if (status || srcLen == 0) break;
    }
    s = t;
    return status;
}

int StringFormat::decode(String& s, const uint32_t* values, int n) {
    if (!values) {
        s = String();
        return 0;
    }
    if (n < 0) {
        n = 0;
        while (values[n]) ++n;
    }
    return decode(s, reinterpret_cast<const char*>(values), n * 4, Encoder::getUtf32());
}

int StringFormat::encode(const String& s, const char*& bytes, int& n, const Encoder* enc) {
    LocalContext* context = Context::get();
    n = 0;
    int status = 0;
    const int len = s.length();
    if (len == 0) {
        bytes = context->mbcsAlloc(0);
        context->mEncodedLength = 0;
        return 0;
    }
    if (!enc) enc = Encoder::getDefault();
    int count = 0;
    status = enc->getMBCSLength(s.units(), len, count);
    if (status == 0 && count > 0) {
        char* block = context->mbcsAlloc(count);
        int srcLen = len;
        n = count;
        status = enc->toMBCS(s.units(), srcLen, block, n, false);
        std::memset(block + n, 0, 4);
        bytes = block;
    } else if (status == 0) {
        char chunk[kChunk];
        char* block = context->mbcsAlloc(0);
        int done = 0;
        bool more = false;
        while (done < len) {
            int srcLen = len - done, dstLen = kChunk;
            status = enc->toMBCS(s.units() + done, srcLen, chunk, dstLen, more);
            more = true;
            if (n + dstLen + 4 > context->mConversionSize) block = context->mbcsAlloc(n + dstLen);
            std::memcpy(block + n, chunk, static_cast<size_t>(dstLen));
            n += dstLen;
            std::memset(block + n, 0, 4);
            done += srcLen;
            if (status || srcLen == 0) break;
        }
        bytes = block;
    } else {
        bytes = context->mbcsAlloc(0);
    }
    context->mEncodedLength = n;
    return status;
}

const char* StringFormat::encode(const String& s, const Encoder* enc) {
    const char* bytes = nullptr;
    int n = 0;
    encode(s, bytes, n, enc);
    return bytes;
}

const uint32_t* StringFormat::encodeUtf32(const String& s) {
    return reinterpret_cast<const uint32_t*>(encode(s, Encoder::getUtf32()));
}

int StringFormat::getEncodedLength() {
    return Context::get()->mEncodedLength;
}

bool StringFormat::encodeURI(String& s, const char16_t* keep) {
    const char* bytes = nullptr;
    int n = 0;
    if (encode(s, bytes, n, Encoder::get("UTF8")) != 0) return false;
    static const char kHex[] = "0123456789ABCDEF";
    String out;
    for (int i = 0; i < n; ++i) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        bool plain = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        if (!plain && b >= 1 && b <= 127 && keep) {
            for (const char16_t* k = keep; *k; ++k) {
                if (*k == b) plain = true;
            }
        }
        if (plain) {
            out += static_cast<char16_t>(b);
        } else {
            out += u'%';
            out += static_cast<char16_t>(kHex[b >> 4]);
            out += static_cast<char16_t>(kHex[b & 15]);
        }
    }
    s = out;
    return true;
}

bool StringFormat::encodeURI(String& s, const char* keep) {
    std::vector<char16_t> wide;
    if (keep) {
        for (; *keep; ++keep) wide.push_back(static_cast<unsigned char>(*keep));
    }
    wide.push_back(0);
    return encodeURI(s, wide.data());
}

bool StringFormat::decodeURI(String& s) {
    String out;
    std::vector<char> run;
    auto flush = [&]() {
        if (run.empty()) return;
        String t;
        decode(t, run.data(), static_cast<int>(run.size()), Encoder::getUtf8());
        if (t.isEmpty()) out += u'?';
        else out += t;
        run.clear();
    };
    const int n = s.length();
    for (int i = 0; i < n; ++i) {
        char16_t c = s[i];
        if (c == u'%') {
            int hi = i + 1 < n ? hexValue(s[i + 1]) : -1;
            int lo = i + 2 < n ? hexValue(s[i + 2]) : -1;
            if (hi < 0 || lo < 0) return false;
            run.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            flush();
            out += c;
        }
    }
    flush();
    s = out;
    return true;
}

int StringFormat::convertLF(String& s, int mode) {
    if (mode == kPlatformLF) mode = OSSpecific::getSystemLF();
    const int n = s.length();
    const char16_t* u = s.units();
    int count = 0, endUnits = 0;
    bool allMatch = true;
    for (int i = 0; i < n; ++i) {
        int kind = 0;
        if (u[i] == u'\r' && i + 1 < n && u[i + 1] == u'\n') {
            kind = kCRLF;
            ++i;
            endUnits += 2;
        } else if (u[i] == u'\r') {
            kind = kCR;
            ++endUnits;
        } else if (u[i] == u'\n') {
            kind = kLF;
            ++endUnits;
        }
        if (kind) {
            ++count;
            if (kind != mode) allMatch = false;
        }
    }
    if (count == 0 || allMatch) return count;
    String out;
    out.adjust(n - endUnits + count * (mode == kCRLF ? 2 : 1));
    char16_t* d = out.writableUnits();
    int k = 0;
    for (int i = 0; i < n; ++i) {
        bool end = u[i] == u'\r' || u[i] == u'\n';
        if (!end) {
            d[k++] = u[i];
            continue;
        }
        if (u[i] == u'\r' && i + 1 < n && u[i + 1] == u'\n') ++i;
        if (mode == kCRLF) {
            d[k++] = u'\r';
            d[k++] = u'\n';
        } else {
            d[k++] = mode == kCR ? u'\r' : u'\n';
        }
    }
    s = out;
    return count;
}

}  // namespace QzCore

// ---- the String members ------------------------------------------------------------------

namespace QzCore {

String::String(const char* bytes, const Encoder* enc) : String() { StringFormat::decode(*this, bytes, -1, enc); }
String::String(const uint32_t* values, int n) : String() { StringFormat::decode(*this, values, n); }
String& String::operator=(const uint32_t* values) { StringFormat::decode(*this, values); return *this; }

void String::print(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    StringFormat::vprint(*this, format, args);
    va_end(args);
}

void String::print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    StringFormat::vprint(*this, format, args);
    va_end(args);
}

void String::vprint(const char16_t* format, va_list args) { StringFormat::vprint(*this, format, args); }
void String::vprint(const char* format, va_list args) { StringFormat::vprint(*this, format, args); }
String String::escape(bool unicode) const { return StringFormat::escape(*this, unicode); }
bool String::parse(String& out, int& pos) const { return StringFormat::parse(*this, out, pos); }
bool String::parse(String& out) { return StringFormat::parse(*this, out); }
int String::decode(const char* bytes, int n, const Encoder* enc) { return StringFormat::decode(*this, bytes, n, enc); }
int String::decode(const uint32_t* values) { return StringFormat::decode(*this, values); }
int String::encode(const char*& bytes, int& n, const Encoder* enc) const { return StringFormat::encode(*this, bytes, n, enc); }
const char* String::encode(const Encoder* enc) const { return StringFormat::encode(*this, enc); }
const uint32_t* String::encodeUtf32() const { return StringFormat::encodeUtf32(*this); }
int String::getEncodedLength() { return StringFormat::getEncodedLength(); }
bool String::encodeURI(const char16_t* keep) { return StringFormat::encodeURI(*this, keep); }
bool String::encodeURI(const char* keep) { return StringFormat::encodeURI(*this, keep); }
bool String::decodeURI() { return StringFormat::decodeURI(*this); }
int String::convertLF(CRLFEncoding mode) { return StringFormat::convertLF(*this, mode); }
void String::localize(const Array* args) { *this = Localizer::localize(*this, args); }

}  // namespace QzCore
