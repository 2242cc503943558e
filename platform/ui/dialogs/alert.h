#pragma once
// The standard alert: an icon, a message, an explanation and up to three buttons (items 1 to 3).
// It is a real window, so a caller can add fields before running it.
#include "platform/ui/events/loop.h"

namespace platform::ui {

enum class AlertIcon { Stop, Note, Caution };

struct AlertParams {
    AlertIcon icon = AlertIcon::Note;
    Text message;
    Text explanation;
    // Titles of buttons 1 to 3; an empty title leaves the button out (button 1 defaults to "OK").
    Text buttons[3];
    int defaultButton = 1;
    int cancelButton = 0;  // 0: none
    bool movable = true;
};

inline constexpr uint32_t kAlertSignature = fourCC("alrt");
// Ids of the alert's static texts; buttons have the ids 1 to 3.
inline constexpr int kAlertMessageId = 100;
inline constexpr int kAlertExplanationId = 101;

// A new alert window, not yet shown; the caller runs it with runModal and disposes it.
Window* createAlert(const AlertParams& params);
// Creates, runs and disposes an alert; answers the item hit (kCancelled when it was closed otherwise).
int runAlert(const AlertParams& params);

const char* iconName(AlertIcon icon);

}  // namespace platform::ui
