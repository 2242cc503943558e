#pragma once
// The colour picker.
#include "platform/ui/core/types.h"

namespace platform::ui {

struct RGB16 {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
};

struct ColorRequest {
    Text prompt;
    RGB16 start;
};

// `chosen` is set when the user picked a colour; a cancelled picker answers kNoError with `chosen` false.
Status chooseColor(const ColorRequest& request, RGB16& result, bool& chosen);

}  // namespace platform::ui
