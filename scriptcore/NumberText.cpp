#include "scriptcore/NumberText.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <vector>

#include "scriptcore/CoreInternal.h"
#include "scriptcore/StringFormat.h"
#include "scriptcore/Unicode.h"

namespace QzCore {

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The integer part of a finite a >= 1 in a radix, all of its digits: a is m × 2^e exactly, so
// it is divided out as a multi-word integer.
void appendIntegerDigits(String& out, double a, int radix) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    int exponent;
    double m = std::frexp(std::floor(a), &exponent);  // floor(a) = m × 2^exponent, 0.5 <= m < 1
    uint64_t mantissa = static_cast<uint64_t>(std::ldexp(m, 53));
    int shift = exponent - 53;
    std::vector<uint32_t> words;  // least significant first
    if (shift <= 0) {
        mantissa >>= -shift;
        words = {static_cast<uint32_t>(mantissa), static_cast<uint32_t>(mantissa >> 32)};
    } else {
        words.assign(static_cast<size_t>(shift / 32 + 3), 0);
        int bit = shift % 32;
        size_t at = static_cast<size_t>(shift / 32);
        unsigned __int128 wide = static_cast<unsigned __int128>(mantissa) << bit;
        for (int k = 0; k < 3; ++k) words[at + k] = static_cast<uint32_t>(wide >> (32 * k));
    }
    std::vector<char16_t> digits;
    auto nonZero = [&words]() {
        for (uint32_t w : words) {
            if (w) return true;
        }
        return false;
    };
    do {
        uint64_t remainder = 0;
        for (size_t i = words.size(); i-- > 0;) {
            uint64_t cur = (remainder << 32) | words[i];
            words[i] = static_cast<uint32_t>(cur / static_cast<uint64_t>(radix));
            remainder = cur % static_cast<uint64_t>(radix);
        }
        digits.push_back(static_cast<char16_t>(kDigits[remainder]));
    } while (nonZero());
    for (size_t i = digits.size(); i-- > 0;) out += digits[i];
}

bool isWS(char16_t c) {
    return UnicodeUtils::isWS(c);
}

// Where the scanners stand in the text.
struct Front {
    const char16_t* start = nullptr;
    const char16_t* end = nullptr;
    const char16_t* p = nullptr;  // after white space and sign
    double sign = 1;
};

}  // namespace

void printDouble(String& out, double v, int radix, int precision, int mode) {
    out = String();
    if (std::isnan(v)) {
        out = "NaN";
        return;
    }
    if (std::isinf(v)) {
        out = v > 0 ? "Infinity" : "-Infinity";
        return;
    }
    if (v == DBL_MAX || v == -DBL_MAX) {
        out = v > 0 ? "1.7976931348623157e+308" : "-1.7976931348623157e+308";
        return;
    }
    if (radix != 10 && radix != 0) {
        if (radix < 2 || radix > 36) {
            out = "NaN";
            return;
        }
        if (v == 0) {
            out = "0";
            return;
        }
        if (v < 0) out += u'-';
        double a = std::fabs(v);
        if (a < 1) out += u'0';
        else appendIntegerDigits(out, a, radix);
        return;
    }
    double a = std::fabs(v);
    String text;
    bool exponential = false;
    if (mode == NumberText::kFormatGeneral) {
        if (a < 1e21 && a == std::floor(a)) {
            if (a < 1e9) StringFormat::print(out, "%ld", static_cast<int>(static_cast<int32_t>(v)));
            else StringFormat::print(out, "%.0f", v);
            return;
        }
        exponential = a < 1e-6 || a >= 1e21;
    } else {
        exponential = mode == NumberText::kFormatExponential;
    }
    if (exponential) {
        StringFormat::print(text, "%20.*e", precision, v);
        text.toLower();
    } else {
        int n = a > 0 ? static_cast<int>(std::log10(a)) : 0;
        if (n < 0) n = 0;
        if (a >= 1) ++n;
        int used = precision < 15 - n ? precision : 15 - n;
        if (used < 0) StringFormat::print(text, "%20f", v);
        else StringFormat::print(text, "%20.*f", used, v);
    }
    String mantissa = text.split(u'e');
    String exponent = text;
    if (mode != NumberText::kFormatGeneral && precision > 0) {
        int point = mantissa.find(u'.');
        if (point < 0) {
            mantissa += u'.';
            point = mantissa.length() - 1;
        }
        int have = mantissa.length() - point - 1;
        for (; have < precision; ++have) mantissa += u'0';
        if (have > precision) mantissa = mantissa.substr(0, point + 1 + precision);
    }
    if (mode == NumberText::kFormatGeneral && mantissa.find(u'.') >= 0) {
        int len = mantissa.length();
        while (len > 0 && mantissa[len - 1] == u'0') --len;
        if (len > 0 && mantissa[len - 1] == u'.') --len;
        mantissa = mantissa.substr(0, len);
    }
    if (exponent.length() > 1 && exponent[1] == u'0') {
        int first = 1;
        while (first < exponent.length() && exponent[first] == u'0') ++first;
        if (first < exponent.length()) exponent.erase(1, first - 1);
    }
    out = mantissa;
    if (!exponent.isEmpty()) {
        out += u'e';
        out += exponent;
    }
}

