#pragma once
// The script core's text type: UTF-16 code units in a shared, reference-counted buffer that is
// copied only when a holder changes it.

#include <cstdarg>
#include <cstdint>

namespace QzCore {

class Array;
class Encoder;

// Header of a string buffer; the units follow it in the same heap block.
struct StringBuffer {
    uint32_t mLength;
    uint32_t mCapacityWord;  // low 31 bits: capacity - 1; bit 31: never share
    int32_t mRefCount;

    static constexpr uint32_t kNoShare = 0x80000000u;

    char16_t* units() { return reinterpret_cast<char16_t*>(this + 1); }
    const char16_t* units() const { return reinterpret_cast<const char16_t*>(this + 1); }
    int capacity() const { return int(mCapacityWord & ~kNoShare) + 1; }
    bool noShare() const { return mCapacityWord & kNoShare; }
};
static_assert(sizeof(StringBuffer) == 12);

class String {
public:
    // Line-end conventions: 0 the platform's own, 1 CR LF, 2 CR, 3 LF.
    enum CRLFEncoding { kPlatformLF = 0, kCRLF = 1, kCR = 2, kLF = 3 };

    String();
    String(const String& other);
    String(const char* text);
    String(const char16_t* units, int n = -1);
    // Bytes up to the first zero byte in enc (null: the default encoder).
    String(const char* bytes, const Encoder* enc);
    // UTF-32 values in host order, zero-terminated (n < 0) or n of them.
    String(const uint32_t* values, int n = -1);
    ~String();

    String& operator=(const String& other);
    String& operator=(const char* text);
    String& operator=(const char16_t* units);
    String& operator=(char16_t ch);
    String& operator=(char ch);
    String& operator=(const uint32_t* values);

    // Read access straight from the buffer.
    int length() const { return int(mBuffer->mLength); }
    bool isEmpty() const { return mBuffer->mLength == 0; }
    const char16_t* units() const { return mBuffer->units(); }
    char16_t operator[](int i) const { return mBuffer->units()[i]; }
    int capacity() const { return mBuffer->capacity(); }
    // The units for writing in place: unshares first but, unlike makeUnique, allows later sharing.
    char16_t* writableUnits()
    {
        unique();
        return mBuffer->units();
    }

    void setup(char16_t ch, int n);
    void adjust(int n);
    void erase();
    void clear();
    void unique()
    {
        if (mBuffer->mRefCount > 1)
            copyBuffer();
    }
    StringBuffer* makeUnique();
    void set(int i, char16_t ch);

    static const String& emptyString();

    // Appending.
    String& operator+=(const String& other);
    String& operator+=(const char* text);
    String& operator+=(const char16_t* units);
    String& operator+=(char16_t ch);
    String& operator+=(char ch);
    void add(const char16_t* units, int n);
    String operator+(const String& other) const;
    String operator+(const char* text) const;
    String operator+(const char16_t* units) const;
    String operator+(char16_t ch) const;
    String operator+(char ch) const;

    // Comparison: negative, 0 or positive.
    bool operator==(const String& other) const;
    int cmp(const String& other) const;
    int cmp(const char16_t* units) const;
    int cmp(const char* text) const;
    int ucmp(const String& other) const;
    int ucmp(const char16_t* units) const;
    int ucmp(const char* text) const;
    int ncmp(const String& other, int n) const;
    int ncmp(const char16_t* units, int n) const;
    int ncmp(const char* text, int n) const;
    int nucmp(const String& other, int n) const;
    int nucmp(const char16_t* units, int n) const;
    int nucmp(const char* text, int n) const;

    // Searching: an index or -1.
    int find(char16_t ch, int start = 0, bool reverse = false) const;
    int find(const String& text, int start = 0, bool reverse = false) const;
    int find(const char16_t* text, int start = 0, bool reverse = false) const;
    int find(const char* text, int start = 0, bool reverse = false) const;
    int findAny(const char16_t* set, int start = 0) const;
    int findAny(const String& set, int start = 0) const;
    int findAny(const char* set, int start = 0) const;

    // Editing.
    void insert(char16_t ch, int i);
    void insert(const String& text, int i);
    void insert(const char16_t* units, int i);
    void insert(const char* text, int i);
    void erase(int start, int n);
    String substr(int start, int n = -1) const;
    int replace(char16_t a, char16_t b, int start = 0);
    int replaceAll(char16_t a, char16_t b, int start = 0);
    // The 8-bit and UTF-16 forms of the text pairings convert to String.
    int replace(const String& x, const String& y, int start = 0);
    int replaceAll(const String& x, const String& y, int start = 0);
    bool toUpper();
    bool toLower();
    bool toMixed();
    void strip();
    String split(const String& separator);
    String split(const char* separator);
    String split(const char16_t* separator);
    String split(char16_t separator);
    String split(char separator);

    // Formatting, literals and conversions (the work is done by StringFormat).
    // Replace the text by the formatted text: the core's own printf subset.
    void print(const char16_t* format, ...);
    void print(const char* format, ...);
    void vprint(const char16_t* format, va_list args);
    void vprint(const char* format, va_list args);
    // The text as a double-quoted literal; units above 127 as \uXXXX when unicode is set.
    String escape(bool unicode) const;
    // Reads one quoted literal or word at pos into out and moves pos past it.
    bool parse(String& out, int& pos) const;
    // Parses from 0 and erases what was read.
    bool parse(String& out);
    // Replaces the text by n bytes (n < 0: up to the first zero byte) in enc (null: the
    // default encoder); returns the encoder status.
    int decode(const char* bytes, int n, const Encoder* enc);
    int decode(const uint32_t* values);
    // Converts into the calling thread's conversion buffer, valid until its next encode.
    int encode(const char*& bytes, int& n, const Encoder* enc) const;
    const char* encode(const Encoder* enc) const;
    const uint32_t* encodeUtf32() const;
    // Byte count of the calling thread's last encode.
    static int getEncodedLength();
    bool encodeURI(const char16_t* keep);
    bool encodeURI(const char* keep);
    bool decodeURI();
    // Makes every line end follow mode; returns the number of line ends.
    int convertLF(CRLFEncoding mode);
    // Replaces the text by its localized form, "%n" filled in from args.
    void localize(const Array* args);

private:
    void init(int n);
    void copyBuffer();
    void share(StringBuffer* buffer);
    void insertUnits(const char16_t* units, int k, int i);
    String splitAt(int index, int separatorLength);

    StringBuffer* mBuffer;
};
static_assert(sizeof(String) == sizeof(void*), "a string is one buffer pointer");

}  // namespace QzCore

// Creates (true) or destroys (false) the shared empty string.
void QzStringSetup(bool start);
