#include "scriptcore/String.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "scriptcore/Heap.h"
#include "scriptcore/Lock.h"
#include "scriptcore/Unicode.h"

using namespace QzCore;

namespace {

// The buffer of every empty string that has no buffer of its own. Its count starts at 1 and so
// never reaches zero; its capacity word of 0 sends every write to a heap buffer.
struct EmptyBlock {
    StringBuffer header;
    char16_t terminator[2];
};
EmptyBlock aEmpty = {{0, 0, 1}, {0, 0}};

String* pEmpty = nullptr;

constexpr int kShrinkSlack = 2048;

StringBuffer* emptyBuffer()
{
    return &aEmpty.header;
}

int capacityFor(int n)
{
    int capacity = 16;
    while (capacity < n + 1)
        capacity *= 2;
    return capacity;
}

std::size_t blockBytes(int capacity)
{
    return sizeof(StringBuffer) + 2 * std::size_t(capacity);
}

// A buffer for length n with count 1 and its terminator written; the other units are not set.
StringBuffer* newBuffer(int n)
{
    int capacity = capacityFor(n);
    auto* b = static_cast<StringBuffer*>(Heap::operator new(blockBytes(capacity)));
    b->mLength = uint32_t(n);
    b->mCapacityWord = uint32_t(capacity - 1);
    b->mRefCount = 1;
    b->units()[n] = 0;
    return b;
}

StringBuffer* newBuffer(const char16_t* units, int n)
{
    StringBuffer* b = newBuffer(n);
    std::memcpy(b->units(), units, 2 * std::size_t(n));
    return b;
}

StringBuffer* newBuffer(const char* text, int n)
{
    StringBuffer* b = newBuffer(n);
    char16_t* u = b->units();
    for (int i = 0; i < n; ++i)
        u[i] = static_cast<unsigned char>(text[i]);
    return b;
}

void retain(StringBuffer* b)
{
    QzAtomicInc(&b->mRefCount);
}

void releaseBuffer(StringBuffer* b)
{
    if (QzAtomicDec(&b->mRefCount) <= 0 && b != emptyBuffer())
        Heap::operator delete(b);
}

bool isShared(const StringBuffer* b)
{
    return b->mRefCount > 1 || b == emptyBuffer();
}

StringBuffer* sharedEmpty()
{
    retain(emptyBuffer());
    return emptyBuffer();
}

// Ordinal comparison over at most limit units; nb < 0 means b ends at its terminator.
template <typename Unit, typename MapA, typename MapB>
int compareUnits(const char16_t* a, int na, const Unit* b, int nb, int limit, MapA mapA, MapB mapB)
{
    for (int i = 0; i < limit; ++i) {
        bool aEnd = i >= na;
        bool bEnd = nb < 0 ? b[i] == 0 : i >= nb;
        if (aEnd || bEnd)
            return aEnd == bEnd ? 0 : (aEnd ? -1 : 1);
        int x = mapA(a[i]);
        int y = mapB(b[i]);
        if (x != y)
            return x - y;
    }
    return 0;
}

constexpr int kNoLimit = 0x7FFFFFFF;

int same(char16_t c)
{
    return c;
}
int byte(char c)
{
    return static_cast<unsigned char>(c);
}
int upper(char16_t c)
{
    return UnicodeUtils::towupper(c);
}
int upperByte(char c)
{
    return UnicodeUtils::asciiUpper(static_cast<unsigned char>(c));
}

bool isSeparator(char16_t c)
{
    return c == u' ' || c == u',' || c == u';' || c == u'.';
}

// Four units at a time: a word whose lanes are not zero gives 0 here; a lane of 0 sets its top bit.
constexpr uint64_t kLaneLow = 0x0001000100010001ull;
constexpr uint64_t kLaneHigh = 0x8000800080008000ull;

uint64_t zeroLanes(uint64_t v)
{
    return (v - kLaneLow) & ~v & kLaneHigh;
}

uint64_t load4(const char16_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Index of the first unit from i on that is `c` or 0, or `end` when none before it.
int scanFor(const char16_t* s, int i, int end, char16_t c)
{
    const uint64_t pattern = kLaneLow * c;
    for (; i + 4 <= end; i += 4) {
        uint64_t v = load4(s + i);
        if (zeroLanes(v) | zeroLanes(v ^ pattern))
            break;
    }
    for (; i < end; ++i) {
        if (s[i] == c || s[i] == 0)
            return i;
    }
    return end;
}

// Forward search of t (tl units, tl > 0) in s from start, where an embedded zero unit on either
// side ends the search.
int findForward(const char16_t* s, int length, int start, const char16_t* t, int tl)
{
    int zero = 0;
    while (zero < tl && t[zero])
        ++zero;
    if (zero == 0)
        return start;  // the search text ends at once
    tl = zero;
    const char16_t first = t[0];
    const int last = length - tl;
    for (int i = start; i <= last; ++i) {
        i = scanFor(s, i, last + 1, first);
        if (i > last || s[i] == 0)
            return -1;
        int k = 1;
        while (k < tl && s[i + k] == t[k])
            ++k;
        if (k == tl)
            return i;
    }
    return -1;
}

int findReverse(const char16_t* s, int length, int start, const char16_t* t, int tl)
{
    if (tl > length)
        return -1;
    int pos = start < 0 ? length - tl : std::min(start, length - tl);
    for (int i = pos; i >= 0; --i) {
        if (std::memcmp(s + i, t, 2 * std::size_t(tl)) == 0)
            return i;
    }
    return -1;
}

}  // namespace

String::String() : mBuffer(sharedEmpty()) {}

String::String(const String& other)
{
    StringBuffer* b = other.mBuffer;
    if (b->noShare()) {
        mBuffer = newBuffer(b->units(), int(b->mLength));
    } else {
        retain(b);
        mBuffer = b;
    }
}

String::String(const char* text)
{
    mBuffer = (text && *text) ? newBuffer(text, int(std::strlen(text))) : sharedEmpty();
}

String::String(const char16_t* units, int n)
{
    if (!units || n == 0 || units[0] == 0) {
        mBuffer = sharedEmpty();
        return;
    }
    mBuffer = newBuffer(units, n < 0 ? strlen16(units) : n);
}

String::~String()
{
    releaseBuffer(mBuffer);
}

void String::share(StringBuffer* buffer)
{
    retain(buffer);
    StringBuffer* old = mBuffer;
    mBuffer = buffer;
    releaseBuffer(old);
}

String& String::operator=(const String& other)
{
    StringBuffer* b = other.mBuffer;
    if (b == mBuffer)
        return *this;
    if (b->noShare()) {
        StringBuffer* old = mBuffer;
        mBuffer = newBuffer(b->units(), int(b->mLength));
        releaseBuffer(old);
    } else {
        share(b);
    }
    return *this;
}

String& String::operator=(const char* text)
{
    StringBuffer* old = mBuffer;
    mBuffer = (text && *text) ? newBuffer(text, int(std::strlen(text))) : sharedEmpty();
    releaseBuffer(old);
    return *this;
}

String& String::operator=(const char16_t* units)
{
    // The text may lie in the old buffer, so build the new one first.
    StringBuffer* old = mBuffer;
    mBuffer = (units && *units) ? newBuffer(units, strlen16(units)) : sharedEmpty();
    releaseBuffer(old);
    return *this;
}

String& String::operator=(char16_t ch)
{
    if (!ch) {
        erase();
        return *this;
    }
    StringBuffer* old = mBuffer;
    mBuffer = newBuffer(&ch, 1);
    releaseBuffer(old);
    return *this;
}

String& String::operator=(char ch)
{
    return *this = char16_t(static_cast<unsigned char>(ch));
}

void String::init(int n)
{
    StringBuffer* old = mBuffer;
    mBuffer = newBuffer(n);
    releaseBuffer(old);
}

void String::copyBuffer()
{
    StringBuffer* old = mBuffer;
    mBuffer = newBuffer(old->units(), int(old->mLength));
    releaseBuffer(old);
}

void String::setup(char16_t ch, int n)
{
    adjust(n);
    if (n > 0)
        std::fill_n(mBuffer->units(), n, ch);
}

void String::adjust(int n)
{
    if (n <= 0) {
        erase();
        return;
    }
    StringBuffer* b = mBuffer;
    if (!isShared(b)) {
        int spare = b->capacity() - 1 - n;
        if (spare < 0 || spare > kShrinkSlack) {
            int capacity = capacityFor(n);
            b = static_cast<StringBuffer*>(Heap::reAlloc(b, blockBytes(capacity)));
            b->mCapacityWord = (b->mCapacityWord & StringBuffer::kNoShare) | uint32_t(capacity - 1);
            mBuffer = b;
        }
        b->mLength = uint32_t(n);
        b->units()[n] = 0;
        return;
    }
    StringBuffer* fresh = newBuffer(n);
    std::memcpy(fresh->units(), b->units(), 2 * std::size_t(std::min(n, int(b->mLength))));
    mBuffer = fresh;
    releaseBuffer(b);
}

void String::erase()
{
    StringBuffer* old = mBuffer;
    mBuffer = sharedEmpty();
    releaseBuffer(old);
}

void String::clear()
{
    if (mBuffer->mLength == 0)
        return;
    unique();
    mBuffer->mLength = 0;
    mBuffer->units()[0] = 0;
}

StringBuffer* String::makeUnique()
{
    if (mBuffer->noShare())
        return mBuffer;
    if (isShared(mBuffer))
        copyBuffer();
    mBuffer->mCapacityWord |= StringBuffer::kNoShare;
    return mBuffer;
}

void String::set(int i, char16_t ch)
{
    if (i < 0 || i >= length())
        return;
    unique();
    mBuffer->units()[i] = ch;
}

const String& String::emptyString()
{
    if (pEmpty)
        return *pEmpty;
    static const String sEmpty;  // used before the library's set-up has run
    return sEmpty;
}

void String::insertUnits(const char16_t* units, int k, int i)
{
    if (k <= 0)
        return;
    const char16_t* own = mBuffer->units();
    if (units >= own && units < own + mBuffer->capacity()) {
        std::u16string copy(units, std::size_t(k));  // the text lies in the buffer that moves
        insertUnits(copy.data(), k, i);
        return;
    }
    int len = length();
    if (i < 0)
        i = 0;
    if (i > len)
        i = len;
    adjust(len + k);
    char16_t* u = mBuffer->units();
    if (i < len)
        std::memmove(u + i + k, u + i, 2 * std::size_t(len - i));
    std::memcpy(u + i, units, 2 * std::size_t(k));
}

void String::add(const char16_t* units, int n)
{
    if (!units)
        return;
    insertUnits(units, n < 0 ? strlen16(units) : n, length());
}

String& String::operator+=(const String& other)
{
    insertUnits(other.units(), other.length(), length());
    return *this;
}

String& String::operator+=(const char* text)
{
    if (text && *text)
        *this += String(text);
    return *this;
}

String& String::operator+=(const char16_t* units)
{
    add(units, -1);
    return *this;
}

String& String::operator+=(char16_t ch)
{
    insertUnits(&ch, 1, length());
    return *this;
}

String& String::operator+=(char ch)
{
    return *this += char16_t(static_cast<unsigned char>(ch));
}

template <typename Tail>
static String concat(const String& head, Tail tail)
{
    String r(head);
    r += tail;
    return r;
}

String String::operator+(const String& other) const
{
    return concat(*this, other);
}

String String::operator+(const char* text) const
{
    return concat(*this, text);
}

String String::operator+(const char16_t* units) const
{
    return concat(*this, units);
}

String String::operator+(char16_t ch) const
{
    return concat(*this, ch);
}

String String::operator+(char ch) const
{
    return concat(*this, ch);
}

bool String::operator==(const String& other) const
{
    if (mBuffer == other.mBuffer)
        return true;
    return mBuffer->mLength == other.mBuffer->mLength &&
           std::memcmp(units(), other.units(), 2 * std::size_t(length())) == 0;
}

int String::cmp(const String& other) const
{
    if (mBuffer == other.mBuffer)
        return 0;
    int n = std::min(length(), other.length());
    const char16_t* a = units();
    const char16_t* b = other.units();
    int i = 0;
    while (i + 4 <= n && load4(a + i) == load4(b + i))
        i += 4;
    for (; i < n; ++i) {
        if (a[i] != b[i])
            return int(a[i]) - int(b[i]);
    }
    return length() == other.length() ? 0 : (length() > other.length() ? 1 : -1);
}

int String::cmp(const char16_t* u) const
{
    return ncmp(u, kNoLimit);
}

int String::cmp(const char* text) const
{
    return ncmp(text, kNoLimit);
}

int String::ucmp(const String& other) const
{
    return nucmp(other, kNoLimit);
}

int String::ucmp(const char16_t* u) const
{
    return nucmp(u, kNoLimit);
}

int String::ucmp(const char* text) const
{
    return nucmp(text, kNoLimit);
}

int String::ncmp(const String& other, int n) const
{
    return compareUnits(units(), length(), other.units(), other.length(), n, same, same);
}

int String::ncmp(const char16_t* u, int n) const
{
    return compareUnits(units(), length(), u ? u : u"", -1, n, same, same);
}

int String::ncmp(const char* text, int n) const
{
    return compareUnits(units(), length(), text ? text : "", -1, n, same, byte);
}

int String::nucmp(const String& other, int n) const
{
    return compareUnits(units(), length(), other.units(), other.length(), n, upper, upper);
}

int String::nucmp(const char16_t* u, int n) const
{
    return compareUnits(units(), length(), u ? u : u"", -1, n, upper, upper);
}

int String::nucmp(const char* text, int n) const
{
    return compareUnits(units(), length(), text ? text : "", -1, n, upper, upperByte);
}

int String::find(char16_t ch, int start, bool reverse) const
{
    int len = length();
    start = std::clamp(start, 0, len);
    const char16_t* u = units();
    if (reverse) {
        for (int i = start; i >= 0; --i) {
            if (u[i] == ch)
                return i;
        }
        return -1;
    }
    for (int i = start; i < len; ++i) {
        if (u[i] == ch)
            return i;
    }
    return -1;
}

int String::find(const String& text, int start, bool reverse) const
{
    int len = length();
    int tl = text.length();
    if (reverse)
        return findReverse(units(), len, start, text.units(), tl);
    if (tl == 0)
        return start > len ? -1 : std::max(start, 0);
    if (start > len - tl)
        return -1;
    return findForward(units(), len, std::max(start, 0), text.units(), tl);
}

int String::find(const char16_t* text, int start, bool reverse) const
{
    if (!text || !*text)
        return 0;
    int len = length();
    int tl = strlen16(text);
    if (reverse)
        return findReverse(units(), len, start, text, tl);
    if (start > len - tl)
        return -1;
    return findForward(units(), len, std::max(start, 0), text, tl);
}

int String::find(const char* text, int start, bool reverse) const
{
    return find(String(text), start, reverse);
}

int String::findAny(const char16_t* set, int start) const
{
    if (!set || !*set)
        return start;
    if (start < 0 || start > length())
        return -1;
    const char16_t* u = units();
    for (int i = start, len = length(); i < len; ++i) {
        if (strchr16(set, u[i]))
            return i;
    }
    return -1;
}

int String::findAny(const String& set, int start) const
{
    return findAny(set.units(), start);
}

int String::findAny(const char* set, int start) const
{
    return findAny(String(set).units(), start);
}

void String::insert(char16_t ch, int i)
{
    insertUnits(&ch, 1, i);
}

void String::insert(const String& text, int i)
{
    insertUnits(text.units(), text.length(), i);
}

void String::insert(const char16_t* u, int i)
{
    if (u)
        insertUnits(u, strlen16(u), i);
}

void String::insert(const char* text, int i)
{
    insert(String(text), i);
}

void String::erase(int start, int n)
{
    int len = length();
    if (start < 0 || start >= len || n == 0)
        return;
    if (start == 0 && (n < 0 || n >= len)) {
        erase();
        return;
    }
    if (n < 0 || n > len - start)
        n = len - start;
    unique();
    char16_t* u = mBuffer->units();
    std::memmove(u + start, u + start + n, 2 * std::size_t(len - start - n));
    mBuffer->mLength = uint32_t(len - n);
    u[len - n] = 0;
    adjust(len - n);
}

String String::substr(int start, int n) const
{
    int len = length();
    if (start < 0)
        start = 0;
    if (start >= len)
        return String();
    if (start == 0 && (n < 0 || n >= len))
        return *this;
    if (n < 0 || n > len - start)
        n = len - start;
    String r;
    if (n > 0) {
        r.mBuffer = newBuffer(units() + start, n);
        releaseBuffer(emptyBuffer());
    }
    return r;
}

int String::replace(char16_t a, char16_t b, int start)
{
    int i = find(a, start, false);
    if (i >= 0) {
        unique();
        mBuffer->units()[i] = b;
    }
    return i;
}

int String::replaceAll(char16_t a, char16_t b, int start)
{
    int count = 0;
    for (int i = find(a, start, false); i >= 0; i = find(a, i + 1, false)) {
        unique();
        mBuffer->units()[i] = b;
        ++count;
    }
    return count;
}

int String::replace(const String& x, const String& y, int start)
{
    String with(y);  // y may be this string
    int i = find(x, start, false);
    if (i < 0)
        return -1;
    erase(i, x.length());
    insert(with, i);
    return i;
}

int String::replaceAll(const String& x, const String& y, int start)
{
    String what(x), with(y);  // either may be this string
    int xl = what.length();
    int yl = with.length();
    if (xl == 0)
        return 0;
    int i = find(what, start, false);
    if (i < 0)
        return 0;
    unique();
    int count = 0;
    while (i >= 0) {
        int len = length();
        int tail = len - i - xl;
        if (xl > yl) {
            char16_t* u = mBuffer->units();
            std::memcpy(u + i, with.units(), 2 * std::size_t(yl));
            std::memmove(u + i + yl, u + i + xl, 2 * std::size_t(tail));
            mBuffer->mLength = uint32_t(len - xl + yl);
        } else if (yl > xl) {
            adjust(len - xl + yl);
            char16_t* u = mBuffer->units();
            std::memmove(u + i + yl, u + i + xl, 2 * std::size_t(tail));
            std::memcpy(u + i, with.units(), 2 * std::size_t(yl));
        } else {
            std::memcpy(mBuffer->units() + i, with.units(), 2 * std::size_t(yl));
        }
        mBuffer->units()[length()] = 0;
        ++count;
        i = find(what, i + yl, false);
    }
    return count;
}

namespace {

// Maps every unit and writes back only those that change; the buffer is unshared at the first
// change only, so a string that needs no change stays shared.
template <typename Map>
bool mapUnits(String& s, Map map)
{
    const char16_t* u = s.units();
    char16_t* w = nullptr;
    for (int i = 0, len = s.length(); i < len; ++i) {
        char16_t m = map(u[i]);
        if (m == u[i])
            continue;
        if (!w)
            u = w = s.writableUnits();
        w[i] = m;
    }
    return w != nullptr;
}

}  // namespace

bool String::toUpper()
{
    return mapUnits(*this, [](char16_t c) {
        return c < 0x80 ? ((c >= u'a' && c <= u'z') ? char16_t(c - 32) : c) : UnicodeUtils::towupper(c);
    });
}

bool String::toLower()
{
    return mapUnits(*this, [](char16_t c) {
        return c < 0x80 ? ((c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c) : UnicodeUtils::towlower(c);
    });
}

bool String::toMixed()
{
    bool changed = toLower();
    bool wordStart = true;
    for (int i = 0, len = length(); i < len; ++i) {
        char16_t c = units()[i];
        if (wordStart) {
            char16_t up = UnicodeUtils::towupper(c);
            if (up != c) {
                set(i, up);
                changed = true;
            }
        }
        wordStart = isSeparator(c);
    }
    return changed;
}

void String::strip()
{
    int len = length();
    const char16_t* u = units();
    int b = 0;
    while (b < len && u[b] >= 1 && u[b] <= 32)
        ++b;
    int e = len;
    while (e > b && u[e - 1] <= 32)
        --e;
    if (b == 0 && e == len)
        return;
    if (e == b) {
        erase();
        return;
    }
    unique();
    char16_t* w = mBuffer->units();
    std::memmove(w, w + b, 2 * std::size_t(e - b));
    adjust(e - b);
}

String String::splitAt(int index, int separatorLength)
{
    String head;
    if (index < 0) {
        head = *this;
        erase();
    } else {
        head = substr(0, index);
        erase(0, index + separatorLength);
    }
    head.strip();
    return head;
}

String String::split(const String& separator)
{
    return splitAt(find(separator, 0, false), separator.length());
}

String String::split(const char* separator)
{
    return split(String(separator));
}

String String::split(const char16_t* separator)
{
    int i = find(separator, 0, false);
    return splitAt(i, separator ? strlen16(separator) : 0);
}

String String::split(char16_t separator)
{
    return splitAt(find(separator, 0, false), 1);
}

String String::split(char separator)
{
    return split(char16_t(static_cast<unsigned char>(separator)));
}

void QzStringSetup(bool start)
{
    if (start) {
        if (!pEmpty)
            pEmpty = new (Heap::operator new(sizeof(String))) String();
    } else if (pEmpty) {
        pEmpty->~String();
        Heap::operator delete(pEmpty);
        pEmpty = nullptr;
    }
}
