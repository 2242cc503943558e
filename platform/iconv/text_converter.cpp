#include "platform/iconv/text_converter.h"

#include <cerrno>
#include <iconv.h>
#include <mutex>
#include <vector>

namespace velmor::platform {

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr const char* kUnicodeName = "UTF-16LE";
#else
constexpr const char* kUnicodeName = "UTF-16BE";
#endif

std::mutex& tableLock() {
    static std::mutex lock;
    return lock;
}

// Names found so far; an encoding number is an index here.
std::vector<std::string>& foundNames() {
    static std::vector<std::string> names;
    return names;
}

std::string upper(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool canOpen(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
}

}  // namespace

int TextEncodings::count() {
    // The C library's converters do not come and go while the program runs.
    static const bool available = canOpen(kUnicodeName, "UTF-8");
    if (!available) return -1;
    std::lock_guard<std::mutex> guard(tableLock());
    return static_cast<int>(foundNames().size()) + 1;
}

int32_t TextEncodings::find(const std::string& name) {
    if (name.empty()) return -1;
    std::string key = upper(name);
    std::lock_guard<std::mutex> guard(tableLock());
    auto& names = foundNames();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == key) return static_cast<int32_t>(i);
    }
    // Both directions must work for the set to count as available.
    if (!canOpen(kUnicodeName, key.c_str()) || !canOpen(key.c_str(), kUnicodeName)) return -1;
    names.push_back(key);
    return static_cast<int32_t>(names.size() - 1);
}

std::string TextEncodings::internetName(int32_t encoding) {
    std::lock_guard<std::mutex> guard(tableLock());
    auto& names = foundNames();
    if (encoding < 0 || static_cast<size_t>(encoding) >= names.size()) return std::string();
    return names[static_cast<size_t>(encoding)];
}

TextConverter::TextConverter(int32_t encoding, Direction direction) : mHandle(nullptr) {
    std::string name = TextEncodings::internetName(encoding);
    if (name.empty()) return;
    iconv_t cd = direction == kToUnicode ? iconv_open(kUnicodeName, name.c_str())
                                         : iconv_open(name.c_str(), kUnicodeName);
    if (cd != reinterpret_cast<iconv_t>(-1)) mHandle = cd;
}

TextConverter::~TextConverter() {
    if (mHandle) iconv_close(static_cast<iconv_t>(mHandle));
}

ConvertResult TextConverter::convert(const void* src, size_t& srcBytes, void* dst, size_t& dstBytes) {
    if (!mHandle) {
        srcBytes = dstBytes = 0;
        return ConvertResult::kFailed;
    }
    char* in = static_cast<char*>(const_cast<void*>(src));
    char* out = static_cast<char*>(dst);
    size_t inLeft = srcBytes;
    size_t outLeft = dstBytes;
    size_t rc = iconv(static_cast<iconv_t>(mHandle), &in, &inLeft, &out, &outLeft);
    int err = errno;
    srcBytes -= inLeft;
    dstBytes -= outLeft;
    if (rc != static_cast<size_t>(-1)) return ConvertResult::kOk;
    switch (err) {
        case E2BIG: return ConvertResult::kOutputFull;
        case EINVAL: return ConvertResult::kIncomplete;
        case EILSEQ: return ConvertResult::kMalformed;
        default: return ConvertResult::kFailed;
    }
}

}  // namespace velmor::platform
