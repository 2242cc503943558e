#include "platform/ui/events/loop.h"

#include <algorithm>
#include <deque>

#include "platform/ui/events/headless.h"

namespace platform::ui {

namespace {

int64_t gNow;

struct Timer {
    TimerId id;
    Window* owner;
    int64_t due;
    std::function<void()> callback;
};
std::vector<Timer> gTimers;
TimerId gNextTimer = 1;

struct Loop {
    Loop(Window* window, const Handler* handler) : window(window), handler(handler) {}
    Window* window;
    const Handler* handler;
    bool done = false;
    int result = 0;
    std::deque<Input> pending;
};
std::vector<Loop*> gLoops;

// A loop with nothing to do jumps to its next timer, but no further than this.
constexpr int64_t kTimerJumpLimit = 60 * 1000000LL;

Loop* loopOf(const Window& window)
{
    for (auto it = gLoops.rbegin(); it != gLoops.rend(); ++it)
        if ((*it)->window == &window)
            return *it;
    return nullptr;
}

// Fires the earliest timer due by `limit`; false when none is.
bool fireTimer(int64_t limit)
{
    auto it = std::min_element(gTimers.begin(), gTimers.end(), [](auto& a, auto& b) { return a.due < b.due; });
    if (it == gTimers.end() || it->due > limit)
        return false;
    gNow = std::max(gNow, it->due);
    auto callback = std::move(it->callback);
    gTimers.erase(it);
    callback();
    return true;
}

void hitControl(Window& window, Control* control)
{
    if (!control || !window.owns(control))
        return;
    Event hit(Event::Kind::ControlHit, control);
    hit.time = gNow;
    send(window, hit);
}

void standardBehaviour(Window& window, Event& event)
{
    switch (event.kind) {
    case Event::Kind::Key:
        if (event.character == 13 || event.character == 3) {
            hitControl(window, window.defaultButton);
        } else if (event.character == 27) {
            hitControl(window, window.cancelButton);
        } else if (window.focus && window.focus->kind == ControlKind::EditText) {
            if (event.character == 8) {
                if (!window.focus->text.empty())
                    window.focus->text.pop_back();
            } else if (event.character >= 32) {
                window.focus->text += char16_t(event.character);
            }
        }
        break;
    case Event::Kind::Click:
        if (Control* control = window.controlAt(event.where)) {
            // Texts, icons and lists have no part that a click hits.
            switch (control->kind) {
            case ControlKind::EditText:
                window.focus = control;
                break;
            case ControlKind::PushButton:
            case ControlKind::BevelButton:
            case ControlKind::CheckBox:
                hitControl(window, control);
                break;
            default:
                break;
            }
        }
        break;
    case Event::Kind::ControlHit:
        if (event.control->kind == ControlKind::CheckBox && event.control->autoToggle)
            event.control->value = event.control->value == 1 ? 0 : 1;
        if (window.cls == Window::Class::Alert && event.control->kind == ControlKind::PushButton)
            quitModal(window, event.control->id.id);
        break;
    case Event::Kind::Draw:
    case Event::Kind::Close:
        break;
    }
}

void play(Window& window, const Input& input)
{
    gNow += input.after;
    switch (input.kind) {
    case Input::Kind::Key: {
        Event e(Event::Kind::Key);
        e.character = input.character;
        e.modifiers = input.modifiers;
        e.time = gNow;
        send(window, e);
        break;
    }
    case Input::Kind::Click: {
        Event e(Event::Kind::Click);
        e.where = input.where;
        e.modifiers = input.modifiers;
        e.time = gNow;
        send(window, e);
        break;
    }
    case Input::Kind::Hit:
        hitControl(window, window.find(input.control));
        break;
    case Input::Kind::Track:
        if (Control* control = window.find(input.control))
            for (int i = 0; i < input.repeat && control->action; ++i) {
                control->action(*control, input.part);
                gNow += clock::kTick;
            }
        break;
    case Input::Kind::Close: {
        Event e(Event::Kind::Close);
        e.time = gNow;
        send(window, e);
        break;
    }
    case Input::Kind::Type:
        if (window.focus)
            window.focus->text = input.text;
        break;
    }
}

Control* buttonFor(const Window& window, const Answer& answer)
{
    if (!answer.buttonTitle.empty()) {
        for (auto& c : window.controls())
            if (c->title == answer.buttonTitle && c->kind == ControlKind::PushButton)
                return c.get();
        return nullptr;
    }
    if (answer.button == 0)
        return window.defaultButton;
    for (auto& c : window.controls())
        if (c->id.id == answer.button && (c->kind == ControlKind::PushButton || c->kind == ControlKind::BevelButton))
            return c.get();
    return nullptr;
}

// The input an answer stands for in this window's loop.
std::vector<Input> inputsFor(Window& window, const Answer& answer)
{
    std::vector<Input> inputs;
    switch (answer.action) {
    case Answer::Action::TypeAndPress:
        inputs.push_back(Input::type(answer.text));
        [[fallthrough]];
    case Answer::Action::Press:
        if (Control* button = buttonFor(window, answer))
            inputs.push_back(Input::hit(button->id));
        else
            throw NoInput("answer names no button of the dialog \"" + toUtf8(window.title) + "\"");
        break;
    case Answer::Action::Cancel:
        if (window.cancelButton)
            inputs.push_back(Input::hit(window.cancelButton->id));
        break;
    case Answer::Action::Play:
        inputs = answer.inputs;
        break;
    case Answer::Action::Choose:
        break;
    }
    return inputs;
}

std::vector<Text> textsOf(const Window& window)
{
    std::vector<Text> texts{window.title};
    for (auto& c : window.controls())
        if (c->kind == ControlKind::StaticText || c->kind == ControlKind::EditText)
            texts.push_back(c->kind == ControlKind::EditText ? c->text : c->title);
    return texts;
}

}  // namespace

namespace clock {
int64_t now()
{
    return gNow;
}
void advance(int64_t micros)
{
    int64_t target = gNow + micros;
    while (fireTimer(target)) {
    }
    gNow = target;
}
void reset()
{
    gNow = 0;
    gTimers.clear();
}
}  // namespace clock

TimerId addTimer(Window* owner, int64_t delayMicros, std::function<void()> callback)
{
    TimerId id = gNextTimer++;
    gTimers.push_back({id, owner, gNow + delayMicros, std::move(callback)});
    return id;
}

void removeTimer(TimerId id)
{
    std::erase_if(gTimers, [&](auto& t) { return t.id == id; });
}

void removeTimersOf(const Window* owner)
{
    std::erase_if(gTimers, [&](auto& t) { return t.owner == owner; });
}

bool timerInstalled(TimerId id)
{
    return std::any_of(gTimers.begin(), gTimers.end(), [&](auto& t) { return t.id == id; });
}

void send(Window& window, Event& event)
{
    Loop* loop = loopOf(window);
    if (loop && loop->handler && *loop->handler && (*loop->handler)(window, event) != kNotHandled)
        return;
    standardBehaviour(window, event);
}

void quitModal(Window& window, int result)
{
    if (Loop* loop = loopOf(window)) {
        loop->done = true;
        loop->result = result;
    }
}

int modalDepth()
{
    return int(gLoops.size());
}

int runModal(Window& window, const Handler& handler)
{
    Loop loop(&window, &handler);
    Desktop& desktop = Desktop::get();
    Window* previousFront = desktop.front();
    bool wasVisible = window.visible;
    gLoops.push_back(&loop);
    struct Restore {
        Loop* loop;
        Window* window;
        Window* previousFront;
        bool wasVisible;
        ~Restore()
        {
            std::erase(gLoops, loop);
            Desktop& desktop = Desktop::get();
            if (desktop.isLive(window))
                window->visible = wasVisible;
            if (previousFront && desktop.isLive(previousFront))
                desktop.select(previousFront);
        }
    } restore{&loop, &window, previousFront, wasVisible};

    window.visible = true;
    desktop.select(&window);
    Headless& headless = Headless::get();
    headless.record(Headless::snapshot(window));
    Event draw(Event::Kind::Draw);
    draw.time = gNow;
    send(window, draw);

    bool cancelledOnce = false;
    while (!loop.done) {
        if (!desktop.isLive(&window))
            return kCancelled;
        if (!loop.pending.empty()) {
            Input input = loop.pending.front();
            loop.pending.pop_front();
            play(window, input);
            continue;
        }
        if (fireTimer(gNow))
            continue;
        if (auto answer = headless.take(window.dialogKind, textsOf(window))) {
            for (auto& input : inputsFor(window, *answer))
                loop.pending.push_back(input);
            if (answer->action == Answer::Action::Cancel && !window.cancelButton)
                quitModal(window, kCancelled);
            continue;
        }
        if (fireTimer(gNow + kTimerJumpLimit))
            continue;
        if (cancelledOnce) {
            quitModal(window, kCancelled);
            break;
        }
        headless.unanswered(window.dialogKind, window.title);
        cancelledOnce = true;
        if (window.cancelButton)
            loop.pending.push_back(Input::hit(window.cancelButton->id));
        else
            quitModal(window, kCancelled);
    }
    return loop.result;
}

}  // namespace platform::ui
