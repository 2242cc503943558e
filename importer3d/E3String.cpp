#include "importer3d/E3String.h"

#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <string>
#include <vector>

#include "importer3d/E3Interfaces.h"

namespace {

int32_t& lengthOf(void* block) { return *static_cast<int32_t*>(block); }
wchar_t* charsOf(void* block) { return reinterpret_cast<wchar_t*>(static_cast<char*>(block) + 4); }

// Narrow text through the current locale; bytes it cannot convert are taken one to one, so that a
// name in another single-byte encoding still becomes a text instead of failing.
std::wstring widen(const char* s) {
    std::mbstate_t st{};
    const char* p = s;
    size_t n = std::mbsrtowcs(nullptr, &p, 0, &st);
    std::wstring out;
    if (n == static_cast<size_t>(-1)) {
        for (const unsigned char* b = reinterpret_cast<const unsigned char*>(s); *b; ++b) out.push_back(wchar_t(*b));
        return out;
    }
    out.resize(n);
    st = std::mbstate_t{};
    p = s;
    std::mbsrtowcs(out.data(), &p, n, &st);
    return out;
}

// Wide text to narrow through the current locale, at most maxBytes bytes; a character the locale
// cannot hold becomes "?".
std::string narrow(const wchar_t* s, size_t maxBytes) {
    std::string out;
    std::mbstate_t st{};
    char buf[MB_LEN_MAX];
    for (; *s; ++s) {
        size_t n = std::wcrtomb(buf, *s, &st);
        if (n == static_cast<size_t>(-1)) {
            st = std::mbstate_t{};
            buf[0] = '?';
            n = 1;
        }
        if (out.size() + n > maxBytes) break;
        out.append(buf, n);
    }
    return out;
}

locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

int sign(long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

wchar_t upperAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? wchar_t(c - 32) : c; }

}  // namespace

e3_STRING::e3_STRING(const e3_STRING& other) { Set(other); }

e3_STRING& e3_STRING::operator=(const e3_STRING& other) {
    Set(other);
    return *this;
}

e3_STRING::~e3_STRING() { Done(); }

int e3_STRING::ReAlloc(int count) {
    if (count <= 0) {
        Done();
        return 1;
    }
    void* grown = std::realloc(block, 8 + 4 * size_t(count));
    if (!grown) return 0;
    block = grown;
    lengthOf(block) = count;
    return 1;
}

int e3_STRING::Set(const wchar_t* text) {
    if (!text || !*text) {
        Done();
        return 1;
    }
    if (block && text >= charsOf(block) && text <= charsOf(block) + lengthOf(block)) {
        std::wstring copy(text);  // the text lives in this block, which may move
        return Set(copy.c_str());
    }
    size_t len = std::wcslen(text);
    if (!ReAlloc(int(len))) return 0;
    std::memcpy(charsOf(block), text, (len + 1) * sizeof(wchar_t));
    return 1;
}

int e3_STRING::Set(const char* text) {
    if (!text || !*text) {
        Done();
        return 1;
    }
    std::wstring w = widen(text);
    if (w.empty()) {
        Done();
        return 1;
    }
    return Set(w.c_str());
}

int e3_STRING::Set(const e3_STRING& other) {
    if (&other == this) return 1;
    if (!other.block) {
        Done();
        return 1;
    }
    return Set(charsOf(other.block));
}

int e3_STRING::Add(wchar_t c) {
    if (c == 0) return 0;
    const wchar_t one[2] = {c, 0};
    return Add(one);
}

int e3_STRING::Add(const wchar_t* text) {
    if (!text || !*text) return 1;
    if (!block) return Set(text);
    std::wstring copy(text);  // the text may be this string's own characters
    int old = lengthOf(block);
    if (!ReAlloc(old + int(copy.size()))) return 0;
    std::memcpy(charsOf(block) + old, copy.c_str(), (copy.size() + 1) * sizeof(wchar_t));
    return 1;
}

int e3_STRING::Add(const char* text) {
    if (!text || !*text) return 1;
    if (!block) return Set(text);
    return Add(widen(text).c_str());
}

int e3_STRING::Add(const e3_STRING& other) {
    if (!other.block) return 1;
    if (!block) return Set(other);
    return Add(charsOf(other.block));
}

void e3_STRING::Done() {
    std::free(block);
    block = nullptr;
}

int e3_STRING::Length() const { return block ? lengthOf(block) : 0; }

