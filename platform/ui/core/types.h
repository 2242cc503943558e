#pragma once
// Basic values of the user-interface layer: status codes, points, rectangles, four-character codes.
#include <cstdint>
#include <string>

namespace platform::ui {

// Calls that can fail answer a Status; the values are the ones callers of the Mac interfaces know.
using Status = int32_t;
inline constexpr Status kNoError = 0;
inline constexpr Status kBadParameter = -50;
inline constexpr Status kCancelled = -128;
inline constexpr Status kNotHandled = -9874;

constexpr uint32_t fourCC(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

struct Point {
    int v = 0;
    int h = 0;
};

struct Rect {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(Point p) const { return p.v >= top && p.v < bottom && p.h >= left && p.h < right; }
    Rect offset(int dv, int dh) const { return {top + dv, left + dh, bottom + dv, right + dh}; }
};

// Text is UTF-16, as the callers hold it.
using Text = std::u16string;

// UTF-8 for messages on standard error and in dumps.
std::string toUtf8(const Text& text);
Text fromUtf8(const std::string& text);

}  // namespace platform::ui
