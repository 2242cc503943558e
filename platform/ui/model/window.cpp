#include "platform/ui/model/window.h"

#include <algorithm>

#include "platform/ui/events/loop.h"

namespace platform::ui {

intptr_t Control::property(uint32_t creator, uint32_t tag) const
{
    auto it = mProperties.find({creator, tag});
    return it == mProperties.end() ? 0 : it->second;
}

void Control::setProperty(uint32_t creator, uint32_t tag, intptr_t value)
{
    mProperties[{creator, tag}] = value;
}

Window::Window(Class cls, const Rect& content) : cls(cls), content(content) {}

Window::~Window() = default;

Control& Window::addControl(ControlKind kind, ControlId id, const Rect& bounds, const Text& title)
{
    mControls.push_back(std::unique_ptr<Control>(new Control(*this, kind)));
    Control& control = *mControls.back();
    control.id = id;
    control.bounds = bounds;
    control.title = title;
    return control;
}

Control* Window::find(ControlId id) const
{
    for (auto& control : mControls)
        if (control->id == id)
            return control.get();
    return nullptr;
}

Control* Window::controlAt(Point p) const
{
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
        if ((*it)->visible && (*it)->enabled && (*it)->bounds.contains(p))
            return it->get();
    return nullptr;
}

bool Window::owns(const Control* control) const
{
    return std::any_of(mControls.begin(), mControls.end(), [&](auto& c) { return c.get() == control; });
}

intptr_t Window::property(uint32_t creator, uint32_t tag) const
{
    auto it = mProperties.find({creator, tag});
    return it == mProperties.end() ? 0 : it->second;
}

void Window::setProperty(uint32_t creator, uint32_t tag, intptr_t value)
{
    mProperties[{creator, tag}] = value;
}

void Window::moveToAlertPosition(const Rect& screen)
{
    int h = content.height(), w = content.width();
    int left = screen.left + (screen.width() - w) / 2;
    int top = screen.top + std::max(0, (screen.height() - h) / 3);
    content = {top, left, top + h, left + w};
}

void Window::growContent(int dv, int dh)
{
    content.bottom += dv;
    content.right += dh;
}

Desktop& Desktop::get()
{
    static Desktop desktop;
    return desktop;
}

Window* Desktop::create(Window::Class cls, const Rect& content)
{
    auto* window = new Window(cls, content);
    mWindows.insert(mWindows.begin(), window);
    return window;
}

void Desktop::dispose(Window* window)
{
    auto it = std::find(mWindows.begin(), mWindows.end(), window);
    if (it == mWindows.end())
        return;
    mWindows.erase(it);
    removeTimersOf(window);
    delete window;
}

bool Desktop::isLive(const Window* window) const
{
    return std::find(mWindows.begin(), mWindows.end(), window) != mWindows.end();
}

void Desktop::select(Window* window)
{
    auto it = std::find(mWindows.begin(), mWindows.end(), window);
    if (it == mWindows.end())
        return;
    mWindows.erase(it);
    mWindows.insert(mWindows.begin(), window);
}

void Desktop::reset()
{
    while (!mWindows.empty())
        dispose(mWindows.front());
    beeps = 0;
}

}  // namespace platform::ui
