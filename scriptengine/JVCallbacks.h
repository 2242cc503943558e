#pragma once
// The engine library's answer to the script core's host callbacks.
#include "scriptcore/Localizer.h"

namespace QzCore {

class JVCallbacks : public Callbacks {
public:
    // Copies the string values of "locale" and "dollarkeyInfo" of the running engine's "$"
    // object; without an engine on the thread both stay as they are.
    void getLocaleInfo(String& locale, String& info) override;
    // The process-wide dictionary of the native classes; null while there is none.
    void* getDispatcherDictionary() override;
    // The running script's file name, empty without one.
    void getCurrentScriptFileName(String& name) override;
};

}  // namespace QzCore
