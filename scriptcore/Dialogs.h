#pragma once
// The four modal dialogs that need no window description (alert, yes/no question, text prompt,
// colour picker) and the modality scope every library-made modal dialog holds while it runs.
#include "scriptcore/String.h"

namespace QzCore {

class Variant;

class Dialogs {
public:
    // The title is not shown; isError chooses the stop icon over the caution icon.
    static void alert(const String& title, const String& message, bool isError);
    static void alert(const String& message);
    static void alert(const String& title, const String& message);
    // True when the user chose Yes.
    static bool confirm(const String& message, bool yesIsDefault);
    static bool confirm(const String& title, const String& message, bool yesIsDefault);
    // result becomes the text (OK) or null (Cancel).
    static void prompt(const String& title, const String& message, const String& defaultText, Variant& result);
    static void prompt(const String& message, const String& defaultText, Variant& result);
    // rgb is 0xRRGGBB (negative: start at white); the chosen 0xRRGGBB, or -1 when cancelled.
    static int colorPicker(int rgb);
    // Returns the previous callback.
    static void (*setAppModalityCallback(void (*callback)(bool)))(bool);
    static void setAppModality(bool);
};

// Held while a library-made modal dialog runs: brings the application to the front, tells the
// host, and closes the dialog as cancelled once the script engine has been told to halt.
class DialogModality {
public:
    DialogModality();
    ~DialogModality();
    DialogModality(const DialogModality&) = delete;
    DialogModality& operator=(const DialogModality&) = delete;

private:
    struct Record;
    Record* mRecord;
};

}  // namespace QzCore

void DebugAlert(const char*, const char*, int);
