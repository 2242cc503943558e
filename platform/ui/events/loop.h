#pragma once
// Events, the virtual clock, timers and modal loops. Headless, a modal loop feeds itself from the
// input that scripted answers turn into (events/headless.h).
#include <functional>
#include <vector>

#include "platform/ui/model/window.h"

namespace platform::ui {

// Modifier bits of key and click input.
inline constexpr uint32_t kCommandKey = 0x0100;
inline constexpr uint32_t kShiftKey = 0x0200;
inline constexpr uint32_t kOptionKey = 0x0800;
inline constexpr uint32_t kControlKey = 0x1000;
inline constexpr uint32_t kRightControlKey = 0x8000;

struct Event {
    enum class Kind { Draw, Key, Click, ControlHit, Close };
    explicit Event(Kind kind, Control* control = nullptr) : kind(kind), control(control) {}
    Kind kind;
    Control* control = nullptr;  // ControlHit: the control hit
    uint32_t character = 0;      // Key: the character code
    uint32_t modifiers = 0;
    Point where;       // Click: window coordinates
    int64_t time = 0;  // virtual microseconds
};

// A handler answers kNotHandled to let the standard behaviour run.
using Handler = std::function<Status(Window&, Event&)>;

// One input event, played into the innermost modal loop. `after` advances the clock first.
struct Input {
    enum class Kind { Key, Click, Hit, Track, Close, Type };
    Kind kind = Kind::Key;
    uint32_t character = 0;
    uint32_t modifiers = 0;
    Point where;            // Click: window coordinates
    ControlId control;      // Hit, Track: the control; Track with `part` and `repeat` steps
    int part = 0;
    int repeat = 1;
    Text text;              // Type: replaces the focused edit field's text
    int64_t after = 0;      // microseconds

    static Input of(Kind kind)
    {
        Input in;
        in.kind = kind;
        return in;
    }
    static Input key(uint32_t character, uint32_t modifiers = 0)
    {
        Input in = of(Kind::Key);
        in.character = character;
        in.modifiers = modifiers;
        return in;
    }
    static Input click(Point where, int64_t after = 0)
    {
        Input in = of(Kind::Click);
        in.where = where;
        in.after = after;
        return in;
    }
    static Input hit(ControlId control)
    {
        Input in = of(Kind::Hit);
        in.control = control;
        return in;
    }
    static Input track(ControlId control, int part, int repeat = 1)
    {
        Input in = of(Kind::Track);
        in.control = control;
        in.part = part;
        in.repeat = repeat;
        return in;
    }
    static Input type(const Text& text)
    {
        Input in = of(Kind::Type);
        in.text = text;
        return in;
    }
    static Input close() { return of(Kind::Close); }
};

// The virtual clock: it moves only when input or a timer moves it.
namespace clock {
int64_t now();
void advance(int64_t micros);
void reset();
inline constexpr int64_t kTick = 1000000 / 60;
// The double-click time in ticks of 1/60 s.
inline constexpr int kDoubleClickTicks = 30;
}  // namespace clock

using TimerId = uint64_t;
// A one-shot timer; an owner window's timers go with it.
TimerId addTimer(Window* owner, int64_t delayMicros, std::function<void()> callback);
void removeTimer(TimerId id);
void removeTimersOf(const Window* owner);
bool timerInstalled(TimerId id);

// Shows the window and runs a modal loop for it until quitModal; answers quitModal's result.
// Every event goes to the handler first.
int runModal(Window& window, const Handler& handler = {});
void quitModal(Window& window, int result);
int modalDepth();

// Sends an event through the handler of the window's running loop and then the standard behaviour.
void send(Window& window, Event& event);

}  // namespace platform::ui
