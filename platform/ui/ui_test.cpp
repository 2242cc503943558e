#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/testing/temp_root.h"
#include "platform/ui/dialogs/alert.h"
#include "platform/ui/dialogs/color.h"
#include "platform/ui/dialogs/file_chooser.h"
#include "platform/ui/test/session.h"

using namespace platform::ui;

namespace {

AlertParams twoButtons()
{
    AlertParams p;
    p.icon = AlertIcon::Caution;
    p.message = u"Save changes?";
    p.explanation = u"They are lost otherwise.";
    p.buttons[0] = u"Yes";
    p.buttons[1] = u"No";
    p.defaultButton = 1;
    p.cancelButton = 2;
    return p;
}

}  // namespace

TEST(Alert, AnsweredByItemOrTitleAndRecorded)
{
    test::Session session;
    session.answer(Answer::press(DialogKind::Alert, 2, "Save"));
    EXPECT_EQ(runAlert(twoButtons()), 2);
    session.answer(Answer::pressTitled(DialogKind::Alert, u"Yes"));
    EXPECT_EQ(runAlert(twoButtons()), 1);
    const Shown& shown = session.last(DialogKind::Alert);
    EXPECT_EQ(shown.fields.at("icon"), u"caution");
    EXPECT_EQ(shown.fields.at("explanation"), u"They are lost otherwise.");
    ASSERT_EQ(shown.controls.size(), 4u);
    EXPECT_EQ(shown.controls[2].title, u"Yes");
    EXPECT_TRUE(Desktop::get().windows().empty());
}

TEST(Alert, KeysPressDefaultAndCancel)
{
    const struct {
        uint32_t key;
        int item;
    } cases[] = {{13, 1}, {3, 1}, {27, 2}};
    for (auto& c : cases) {
        test::Session session;
        session.answer(Answer::play(DialogKind::Alert, {Input::key(c.key)}));
        EXPECT_EQ(runAlert(twoButtons()), c.item) << c.key;
    }
}

TEST(Alert, PatternSelectsTheAnswer)
{
    test::Session session;
    session.answer(Answer::press(DialogKind::Alert, 1, "other text"));
    session.answer(Answer::press(DialogKind::Alert, 2, "changes"));
    EXPECT_EQ(runAlert(twoButtons()), 2);
    EXPECT_EQ(Headless::get().pending().size(), 1u);
    Headless::get().reset();
}

TEST(Headless, TestsFailFastOnAnUnansweredDialog)
{
    Desktop::get().reset();
    Headless::get().reset();
    Headless::get().failFast = true;
    EXPECT_THROW(runAlert(twoButtons()), NoInput);
    EXPECT_EQ(Headless::get().failures().size(), 1u);
    EXPECT_EQ(modalDepth(), 0);
    EXPECT_TRUE(Desktop::get().windows().empty());
    Headless::get().reset();
    Headless::get().failFast = false;
}

TEST(Headless, OutsideTestsAnUnansweredDialogIsCancelledAndSaysSo)
{
    Desktop::get().reset();
    Headless::get().reset();
    ::testing::internal::CaptureStderr();
    int item = runAlert(twoButtons());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(item, 2);
    EXPECT_NE(err.find("answering as cancelled"), std::string::npos) << err;

    AlertParams noCancel;
    noCancel.message = u"Done";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runAlert(noCancel), kCancelled);
    ::testing::internal::GetCapturedStderr();
    Headless::get().reset();
}

TEST(Loop, HandlerSeesEventsFirstAndTimersFireWhenIdle)
{
    test::Session session;
    Window* w = Desktop::get().create(Window::Class::MovableModal, {0, 0, 100, 100});
    Control& ok = w->addControl(ControlKind::PushButton, {fourCC("ok  "), 1}, {70, 10, 90, 60}, u"OK");
    Control& check = w->addControl(ControlKind::CheckBox, {fourCC("chck"), 2}, {10, 10, 30, 90}, u"On");
    std::vector<std::string> seen;
    Handler handler = [&](Window& win, Event& e) -> Status {
        if (e.kind == Event::Kind::Draw)
            seen.push_back("draw");
        if (e.kind == Event::Kind::ControlHit) {
            seen.push_back("hit " + std::to_string(e.control->id.id));
            if (e.control == &ok)
                quitModal(win, 7);
        }
        return kNotHandled;
    };
    // The timer fires only once the loop has nothing else to do, after the check box toggled.
    addTimer(w, 500000, [&] {
        seen.push_back("timer");
        Event hit(Event::Kind::ControlHit, &ok);
        send(*w, hit);
    });
    session.answer(Answer::play(DialogKind::Window, {Input::click({15, 20})}));
    EXPECT_EQ(runModal(*w, handler), 7);
    EXPECT_EQ(check.value, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"draw", "hit 2", "timer", "hit 1"}));
    EXPECT_EQ(clock::now(), 500000);
    Desktop::get().dispose(w);
}

