#pragma once
// Hex MD5 names, the Base64 decoder of payload data streams and the typed text conversions of
// attribute texts and call arguments.
#include <charconv>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>

#include "platform/md5.h"
#include "installer/foundation/karn/karn.h"

namespace VRK {

std::string HexDigest(velmor::md5_digest const& digest);

// The lower-case hex MD5 of the elements (characters or strings) written one after another;
// empty text gives the empty string.
template <typename InputIterator>
std::string HexMD5Digest(InputIterator first, InputIterator last) {
    std::string text;
    for (; first != last; ++first) text += *first;
    if (text.empty()) return std::string();
    return HexDigest(velmor::md5(text.data(), text.size()));
}

// The value of a Base64 alphabet byte, -1 for "=", -2 for white space (skipped), -3 otherwise.
int Base64Value(unsigned char byte);

// Decodes the range; white space and line breaks are skipped, and any other byte outside the
// alphabet makes the text invalid. Bytes of the groups before a failure have been written.
template <typename InputIterator, typename OutputIterator>
OutputIterator Base64Decode(InputIterator first, InputIterator last, OutputIterator out, bool& ok) {
    ok = true;
    int group[4];
    int count = 0;
    for (; first != last; ++first) {
        int value = Base64Value(static_cast<unsigned char>(*first));
        if (value == -2) continue;
        if (value == -3) {
            ok = false;
            return out;
        }
        group[count++] = value;
        if (count < 4) continue;
        count = 0;
        if (group[0] < 0 || group[1] < 0 || (group[2] < 0 && group[3] >= 0)) {
            ok = false;
            return out;
        }
        *out++ = static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4));
        if (group[2] < 0) continue;
        *out++ = static_cast<unsigned char>(((group[1] & 0xf) << 4) | (group[2] >> 2));
        if (group[3] < 0) continue;
        *out++ = static_cast<unsigned char>(((group[2] & 0x3) << 6) | group[3]);
    }
    if (count != 0) ok = false;
    return out;
}

namespace detail {

// An optional sign and decimal digits, nothing else, within the type's range.
template <typename Integer>
bool ParseInteger(std::string const& text, Integer& value) {
    if (text.empty()) return false;
    char const* begin = text.data();
    char const* end = begin + text.size();
    bool negative = false;
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    if (begin == end || *begin < '0' || *begin > '9') return false;
    unsigned long long magnitude = 0;
    auto [ptr, ec] = std::from_chars(begin, end, magnitude);
    if (ec != std::errc() || ptr != end) return false;
    if (negative) {
        if (magnitude == 0) {
            value = 0;
            return true;
        }
        if constexpr (std::is_unsigned_v<Integer>) {
            return false;
        } else {
            if (magnitude > static_cast<unsigned long long>(std::numeric_limits<Integer>::max()) + 1) return false;
            value = static_cast<Integer>(-static_cast<long long>(magnitude - 1) - 1);
            return true;
        }
    }
    if (magnitude > static_cast<unsigned long long>(std::numeric_limits<Integer>::max())) return false;
    value = static_cast<Integer>(magnitude);
    return true;
}

}  // namespace detail

template <typename From, typename To>
struct ChangeDiffTypeImpl {
    // Converts through text as a lexical cast would; false (and `to` untouched) when it cannot.
    static bool ChangeType(From const& from, To& to) {
        if constexpr (std::is_same_v<To, std::string>) {
            if constexpr (std::is_same_v<From, std::string>) {
                to = from;
            } else if constexpr (std::is_integral_v<From>) {
                to = std::to_string(from);
            } else {
                std::ostringstream text;
                text.imbue(std::locale::classic());
                if (!(text << from)) return false;
                to = text.str();
            }
            return true;
        } else if constexpr (std::is_same_v<From, std::string> && std::is_same_v<To, bool>) {
            int value = 0;
            if (!detail::ParseInteger(from, value) || (value != 0 && value != 1)) return false;
            to = value == 1;
            return true;
        } else if constexpr (std::is_same_v<From, std::string> && std::is_integral_v<To>) {
            To value{};
            if (!detail::ParseInteger(from, value)) return false;
            to = value;
            return true;
        } else {
            std::stringstream text;
            text.imbue(std::locale::classic());
            text << std::noskipws;
            if (!(text << from)) return false;
            To value;
            if (!(text >> value) || text.peek() != std::char_traits<char>::eof()) return false;
            to = value;
            return true;
        }
    }
};

}  // namespace VRK
