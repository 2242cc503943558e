#pragma once
// Text encoders: conversion between UTF-16 units and the bytes of one character set, and the
// registry that finds an encoder by any of its names.
#include <cstdint>

#include "scriptcore/Heap.h"
#include "scriptcore/String.h"

namespace velmor::platform {
class TextConverter;
}

namespace QzCore {

// Conversions return 0, or an error code of the library: 37 (a character had no mapping or
// was malformed), 38 (the source ends inside a character, or there is no room for the next
// one), 44 (cannot convert), -33 (internal error: the base class cannot convert).
class Encoder : public Root {
public:
    Encoder() : bytesPerChar(1) {}
    ~Encoder() override;

    // The encoder's names, comma-separated, the main name first.
    virtual void getEncodings(String& names) const;
    // A last-resort lookup by name; null unless an encoder knows better.
    virtual Encoder* find(const String& name) const;
    // Units that n bytes give (or bytes that n units give); -1 when it cannot be told beforehand.
    virtual int getUnicodeLength(const char* src, int n, int& units) const;
    virtual int getMBCSLength(const char16_t* src, int n, int& bytes) const;
    // srcLen and dstLen: on entry what is offered and the room; on return what was consumed
    // and produced. more is true for the pieces that continue a text.
    virtual int toUnicode(const char* src, int& srcLen, char16_t* dst, int& dstLen, bool more) const;
    virtual int toMBCS(const char16_t* src, int& srcLen, char* dst, int& dstLen, bool more) const;

    static Encoder* get(const char16_t* name);
    static Encoder* get(const char* name);
    static Encoder* getAscii();
    static Encoder* getBinary();
    static Encoder* getUtf8();
    static Encoder* getUtf32();
    static Encoder* getDefault();
    static void setDefault(const Encoder& encoder);
    static Encoder* getSystem();
    // The registry takes ownership.
    static void add(const Encoder& encoder);
    static bool addAlias(const Encoder& encoder, const char* alias);
    static bool addAlias(const char* name, const char* alias);

    // Fixed bytes per character, 0 when the width varies.
    uint32_t bytesPerChar;
};

class AsciiEncoder : public Encoder {
public:
    void getEncodings(String& names) const override;
    int getUnicodeLength(const char* src, int n, int& units) const override;
    int getMBCSLength(const char16_t* src, int n, int& bytes) const override;
    int toUnicode(const char* src, int& srcLen, char16_t* dst, int& dstLen, bool more) const override;
    int toMBCS(const char16_t* src, int& srcLen, char* dst, int& dstLen, bool more) const override;
};

class BinaryEncoder : public Encoder {
public:
    void getEncodings(String& names) const override;
    int getUnicodeLength(const char* src, int n, int& units) const override;
    int getMBCSLength(const char16_t* src, int n, int& bytes) const override;
    int toUnicode(const char* src, int& srcLen, char16_t* dst, int& dstLen, bool more) const override;
    int toMBCS(const char16_t* src, int& srcLen, char* dst, int& dstLen, bool more) const override;
};

class CP1252Encoder : public Encoder {
public:
    CP1252Encoder() : isoMode(false) {}
    void getEncodings(String& names) const override;
    int getUnicodeLength(const char* src, int n, int& units) const override;
    int getMBCSLength(const char16_t* src, int n, int& bytes) const override;
    int toUnicode(const char* src, int& srcLen, char16_t* dst, int& dstLen, bool more) const override;
    int toMBCS(const char16_t* src, int& srcLen, char* dst, int& dstLen, bool more) const override;

