#include "scriptcore/Dialogs.h"

#include <gtest/gtest.h>

#include "platform/ui/test/session.h"
#include "scriptcore/LocalContext.h"
#include "scriptcore/Variant.h"
#include "scriptcore/testing/LibraryEnvironment.h"

using namespace QzCore;
namespace ui = platform::ui;

namespace {
int gModalCalls;
bool gLastModal;
void modalityCallback(bool modal)
{
    ++gModalCalls;
    gLastModal = modal;
}
bool halted(QzScript::Engine*)
{
    return false;
}
}  // namespace

TEST(Dialog, AlertSplitsMessageAndShowsTheIcon)
{
    ui::test::Session session;
    session.answer(ui::Answer::press(ui::DialogKind::Alert, 1));
    Dialogs::alert(String("Ignored title"), String("Title line\nMore text"), true);
    const ui::Shown& shown = session.last(ui::DialogKind::Alert);
    EXPECT_EQ(shown.fields.at("message"), u"Title line");
    EXPECT_EQ(shown.fields.at("explanation"), u"More text");
    EXPECT_EQ(shown.fields.at("icon"), u"stop");
    for (auto& c : shown.controls)
        EXPECT_NE(c.title, u"Ignored title");

    session.answer(ui::Answer::press(ui::DialogKind::Alert, 1));
    Dialogs::alert(String());
    const ui::Shown& empty = session.last(ui::DialogKind::Alert);
    EXPECT_EQ(empty.fields.at("message"), u" ");
    EXPECT_EQ(empty.fields.at("explanation"), u" ");
    EXPECT_EQ(empty.fields.at("icon"), u"caution");
    EXPECT_EQ(empty.controls.back().title, u"OK");
}

TEST(Dialog, ConfirmDefaultAndCancelButtons)
{
    const struct {
        bool yesIsDefault;
        uint32_t key;
        bool result;
    } cases[] = {{true, 13, true}, {true, 27, false}, {false, 13, false}, {false, 27, true}};
    for (auto& c : cases) {
        ui::test::Session session;
        session.answer(ui::Answer::play(ui::DialogKind::Alert, {ui::Input::key(c.key)}));
        EXPECT_EQ(Dialogs::confirm(String("Go on?"), c.yesIsDefault), c.result) << c.yesIsDefault << " " << c.key;
    }
    ui::test::Session session;
    session.answer(ui::Answer::pressTitled(ui::DialogKind::Alert, u"Yes"));
    EXPECT_TRUE(Dialogs::confirm(String("t"), String("Go on?"), false));
}

TEST(Dialog, PromptAnswersTextOrNull)
{
    ui::test::Session session;
    Variant result;
    session.answer(ui::Answer::typeAndPress(ui::DialogKind::Prompt, u"typed"));
    Dialogs::prompt(String(), String("Your name?"), String("dflt"), result);
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(result.getType(), kString);
    const ui::Shown& shown = session.last(ui::DialogKind::Prompt);
    EXPECT_EQ(shown.fields.at("message"), u"Script Prompt");
    EXPECT_EQ(shown.fields.at("explanation"), u"Your name?");
    bool sawField = false;
    for (auto& c : shown.controls)
        if (c.kind == ui::ControlKind::EditText) {
            sawField = true;
            EXPECT_EQ(c.text, u"dflt");
            EXPECT_TRUE(c.focused);
        }
    EXPECT_TRUE(sawField);

    session.answer(ui::Answer::cancel(ui::DialogKind::Prompt));
    Dialogs::prompt(String("Title"), String("m"), String("x"), result);
    EXPECT_TRUE(result.isNull());

    session.answer(ui::Answer::typeAndPress(ui::DialogKind::Prompt, u""));
    Dialogs::prompt(String("m"), String("x"), result);
    EXPECT_FALSE(result.isNull());
}

TEST(Dialog, ColorPickerConvertsComponents)
{
    ui::test::Session session;
    session.answer(ui::Answer::color(0xABCDEF));
    EXPECT_EQ(Dialogs::colorPicker(-1), 0xABCDEF);
    EXPECT_EQ(session.last(ui::DialogKind::Color).fields.at("start"), u"FFFF FFFF FFFF");
    session.answer(ui::Answer::cancel(ui::DialogKind::Color));
    EXPECT_EQ(Dialogs::colorPicker(0x0C2238), -1);
    EXPECT_EQ(session.last(ui::DialogKind::Color).fields.at("start"), u"0C0C 2222 3838");
}

TEST(Dialog, ModalityTellsTheHostAndHaltsWithTheEngine)
{
    ui::test::Session session;
    gModalCalls = 0;
    auto previous = Dialogs::setAppModalityCallback(modalityCallback);
    session.answer(ui::Answer::press(ui::DialogKind::Alert, 1));
    Dialogs::alert(String("hi"));
    EXPECT_EQ(gModalCalls, 2);
    EXPECT_FALSE(gLastModal);

    // With the engine told to halt, an unanswered question closes as cancelled.
    LocalContext* context = Context::get();
    context->mDebugCallback = halted;
    EXPECT_TRUE(Dialogs::confirm(String("Stop?"), false));
    EXPECT_FALSE(Dialogs::confirm(String("Stop?"), true));
    context->mDebugCallback = nullptr;
    EXPECT_EQ(Dialogs::setAppModalityCallback(previous), modalityCallback);
}

TEST(Dialog, UnansweredOutsideTestsIsCancelled)
{
    ui::Desktop::get().reset();
    ui::Headless::get().reset();
    ::testing::internal::CaptureStderr();
    Variant result;
    result.setString(String("old"));
    Dialogs::prompt(String("m"), String("x"), result);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(result.isNull());
    EXPECT_NE(err.find("answering as cancelled"), std::string::npos);
}