wchar_t* e3_STRING::GetBuffer() const { return block ? charsOf(block) : nullptr; }

wchar_t* e3_STRING::NewStr() const { return block ? ::NewStr(charsOf(block)) : nullptr; }

int e3_STRING::Get(wchar_t* dst, int max) const {
    if (!dst || max < 1) return 0;
    if (!block) {
        dst[0] = 0;
        return 0;
    }
    int n = Length() < max - 1 ? Length() : max - 1;
    std::memcpy(dst, charsOf(block), size_t(n) * sizeof(wchar_t));
    dst[n] = 0;
    return n;
}

int e3_STRING::Get(char* dst, int max) const {
    if (!dst || max < 1) return 0;
    if (!block) {
        dst[0] = 0;
        return 0;
    }
    WtoAex(charsOf(block), dst, max);
    return max;
}

int e3_STRING::Compare(const wchar_t* text) const {
    if (!block) return (!text || !*text) ? 0 : -1;
    if (!text) return 1;
    return e3wcscmp(charsOf(block), text);
}

int e3_STRING::Compare(const e3_STRING& other) const { return Compare(other.GetBuffer()); }

int e3_STRING::CompareNoCase(const e3_STRING& other) const {
    if (!block) return other.block ? -1 : 0;
    if (!other.block) return 1;
    return wcsicmp(charsOf(block), charsOf(other.block));
}

int e3_STRING::ToInt(bool* failed) const {
    if (failed) *failed = !block;
    if (!block) return 0;
    return int(std::wcstol(charsOf(block), nullptr, 10));
}

double e3_STRING::ToFloat(bool* failed) const {
    if (failed) *failed = !block;
    if (!block) return 0;
    // Numbers are read in the C locale whatever locale the host runs in.
    locale_t old = uselocale(cLocale());
    double v = std::wcstod(charsOf(block), nullptr);
    uselocale(old);
    return v;
}

bool e3_STRING::IsNumeric() const {
    if (!block) return false;
    for (const wchar_t* c = charsOf(block); *c; ++c)
        if (*c < L'0' || *c > L'9') return false;
    return true;
}

int e3_STRING::Save(e3_STREAM* stream, unsigned short chunkId) const {
    if (!block) {
        if (!chunkId) e3s::writeWord(stream, 0);
        return 0;
    }
    int len = Length() > 32767 ? 32767 : Length();
    const wchar_t* c = charsOf(block);
    bool bytes = true;
    for (int i = 0; i < len; ++i)
        if (int32_t(c[i]) > 255) bytes = false;
    if (chunkId) e3s::openChunk(stream, chunkId);
    e3s::writeWord(stream, uint16_t(bytes ? len : -len));
    for (int i = 0; i < len; ++i) {
        if (bytes) {
            unsigned char b = static_cast<unsigned char>(c[i]);
            e3s::write(stream, &b, 1);
        } else {
            e3s::writeWord(stream, uint16_t(c[i] & 0xFFFF));
        }
    }
    if (chunkId) e3s::closeChunk(stream);
    return 1;
}

int e3_STRING::Load(e3_STREAM* stream) {
    int16_t count = int16_t(e3s::readWord(stream));
    if (count == 0) {
        Done();
        return 1;
    }
    int n = count > 0 ? count : -int(count);
    std::vector<wchar_t> chars(size_t(n) + 1, 0);
    if (count > 0) {
        std::vector<unsigned char> bytes(size_t(n), 0);
        e3s::read(stream, bytes.data(), n);
        for (int i = 0; i < n; ++i) chars[size_t(i)] = wchar_t(bytes[size_t(i)]);
    } else {
        for (int i = 0; i < n; ++i) chars[size_t(i)] = wchar_t(e3s::readWord(stream));
    }
    if (!ReAlloc(n)) return 0;
    std::memcpy(charsOf(block), chars.data(), chars.size() * sizeof(wchar_t));
    return 1;
}

int e3wcscmp(const wchar_t* a, const wchar_t* b) {
    if (!a) a = L"";
    if (!b) b = L"";
    for (;; ++a, ++b) {
        long d = long(*a) - long(*b);
        if (d != 0) return sign(d);
        if (!*a) return 0;
    }
}

