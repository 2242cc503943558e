#include "scriptengine/JVContext.h"

#include "scriptcore/LocalContext.h"

namespace QzScript {

JVContext::JVContext() = default;

JVContext::~JVContext() = default;

JVContext* JVContext::get()
{
    QzCore::LocalContext* core = QzCore::Context::get();
    if (auto* existing = static_cast<JVContext*>(core->mEngineContext))
        return existing;
    auto* context = new JVContext;
    context->mCoreContext = core;
    core->mEngineContext = context;
    return context;
}

}  // namespace QzScript