const char16_t* scanInt(const char16_t* text, double& value, int& radix, int flags) {
    if (!text || !*text) {
        value = kNaN;
        radix = 10;
        return text;
    }
    int base = 10;
    const char16_t* p = text;
    bool stopAfterZero = false;
    if (text[0] == u'0') {
        base = (flags & NumberText::kScanNoOctal) ? 10 : 8;
        if (text[1] == u'x' || text[1] == u'X') {
            if (flags & NumberText::kScanNoHex) {
                stopAfterZero = true;
            } else {
                base = 16;
                p = text + 2;
            }
        } else if (text[1] == u'8' || text[1] == u'9') {
            base = 10;
        }
    }
    if (radix != 0 && radix != base) {
        base = radix;
        p = text;
        stopAfterZero = false;
    }
    radix = base;
    uint64_t acc = 0;
    int total = 0, kept = 0;
    bool overflow = false;
    const uint64_t limit = static_cast<uint64_t>(INT64_MAX);
    for (;; ++p) {
        if (stopAfterZero && total == 1) break;
        char16_t c = *p;
        int d;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (c >= u'A' && c <= u'Z') d = c - u'A' + 10;
        else if (c >= u'a' && c <= u'z') d = c - u'a' + 10;
        else break;
        if (d >= base) break;
        ++total;
        if (overflow) continue;
        if (acc > (limit - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) {
            overflow = true;
            continue;
        }
        acc = acc * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        ++kept;
    }
    if (total == 0) {
        value = kNaN;
    } else if (!overflow) {
        value = static_cast<double>(acc);
    } else {
        int extra = total - kept;
        double b = base;
        double factor = (base == 10 && extra - 2 == 288) ? 1e288 : std::pow(b, extra - 2);
        value = b * (static_cast<double>(acc) * b) * factor;
    }
    return p;
}

namespace {

enum FrontResult { kGoOn, kDecided };

// A sign must be followed by something other than white space.
FrontResult scanSign(Front& f, const char16_t* p, double& value, String* rest) {
    if (*p == u'+' || *p == u'-') {
        f.sign = *p == u'-' ? -1 : 1;
        ++p;
        if (p == f.end || isWS(*p)) {
            if (rest) *rest = p == f.end ? String() : String(p, 1);
            value = kNaN;
            return kDecided;
        }
    }
    f.p = p;
    return kGoOn;
}

FrontResult scanFront(const String& text, Front& f, double& value, String* rest) {
    f.start = text.units();
    f.end = f.start + text.length();
    const char16_t* p = f.start;
    while (p < f.end && isWS(*p)) ++p;
    if (p == f.end || *p == 0) {
        value = p == f.end ? 0 : kNaN;
        if (rest) *rest = String();
        return kDecided;
    }
    return scanSign(f, p, value, rest);
}

// The mode's demand on what follows the number.
bool endAccepted(const char16_t* after, const char16_t* end, int flags) {
    switch (flags & 0xFF) {
        case NumberText::kScanWhole: return after == end;
        case NumberText::kScanTrailingSpace: return after == end || isWS(*after);
        default: return true;
    }
}

}  // namespace

double NumberText::scanDouble(const String& text, int flags, String* rest) {
    if (text.isEmpty()) return 0;
    Front f;
    double value = 0;
    if (scanFront(text, f, value, rest) == kDecided) return value;
    const char16_t* p = f.p;
    const char16_t* after;
    auto startsWith = [&](const char* word) {
        size_t n = std::strlen(word);
        if (static_cast<size_t>(f.end - p) < n) return false;
        for (size_t i = 0; i < n; ++i) {
            if (p[i] != static_cast<unsigned char>(word[i])) return false;
        }
        return true;
    };
    if (startsWith("Infinity")) {
        value = std::numeric_limits<double>::infinity();
        after = p + 8;
    } else if (startsWith("NaN")) {
        value = kNaN;
        after = p + 3;
    } else {
        int radix = 0;
        after = scanInt(p, value, radix, flags);
        if ((radix == 10 || radix == 8) && after < f.end && (*after == u'.' || *after == u'e' || *after == u'E')) {
            char copy[2048];
            int n = 0;
            for (const char16_t* q = p; q < f.end && n < 2047 && *q >= 32 && *q <= 126; ++q) {
                char c = static_cast<char>(*q);
                copy[n++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
            }
            copy[n] = 0;
            char* stop = nullptr;
            double d = strtod_l(copy, &stop, cLocale());
            if (stop == copy) {
                value = kNaN;
                after = p;
            } else {
                if (std::isinf(d) && !std::strcmp(copy, "1.7976931348623158E+308")) d = DBL_MAX;
                value = d;
                after = p + (stop - copy);
            }
        }
    }
    if (!endAccepted(after, f.end, flags)) value = kNaN;
    if (rest) *rest = String(after, static_cast<int>(f.end - after));
    return f.sign * value;
}

double NumberText::scanInteger(const String& text, int radix, int flags, String* rest) {
    if (text.isEmpty()) return 0;
    Front f;
    f.start = text.units();
    f.end = f.start + text.length();
    const char16_t* p = f.start;
    while (p < f.end && isWS(*p)) ++p;
    if (p == f.end) return 0;
    if (*p == 0) return kNaN;
    if (radix != 0 && (radix < 2 || radix > 36)) {
        if (rest) *rest = text;
        return kNaN;
    }
    double value = 0;
    if (scanSign(f, p, value, rest) == kDecided) return value;
    const char16_t* after = scanInt(f.p, value, radix, flags);
    if (!endAccepted(after, f.end, flags)) value = kNaN;
    if (rest) *rest = String(after, static_cast<int>(f.end - after));
    return f.sign * value;
}

}  // namespace QzCore
