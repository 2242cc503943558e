#include "scriptengine/JVCallbacks.h"

#include "scriptcore/LocalContext.h"

namespace QzCore {

namespace {
// Made by the native class dispatchers; none exists before they are registered.
void* gJvDispatcherDictionary;
}  // namespace

void JVCallbacks::getLocaleInfo(String&, String&)
{
    // Only a running engine's "$" object carries script locale settings.
    if (!Context::get()->mEngine)
        return;
}

void* JVCallbacks::getDispatcherDictionary()
{
    return gJvDispatcherDictionary;
}

void JVCallbacks::getCurrentScriptFileName(String& name)
{
    name.clear();
}

}  // namespace QzCore
