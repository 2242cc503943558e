#pragma once
// Small native windows built from a compact description table and run modally, reporting what
// the user does to a callback; and the text helpers the library's dialogs show texts with.
#include <cstdint>

#include "platform/ui/core/types.h"
#include "scriptcore/String.h"

namespace platform::ui {
class Window;
class Control;
}  // namespace platform::ui

namespace QzCore {

using WindowRef = platform::ui::Window*;
using ControlRef = platform::ui::Control*;
// A display text of the platform.
using CFStringRef = platform::ui::Text;

// One record of a description: the first describes the window, a kind of 13 ends the array.
// The pointer fields are pointer-sized.
struct MiniRes {
    uint32_t kind;
    int16_t id;
    int16_t top, left, bottom, right;
    int16_t unused;
    const char* text;
    const void* data;

    enum Kind : uint32_t {
        kWindow = 0,
        kDefaultButton = 1,
        kCancelButton = 2,
        kIconButton = 3,
        kButton = 4,
        kCheckBox = 5,
        kListBox = 6,
        kStaticText = 7,
        kEditText = 8,
        kScrollBar = 9,
        kIcon = 10,
        kSystemIcon = 11,
        kHiddenText = 12,
        kEnd = 13,
    };
    // Callback events.
    enum Event { kKey = 0, kHit = 1, kClick = 2, kDrawn = 3 };
    using Callback = void (*)(int event, int item, short h, short v, short clicks, void* userData);

    // 0 or the platform's error; `special` receives the control of the item with a negative id.
    static int create(MiniRes* description, WindowRef& window, const String** args, ControlRef* special);
    // Runs the window until its OK or Cancel button is hit; true when OK ended it.
    static bool execute(WindowRef& window, Callback callback, void* userData);
    static bool getControl(WindowRef& window, int id, ControlRef& control);
    static String getText(ControlRef& control);
    static void setText(ControlRef& control, const String& text);
    // With `label`: Dollarkey resolved, stripped, accelerator marks removed. Line ends become the
    // platform's either way.
    static CFStringRef toCFString(const String& text, bool label);
    static String toString(const CFStringRef& text);
    // The byte size of colour icon data, or 0 when it is malformed.
    static size_t iconSize(const void* data);
};

}  // namespace QzCore