TEST(Loop, NestedLoopsQuitSeparatelyAndExceptionsUnwindBoth)
{
    test::Session session;
    Window* outer = Desktop::get().create(Window::Class::Modal, {0, 0, 50, 50});
    Window* inner = Desktop::get().create(Window::Class::Modal, {0, 0, 50, 50});
    int innerResult = 0;
    addTimer(outer, 10, [&] {
        innerResult = runModal(*inner, [&](Window& w, Event& e) -> Status {
            if (e.kind == Event::Kind::Draw)
                quitModal(w, 3);
            return kNoError;
        });
        EXPECT_EQ(modalDepth(), 1);
        quitModal(*outer, 4);
    });
    EXPECT_EQ(runModal(*outer), 4);
    EXPECT_EQ(innerResult, 3);

    addTimer(outer, 10, [&] { runModal(*inner, [](Window&, Event& e) -> Status {
                                 if (e.kind == Event::Kind::Draw)
                                     throw std::runtime_error("boom");
                                 return kNotHandled;
                             }); });
    EXPECT_THROW(runModal(*outer), std::runtime_error);
    EXPECT_EQ(modalDepth(), 0);
}

TEST(Color, AnswerAndCancel)
{
    test::Session session;
    session.answer(Answer::color(0x123456));
    RGB16 out;
    bool chosen = false;
    EXPECT_EQ(chooseColor({u"Pick", {0xFFFF, 0xFFFF, 0xFFFF}}, out, chosen), kNoError);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(out.red, 0x1212);
    EXPECT_EQ(out.green, 0x3434);
    EXPECT_EQ(out.blue, 0x5656);
    EXPECT_EQ(session.last(DialogKind::Color).fields.at("start"), u"FFFF FFFF FFFF");
    session.answer(Answer::cancel(DialogKind::Color));
    EXPECT_EQ(chooseColor({u"Pick", {}}, out, chosen), kNoError);
    EXPECT_FALSE(chosen);
}

TEST(FileChooser, ListsFiltersAndRefusesHiddenEntries)
{
    velmor::testing::TempDir dir;
    for (auto name : {"a.txt", "b.jpg", "c.txt"})
        std::ofstream(dir.file(name)) << "x";
    test::Session session;
    ChooserRequest request;
    request.kind = DialogKind::OpenFile;
    request.multiple = true;
    request.startFolder = dir.path();
    request.filter = [](const std::string& path) { return path.ends_with(".txt"); };

    session.answer(Answer::choose(DialogKind::OpenFile, {"a.txt", dir.file("c.txt")}));
    ChooserReply reply;
    ASSERT_EQ(runFileChooser(request, reply), kNoError);
    EXPECT_TRUE(reply.valid);
    EXPECT_EQ(reply.paths, (std::vector<std::string>{dir.file("a.txt"), dir.file("c.txt")}));
    EXPECT_EQ(session.last(DialogKind::OpenFile).entries, (std::vector<Text>{u"a.txt", u"c.txt"}));

    session.answer(Answer::choose(DialogKind::OpenFile, {"b.jpg"}));
    EXPECT_EQ(runFileChooser(request, reply), kBadParameter);
    request.multiple = false;
    session.answer(Answer::choose(DialogKind::OpenFile, {"a.txt", "c.txt"}));
    EXPECT_EQ(runFileChooser(request, reply), kBadParameter);

    session.answer(Answer::cancel(DialogKind::OpenFile));
    EXPECT_EQ(runFileChooser(request, reply), kNoError);
    EXPECT_FALSE(reply.valid);
}

