#include "platform/ui/dialogs/alert.h"

#include <algorithm>

namespace platform::ui {

namespace {
constexpr int kWidth = 420;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 20;
constexpr int kMargin = 20;
}  // namespace

const char* iconName(AlertIcon icon)
{
    switch (icon) {
    case AlertIcon::Stop: return "stop";
    case AlertIcon::Note: return "note";
    case AlertIcon::Caution: return "caution";
    }
    return "note";
}

Window* createAlert(const AlertParams& params)
{
    // Two lines of message and four of explanation fit; longer texts would wrap on a screen.
    int height = 140;
    Desktop& desktop = Desktop::get();
    Window* window = desktop.create(Window::Class::Alert, {0, 0, height, kWidth});
    window->fields["movable"] = params.movable ? u"true" : u"false";
    window->dialogKind = DialogKind::Alert;
    window->fields["icon"] = fromUtf8(iconName(params.icon));
    window->fields["message"] = params.message;
    window->fields["explanation"] = params.explanation;
    window->addControl(ControlKind::StaticText, {kAlertSignature, kAlertMessageId}, {kMargin, 74, 52, kWidth - kMargin},
                       params.message);
    window->addControl(ControlKind::StaticText, {kAlertSignature, kAlertExplanationId},
                       {58, 74, height - 50, kWidth - kMargin}, params.explanation);
    int right = kWidth - kMargin;
    for (int i = 0; i < 3; ++i) {
        Text title = params.buttons[i];
        if (i == 0 && title.empty())
            title = u"OK";
        if (title.empty())
            continue;
        Rect bounds{height - kMargin - kButtonHeight, right - kButtonWidth, height - kMargin, right};
        Control& button = window->addControl(ControlKind::PushButton, {kAlertSignature, i + 1}, bounds, title);
        if (params.defaultButton == i + 1)
            window->defaultButton = &button;
        if (params.cancelButton == i + 1)
            window->cancelButton = &button;
        right -= kButtonWidth + 12;
    }
    window->moveToAlertPosition(desktop.screen);
    return window;
}

int runAlert(const AlertParams& params)
{
    Window* window = createAlert(params);
    struct Dispose {
        Window* w;
        ~Dispose() { Desktop::get().dispose(w); }
    } dispose{window};
    return runModal(*window);
}

}  // namespace platform::ui
