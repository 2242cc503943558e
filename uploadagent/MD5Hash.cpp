#include "uploadagent/MD5Hash.h"

#include <stdexcept>

#include "platform/md5.h"

namespace MD5Hash {

std::array<uint8_t, 16> Digest(const void* data, size_t length) {
    return velmor::md5(data, length);
}

std::string Base64(const uint8_t* data, size_t length) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        uint32_t n = uint32_t(data[i]) << 16;
        if (i + 1 < length) n |= uint32_t(data[i + 1]) << 8;
        if (i + 2 < length) n |= data[i + 2];
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += i + 1 < length ? alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < length ? alphabet[n & 63] : '=';
    }
    return out;
}

std::string GetMD5Base64(const std::string& text) {
    // Callers always name something; an empty name would give every caller the same lock.
    if (text.empty()) throw std::invalid_argument("GetMD5Base64: empty text");
    auto digest = Digest(text.data(), text.size());
    return Base64(digest.data(), digest.size());
}

}  // namespace MD5Hash
