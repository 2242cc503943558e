#pragma once
// Short fixed-length names from texts: the Base64 form of the text's MD5 digest.
#include <array>
#include <cstdint>
#include <string>

namespace MD5Hash {

// RFC 1321 digest of a byte sequence.
std::array<uint8_t, 16> Digest(const void* data, size_t length);

// RFC 4648 Base64 (standard alphabet, padded, no line breaks).
std::string Base64(const uint8_t* data, size_t length);

// 24-character Base64 text of the MD5 digest of the text's bytes; the text must not be empty.
std::string GetMD5Base64(const std::string& text);

}  // namespace MD5Hash
