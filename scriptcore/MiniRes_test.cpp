#include "scriptcore/MiniRes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ui/test/session.h"
#include "scriptcore/testing/LibraryEnvironment.h"

using namespace QzCore;
namespace ui = platform::ui;

namespace {

MiniRes rec(uint32_t kind, int16_t id, const char* text = nullptr, const void* data = nullptr)
{
    return MiniRes{kind, id, 10, 10, 30, 100, 0, text, data};
}

struct Event {
    int event, item, h, v, clicks;
};
void record(int event, int item, short h, short v, short clicks, void* userData)
{
    static_cast<std::vector<Event>*>(userData)->push_back({event, item, h, v, clicks});
}

class MiniWindow : public ::testing::Test {
protected:
    ui::test::Session session;
    WindowRef window = nullptr;
    ~MiniWindow() override
    {
        if (window)
            ui::Desktop::get().dispose(window);
    }
};

}  // namespace

TEST(MiniResText, LabelsLoseAcceleratorMarks)
{
    EXPECT_EQ(MiniRes::toCFString(String("&Save (&S)"), true), u"Save ");
    EXPECT_EQ(MiniRes::toCFString(String("Fish && Chips"), true), u"Fish & Chips");
    EXPECT_EQ(MiniRes::toCFString(String("Fish && Chips"), false), u"Fish && Chips");
    EXPECT_EQ(MiniRes::toCFString(String("$$$/QG/Test/Key=Default"), true), u"Default");
    EXPECT_EQ(MiniRes::toString(u"a\r\nb\rc"), String("a\nb\nc"));
}

TEST_F(MiniWindow, ItemsFromTheDescription)
{
    String arg("abc");
    const String* args[] = {&arg};
    MiniRes description[] = {
        rec(MiniRes::kWindow, 0, "Title"), rec(MiniRes::kDefaultButton, 1, "OK"),
        rec(MiniRes::kCancelButton, 2, "Cancel"), rec(MiniRes::kStaticText, 3, "1"),
        rec(MiniRes::kStaticText, 4, "0 literal"), rec(MiniRes::kCheckBox, 5, "Enabled"),
        rec(MiniRes::kListBox, -6), rec(MiniRes::kEditText, 8, "start"),
        rec(MiniRes::kCheckBox, 9, "true"), rec(MiniRes::kEnd, 0),
    };
    ControlRef special = nullptr;
    ASSERT_EQ(MiniRes::create(description, window, args, &special), 0);
    EXPECT_EQ(window->title, u"Title");
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->kind, ui::ControlKind::ListBox);
    EXPECT_EQ(special->id.id, -6);
    ControlRef c;
    ASSERT_TRUE(MiniRes::getControl(window, 3, c));
    EXPECT_EQ(MiniRes::getText(c), String("abc"));
    ASSERT_TRUE(MiniRes::getControl(window, 4, c));
    EXPECT_EQ(MiniRes::getText(c), String("0 literal"));
    ASSERT_TRUE(MiniRes::getControl(window, 5, c));
    EXPECT_EQ(c->value, 0);
    ASSERT_TRUE(MiniRes::getControl(window, 9, c));
    EXPECT_EQ(c->value, 1);
    ASSERT_TRUE(MiniRes::getControl(window, 8, c));
    EXPECT_EQ(window->focus, c);
    MiniRes::setText(c, String("changed"));
    EXPECT_EQ(MiniRes::getText(c), String("changed"));
    EXPECT_FALSE(MiniRes::getControl(window, 77, c));
    EXPECT_EQ(window->defaultButton->id.id, 1);
    EXPECT_EQ(window->cancelButton->id.id, 2);
}

TEST_F(MiniWindow, AnEmptyDescriptionMakesAnEmptyWindow)
{
    MiniRes description[] = {rec(MiniRes::kWindow, 0, "Empty"), rec(MiniRes::kEnd, 0)};
    ASSERT_EQ(MiniRes::create(description, window, nullptr, nullptr), 0);
    EXPECT_TRUE(window->controls().empty());
}