TEST(FileChooser, SaveGivesFolderAndTypedName)
{
    velmor::testing::TempDir dir;
    test::Session session;
    ChooserRequest request;
    request.kind = DialogKind::SaveFile;
    request.startFolder = dir.path();
    request.proposedName = u"report.txt";
    session.answer(Answer::choose(DialogKind::SaveFile, {}, u"new.txt"));
    ChooserReply reply;
    ASSERT_EQ(runFileChooser(request, reply), kNoError);
    EXPECT_EQ(reply.paths, std::vector<std::string>{dir.path()});
    EXPECT_EQ(reply.typedName, u"new.txt");
    EXPECT_EQ(session.last(DialogKind::SaveFile).fields.at("name"), u"report.txt");
}

TEST(Text, Utf8RoundTrip)
{
    Text t = u"a\u00e9\u20ac\U0001F600";
    EXPECT_EQ(fromUtf8(toUtf8(t)), t);
    EXPECT_EQ(toUtf8(u"\u00e9"), "\xc3\xa9");
}

TEST(Script, AnswersFromAFile)
{
    velmor::testing::TempDir dir;
    std::ofstream(dir.file("script.json")) << R"({"answers": [
        {"kind": "alert", "pattern": "changes", "action": "press", "button": 2},
        {"kind": "alert", "action": "press", "title": "Yes"},
        {"kind": "alert", "action": "play", "inputs": [{"key": 27, "after": 1000}]},
        {"kind": "color", "action": "choose", "rgb": 255},
        {"kind": "window", "action": "play", "inputs": [{"hit": ["ok  ", 1]}]}
    ]})";
    test::Session session;
    std::string error;
    ASSERT_TRUE(Headless::get().loadScript(dir.file("script.json"), error)) << error;
    EXPECT_EQ(runAlert(twoButtons()), 2);
    EXPECT_EQ(runAlert(twoButtons()), 1);
    EXPECT_EQ(runAlert(twoButtons()), 2);
    EXPECT_EQ(clock::now(), 1000);
    RGB16 out;
    bool chosen = false;
    chooseColor({u"c", {}}, out, chosen);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(out.blue, 0xFFFF);
    Window* w = Desktop::get().create(Window::Class::Alert, {0, 0, 50, 50});
    w->addControl(ControlKind::PushButton, {fourCC("ok  "), 1}, {0, 0, 20, 20}, u"OK");
    EXPECT_EQ(runModal(*w), 1);
}

TEST(Script, BadScriptsSayWhyAndQueueNothing)
{
    velmor::testing::TempDir dir;
    const char* scripts[] = {
        "not json",
        R"({"answers": 3})",
        R"({"answers": [{"kind": "alert"}, {"kind": "sheet"}]})",
        R"({"answers": [{"kind": "window", "action": "play", "inputs": [{"hit": ["ok", 1]}]}]})",
        R"({"answers": [{"action": "jump"}]})",
    };
    for (auto text : scripts) {
        std::ofstream(dir.file("bad.json")) << text;
        Headless::get().reset();
        std::string error;
        EXPECT_FALSE(Headless::get().loadScript(dir.file("bad.json"), error)) << text;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(Headless::get().pending().empty()) << text;
    }
    std::string error;
    EXPECT_FALSE(Headless::get().loadScript(dir.file("missing.json"), error));
}

TEST(Script, DumpsOfWhatWasShownAndTheEnvironment)
{
    velmor::testing::TempDir dir;
    std::ofstream(dir.file("s.json")) << R"({"answers": [{"kind": "alert", "action": "press", "button": 1}]})";
    Desktop::get().reset();
    Headless::get().reset();
    setenv("VELMOR_UI_SCRIPT", dir.file("s.json").c_str(), 1);
    setenv("VELMOR_UI_DUMP", dir.path().c_str(), 1);
    Headless::get().readEnvironment();
    unsetenv("VELMOR_UI_SCRIPT");
    unsetenv("VELMOR_UI_DUMP");
    EXPECT_EQ(runAlert(twoButtons()), 1);
    Headless::get().setDumpFolder({});
    std::ifstream in(dir.file("001-alert.json"));
    ASSERT_TRUE(in) << "no dump written";
    std::string dump((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(dump.find("\"explanation\": \"They are lost otherwise.\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"title\": \"Yes\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"alrt\""), std::string::npos) << dump;
    Headless::get().reset();
}
