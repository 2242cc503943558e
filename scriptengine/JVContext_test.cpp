#include "scriptengine/JVContext.h"

#include <gtest/gtest.h>

#include "scriptcore/InitTerm.h"
#include "scriptcore/LocalContext.h"
#include "scriptcore/Localizer.h"
#include "scriptengine/JVCallbacks.h"

namespace {

TEST(JVContext, KeptInTheCoreContextAndFreedWithIt)
{
    QzCore::InitTerm::init();
    QzScript::JVContext* context = QzScript::JVContext::get();
    EXPECT_EQ(QzScript::JVContext::get(), context);
    EXPECT_EQ(QzCore::Context::get()->mEngineContext, context);
    EXPECT_EQ(context->mCoreContext, QzCore::Context::get());
    EXPECT_EQ(context->mStackFloor, 0u);
    // Stopping the library destroys the core context and with it this one (leak checkers see it).
    QzCore::InitTerm::exit();
}

TEST(JVCallbacks, WithoutAnEngineNothingChanges)
{
    QzCore::InitTerm::init();
    {
        QzCore::JVCallbacks callbacks;
        QzCore::Callbacks::set(&callbacks);
        QzCore::String locale("fr_FR"), info("kept");
        callbacks.getLocaleInfo(locale, info);
        EXPECT_EQ(locale.cmp("fr_FR"), 0);
        EXPECT_EQ(info.cmp("kept"), 0);
        QzCore::String name("x");
        callbacks.getCurrentScriptFileName(name);
        EXPECT_TRUE(name.isEmpty());
        EXPECT_EQ(QzCore::Callbacks::get(), &callbacks);
        QzCore::Callbacks::set(nullptr);
    }
    QzCore::InitTerm::exit();
}

}  // namespace