TEST_F(MiniWindow, CallbackEventsAndTheResult)
{
    MiniRes description[] = {
        rec(MiniRes::kWindow, 0, "W"), rec(MiniRes::kDefaultButton, 1, "OK"), rec(MiniRes::kCancelButton, 2, "Cancel"),
        {MiniRes::kStaticText, 3, 40, 10, 60, 100, 0, "plain", nullptr}, rec(MiniRes::kCheckBox, 4, "Enabled"),
        rec(MiniRes::kEnd, 0),
    };
    ASSERT_EQ(MiniRes::create(description, window, nullptr, nullptr), 0);
    ui::ControlId check{ui::fourCC("chck"), 4}, ok{ui::fourCC("ok  "), 1};
    session.answer(ui::Answer::play(
        ui::DialogKind::Window,
        {ui::Input::key(13), ui::Input::key('s', ui::kCommandKey), ui::Input::key(3, ui::kControlKey),
         ui::Input::key('x'), ui::Input::hit(check), ui::Input::click({45, 15}), ui::Input::click({46, 16}, 100000),
         ui::Input::click({46, 16}, 100000), ui::Input::hit(ok)}));
    std::vector<Event> events;
    EXPECT_TRUE(MiniRes::execute(window, record, &events));
    ControlRef box;
    ASSERT_TRUE(MiniRes::getControl(window, 4, box));
    EXPECT_EQ(box->value, 1);
    std::vector<std::vector<int>> seen;
    for (auto& e : events)
        seen.push_back({e.event, e.item, e.h, e.v, e.clicks});
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{3, 0, 0, 0, 0},
                                                   {0, 13, 0, 0, 0},
                                                   {0, 'S', 0, 0, 0},
                                                   {0, 'C', 0, 0, 0},
                                                   {1, 4, 0, 0, 0},
                                                   {2, 3, 5, 5, 1},
                                                   {2, 3, 6, 6, 2},
                                                   {2, 3, 6, 6, 1},
                                                   {1, 1, 0, 0, 0}}));
    session.answer(ui::Answer::cancel(ui::DialogKind::Window));
    EXPECT_FALSE(MiniRes::execute(window, nullptr, nullptr));
}

TEST_F(MiniWindow, ScrollBarsStepAndReport)
{
    MiniRes description[] = {rec(MiniRes::kWindow, 0, "W"), rec(MiniRes::kCancelButton, 2, "Cancel"),
                             rec(MiniRes::kScrollBar, 7), rec(MiniRes::kEnd, 0)};
    ASSERT_EQ(MiniRes::create(description, window, nullptr, nullptr), 0);
    ControlRef bar;
    ASSERT_TRUE(MiniRes::getControl(window, 7, bar));
    bar->maximum = 15;
    ui::ControlId id{ui::fourCC("cnul"), 7};
    session.answer(ui::Answer::play(ui::DialogKind::Window,
                                    {ui::Input::track(id, ui::Control::kPageDown, 2), ui::Input::track(id, ui::Control::kUpArrow),
                                     ui::Input::track(id, ui::Control::kPageUp, 3), ui::Input::hit({ui::fourCC("cncl"), 2})}));
    std::vector<Event> events;
    EXPECT_FALSE(MiniRes::execute(window, record, &events));
    EXPECT_EQ(bar->value, 0);
    int reports = 0;
    for (auto& e : events)
        reports += e.event == 1 && e.item == 7;
    EXPECT_EQ(reports, 5);  // 10, 15, 14, 4, 0; the last page up changes nothing
}

TEST(MiniResIcon, ColourIconSizeFromItsFields)
{
    std::vector<unsigned char> icon(82 + 8 + 16 + 8 + 2 * 8 + 16, 0);
    auto put = [&](size_t at, uint16_t v) { std::memcpy(&icon[at], &v, 2); };
    put(4, 0x8000 | 2);  // pixel map: 2 bytes a row
    put(10, 4);          // 4 rows
    put(54, 1);          // mask: 1 byte a row
    put(60, 8);
    put(68, 2);  // bitmap
    put(74, 4);
    put(82 + 8 + 8 + 6, 1);  // colour table: two entries
    EXPECT_EQ(MiniRes::iconSize(icon.data()), 82u + 8 + 8 + 8 + 16 + 8);
    EXPECT_EQ(MiniRes::iconSize(nullptr), 0u);
}