int wcsicmp(const wchar_t* a, const wchar_t* b) {
    if (!a) a = L"";
    if (!b) b = L"";
    for (;; ++a, ++b) {
        long d = long(std::towlower(wint_t(*a))) - long(std::towlower(wint_t(*b)));
        if (d != 0) return sign(d);
        if (!*a) return 0;
    }
}

wchar_t* strcpyW(wchar_t* dst, const wchar_t* src) {
    if (!dst) return dst;
    if (!src) {
        dst[0] = 0;
        return dst;
    }
    return std::wcscpy(dst, src);
}

wchar_t* strcatW(wchar_t* dst, const wchar_t* src) {
    if (!src || !dst) return nullptr;
    return std::wcscat(dst, src);
}

wchar_t* strcpynW(wchar_t* dst, const wchar_t* src, int n) {
    if (!dst || !src || n <= 0) return nullptr;
    int i = 0;
    for (; i < n - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

char* strcpynA(char* dst, const char* src, int n) {
    if (!dst || !src || n <= 0) return nullptr;
    int i = 0;
    for (; i < n - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

wchar_t* NewStr(const wchar_t* text) {
    if (!text || !*text) return nullptr;
    size_t n = std::wcslen(text);
    wchar_t* out = new wchar_t[n + 1];
    std::memcpy(out, text, (n + 1) * sizeof(wchar_t));
    return out;
}

char* NewStr(const char* text) {
    if (!text || !*text) return nullptr;
    size_t n = std::strlen(text);
    char* out = new char[n + 1];
    std::memcpy(out, text, n + 1);
    return out;
}

wchar_t* NewStrW(const char* text) {
    if (!text || !*text) return nullptr;
    std::wstring w = widen(text);
    wchar_t* out = new wchar_t[w.size() + 1];
    std::memcpy(out, w.c_str(), (w.size() + 1) * sizeof(wchar_t));
    return out;
}

char* NewStrA(const wchar_t* text) {
    if (!text || !*text) return nullptr;
    std::string a = narrow(text, SIZE_MAX);
    char* out = new char[a.size() + 1];
    std::memcpy(out, a.c_str(), a.size() + 1);
    return out;
}

void AtoW(const char* src, wchar_t* dst) {
    if (!src || !dst) return;
    AtoWex(src, dst, 1024);
}

int WtoA(const wchar_t* src, char* dst) {
    if (!src || !dst) return 0;
    std::string a = narrow(src, 1023);
    std::memcpy(dst, a.c_str(), a.size() + 1);
    return int(a.size());
}

int AtoWex(const char* src, wchar_t* dst, int n) {
    if (!src || !dst) return 0;
    if (n <= 0) return 1;
    std::wstring w = widen(src);
    size_t len = w.size() < size_t(n - 1) ? w.size() : size_t(n - 1);
    std::memcpy(dst, w.c_str(), len * sizeof(wchar_t));
    dst[len] = 0;
    return 1;
}

int WtoAex(const wchar_t* src, char* dst, int n) {
    if (!src || !dst || n <= 0) return 0;
    // At most n - 1 characters, and never more bytes than the buffer holds.
    std::wstring head(src, std::wcslen(src) < size_t(n - 1) ? std::wcslen(src) : size_t(n - 1));
    std::string a = narrow(head.c_str(), size_t(n - 1));
    std::memcpy(dst, a.c_str(), a.size() + 1);
    return n;
}

int QueryAtoWBufSize(const char* text) { return text ? int(4 * std::strlen(text)) : 0; }
int QueryWtoABufSize(const wchar_t* text) { return text ? int(std::wcslen(text)) : 0; }

int e3sprintf(wchar_t* dst, size_t size, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    int r = std::vswprintf(dst, size, format, args);
    va_end(args);
    return r;
}

void AllTrim(char* text) {
    if (!text) return;
    size_t skip = std::strspn(text, " \t");
    if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

namespace {

// Table-driven form of the wildcard walk: every (pattern position, name position) pair is decided
// once, so many "*" against a long name cost at most the product of the two lengths.
class NameMatcher {
public:
    NameMatcher(const wchar_t* pattern, const wchar_t* name)
        : mPat(pattern), mName(name), mP(std::wcslen(pattern)), mN(std::wcslen(name)) {}

    bool run() {
        mNextDot.assign(mN + 2, kNone);
        for (size_t n = mN; n-- > 0;) mNextDot[n] = mName[n] == L'.' ? n : mNextDot[n + 1];
        mWildFrom.assign(mP + 2, 0);
        for (size_t p = mP; p-- > 0;) {
            wchar_t c = mPat[p];
            mWildFrom[p] = mWildFrom[p + 1] || c == L'*' || c == L'?' || c == L'[';
        }
        mClose.assign(mP + 1, kNone);
        size_t next = kNone;
        for (size_t p = mP; p-- > 0;) {
            mClose[p] = next;
            if (mPat[p] == L']') next = p;
        }
        const size_t cols = mN + 1;
        mTable.assign((mP + 1) * cols, 0);
        std::vector<uint8_t> anyFrom(cols + 1, 0);
        mTable[mP * cols + mN] = 1;
        for (size_t p = mP; p-- > 0;) {
            if (mPat[p] == L'*') {
                anyFrom[mN] = 0;
                for (size_t j = mN; j-- > 0;) anyFrom[j] = at(p + 1, j) || anyFrom[j + 1];
            }
            for (size_t n = 0; n <= mN; ++n) mTable[p * cols + n] = decide(p, n, anyFrom);
        }
        return at(0, 0);
    }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    bool at(size_t p, size_t n) const { return mTable[p * (mN + 1) + n] != 0; }

    uint8_t decide(size_t p, size_t n, const std::vector<uint8_t>& anyFrom) {
        wchar_t c = mPat[p];
        if (c == L'?') return n < mN && at(p + 1, n + 1);
        if (c == L'[' && mClose[p] != kNone) return n < mN && classMatches(p + 1, mClose[p], mName[n]) && at(mClose[p] + 1, n + 1);
        if (c == L'*') return star(p, n, anyFrom);
        if (n < mN && upperAscii(c) == upperAscii(mName[n])) return at(p + 1, n + 1);
        if (c == L'.' && n == mN) return at(p + 1, n);
        return 0;
    }

    bool classMatches(size_t from, size_t to, wchar_t ch) const {
        wchar_t u = upperAscii(ch);
        for (size_t k = from; k < to;) {
            // A "-" right after "[" or right before "]" is an ordinary character.
            if (k + 1 < to && mPat[k + 1] == L'-' && k + 2 < to) {
                if (u >= upperAscii(mPat[k]) && u <= upperAscii(mPat[k + 2])) return true;
                k += 3;
            } else {
                if (u == upperAscii(mPat[k])) return true;
                k += 1;
            }
        }
        return false;
    }

    bool star(size_t p, size_t n, const std::vector<uint8_t>& anyFrom) {
        if (p + 1 == mP) return true;
        size_t start = n;
        if (mPat[p + 1] == L'.') {
            if (p + 3 == mP && mPat[p + 2] == L'*') return true;
            size_t dot = n <= mN ? mNextDot[n] : kNone;
            if (p + 2 == mP) return dot == kNone || dot == mN - 1;
            if (dot != kNone && !mWildFrom[p + 2] && mNextDot[dot + 1] == kNone) return extensionEquals(p + 2, dot + 1);
            if (dot != kNone) start = dot;
        }
        return start < mN && anyFrom[start];
    }

    bool extensionEquals(size_t p, size_t n) {
        if (mExtCache.empty()) mExtCache.assign(mN + 2, -1);
        int8_t& cached = mExtCache[n];
        if (cached < 0) cached = wcsicmp(mPat + p, mName + n) == 0 ? 1 : 0;
        return cached == 1;
    }

    const wchar_t* mPat;
    const wchar_t* mName;
    size_t mP, mN;
    std::vector<size_t> mNextDot, mClose;
    std::vector<uint8_t> mWildFrom, mTable;
    std::vector<int8_t> mExtCache;
};

}  // namespace

int CmpNameExW(const wchar_t* pattern, const wchar_t* name) {
    if (!pattern) pattern = L"";
    if (!name) name = L"";
    return NameMatcher(pattern, name).run() ? 1 : 0;
}

int CmpPatternAndName(const wchar_t* patterns, const wchar_t* name) {
    if (!patterns) return 0;
    const wchar_t* p = patterns;
    while (*p) {
        size_t len = std::wcscspn(p, L";,");
        // An empty entry before a separator is a pattern of its own; an empty last entry is none.
        if (len > 0 || p[len]) {
            std::wstring one(p, len > 255 ? 255 : len);
            if (CmpNameExW(one.c_str(), name)) return 1;
        }
        p += len;
        if (*p) ++p;
    }
    return 0;
}