    uint8_t isoMode;
};

class ISO88591Encoder : public CP1252Encoder {
public:
    ISO88591Encoder() { isoMode = true; }
    void getEncodings(String& names) const override;
};

class MacRomanEncoder : public Encoder {
public:
    void getEncodings(String& names) const override;
    int getUnicodeLength(const char* src, int n, int& units) const override;
    int getMBCSLength(const char16_t* src, int n, int& bytes) const override;
    int toUnicode(const char* src, int& srcLen, char16_t* dst, int& dstLen, bool more) const override;
    int toMBCS(const char16_t* src, int& srcLen, char* dst, int& dstLen, bool more) const override;
};

class UCS2Encoder : public Encoder {
public:
    UCS2Encoder() : littleEndian(true) { bytesPerChar = 2; }
    void getEncodings(String& names) const override;
    int getUnicodeLength(const char* src, int n, int& units) const override;
    int getMBCSLength(const char16_t* src, int n, int& bytes) const override;
    int toUnicode(const char* src, int& srcLen, char16_t* dst, int& dstLen, bool more) const override;
    int toMBCS(const char16_t* src, int& srcLen, char* dst, int& dstLen, bool more) const override;

    uint8_t littleEndian;
};

class UCS2beEncoder : public UCS2Encoder {
public:
    UCS2beEncoder() { littleEndian = false; }
    void getEncodings(String& names) const override;
};

class UCS2leEncoder : public UCS2Encoder {
public:
    void getEncodings(String& names) const override;
};

class UCS4Encoder : public Encoder {
public:
    UCS4Encoder() : littleEndian(true) { bytesPerChar = 4; }
    void getEncodings(String& names) const override;
    int getUnicodeLength(const char* src, int n, int& units) const override;
    int getMBCSLength(const char16_t* src, int n, int& bytes) const override;
    int toUnicode(const char* src, int& srcLen, char16_t* dst, int& dstLen, bool more) const override;
    int toMBCS(const char16_t* src, int& srcLen, char* dst, int& dstLen, bool more) const override;

    uint8_t littleEndian;
};

class UCS4beEncoder : public UCS4Encoder {
public:
    UCS4beEncoder() { littleEndian = false; }
    void getEncodings(String& names) const override;
};

class UCS4leEncoder : public UCS4Encoder {
public:
    void getEncodings(String& names) const override;
};

class UTF8Encoder : public Encoder {
public:
    UTF8Encoder() { bytesPerChar = 0; }
    void getEncodings(String& names) const override;
    int getUnicodeLength(const char* src, int n, int& units) const override;
    int getMBCSLength(const char16_t* src, int n, int& bytes) const override;
    int toUnicode(const char* src, int& srcLen, char16_t* dst, int& dstLen, bool more) const override;
    int toMBCS(const char16_t* src, int& srcLen, char* dst, int& dstLen, bool more) const override;
};

// The platform converters of one universal encoder.
class EncoderData : public Root {
public:
    explicit EncoderData(uint32_t encoding) : mEncoding(encoding) {}
    ~EncoderData() override;
    EncoderData(const EncoderData&) = delete;
    EncoderData& operator=(const EncoderData&) = delete;

    velmor::platform::TextConverter* mToUnicode = nullptr;
    velmor::platform::TextConverter* mFromUnicode = nullptr;
    uint32_t mEncoding;
    uint8_t mHasToUnicode = 0;
    uint8_t mHasFromUnicode = 0;
};

// Any other character set the platform converts, made on first use of one of its names.
class UniversalEncoder : public Encoder {
public:
    UniversalEncoder(const String& names, uint32_t bytes, uint32_t encoding);
    ~UniversalEncoder() override;
    UniversalEncoder(const UniversalEncoder&) = delete;
    UniversalEncoder& operator=(const UniversalEncoder&) = delete;

    void getEncodings(String& names) const override;
    int getUnicodeLength(const char* src, int n, int& units) const override;
    int getMBCSLength(const char16_t* src, int n, int& bytes) const override;
    int toUnicode(const char* src, int& srcLen, char16_t* dst, int& dstLen, bool more) const override;
    int toMBCS(const char16_t* src, int& srcLen, char* dst, int& dstLen, bool more) const override;

    // A universal encoder for a name, or null when the platform does not know it; an empty
    // name gives the calling thread's default encoder.
    static Encoder* create(const String& name);

    String mNames;
    EncoderData* mEncoderData;
};

}  // namespace QzCore

void QzEncoderSetup(bool start);
