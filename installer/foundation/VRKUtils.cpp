#include "installer/foundation/VRKUtils.h"

#include <array>

namespace VRK {

std::string HexDigest(velmor::md5_digest const& digest) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(32);
    for (unsigned char byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0xf];
    }
    return hex;
}

namespace {

// Built as a constant, so concurrent first uses need no lock.
constexpr std::array<signed char, 256> MakeTable() {
    std::array<signed char, 256> table{};
    for (auto& entry : table) entry = -3;
    for (int i = 0; i < 26; ++i) {
        table[size_t('A' + i)] = static_cast<signed char>(i);
        table[size_t('a' + i)] = static_cast<signed char>(26 + i);
    }
    for (int i = 0; i < 10; ++i) table[size_t('0' + i)] = static_cast<signed char>(52 + i);
    table['+'] = 62;
    table['/'] = 63;
    table['='] = -1;
    for (char blank : {' ', '\t', '\n', '\r', '\f', '\v'}) table[size_t(blank)] = -2;
    return table;
}

constexpr std::array<signed char, 256> kTable = MakeTable();

}  // namespace

int Base64Value(unsigned char byte) { return kTable[byte]; }

}  // namespace VRK
