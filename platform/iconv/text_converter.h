#pragma once
// Incremental conversion between a named character set and UTF-16 (host byte order), the
// Linux stand-in for the Mac Text Encoding Converter. Character sets are found by their
// Internet name; each found set gets a small number that stays valid for the whole run.
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmor::platform {

// The outcome of one conversion call, in the converter's own terms; the caller maps it.
enum class ConvertResult {
    kOk,          // all input converted
    kOutputFull,  // the output ran out of room; the rest of the input is left
    kIncomplete,  // the input ends inside a character; its bytes are left for the next piece
    kMalformed,   // an invalid sequence (or unmappable character) stopped the conversion
    kFailed,      // anything else
};

class TextEncodings {
public:
    // Number of character sets known so far (at least 1 once the converter library works);
    // -1 when the converter library does not work at all.
    static int count();
    // The encoding number of a character set named by one of its Internet names (any case),
    // or -1 when the platform cannot convert it.
    static int32_t find(const std::string& name);
    // The Internet name under which an encoding number was found; empty for an unknown number.
    static std::string internetName(int32_t encoding);
};

class TextConverter {
public:
    enum Direction { kToUnicode, kFromUnicode };
    // A converter for one encoding number; valid() is false when it cannot be made.
    TextConverter(int32_t encoding, Direction direction);
    ~TextConverter();
    TextConverter(const TextConverter&) = delete;
    TextConverter& operator=(const TextConverter&) = delete;

    bool valid() const { return mHandle != nullptr; }
    // Converts bytes (kToUnicode: character-set bytes to UTF-16 units; kFromUnicode: UTF-16
    // units to bytes). srcBytes and dstBytes are byte counts; on return they hold what was
    // consumed and produced. State carries over from one call to the next.
    ConvertResult convert(const void* src, size_t& srcBytes, void* dst, size_t& dstBytes);

private:
    void* mHandle;
};

}  // namespace velmor::platform
