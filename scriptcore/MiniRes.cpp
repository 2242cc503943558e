#include "scriptcore/MiniRes.h"

#include <cstdlib>
#include <cstring>

#include "platform/ui/events/loop.h"
#include "scriptcore/Localizer.h"
#include "scriptcore/StringFormat.h"
#include "scriptcore/Unicode.h"

namespace QzCore {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kCreator = ui::fourCC("QzCo");
constexpr uint32_t kWindowTag = ui::fourCC("wind");
constexpr uint32_t kCallbackTag = ui::fourCC("call");
constexpr uint32_t kUserDataTag = ui::fourCC("daua");
constexpr uint32_t kOk = ui::fourCC("ok  ");
constexpr uint32_t kCancel = ui::fourCC("cncl");
constexpr uint32_t kPlain = ui::fourCC("cnul");
constexpr uint32_t kCheck = ui::fourCC("chck");
constexpr uint32_t kEdit = ui::fourCC("ediu");

String fromText(const ui::Text& text)
{
    return String(text.c_str(), int(text.size()));
}

ui::Text toText(const String& s)
{
    return ui::Text(s.units(), size_t(s.length()));
}

uint16_t native16(const unsigned char* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void scrollAction(ui::Control& bar, int part)
{
    int delta = part == ui::Control::kUpArrow ? -1 : part == ui::Control::kDownArrow ? 1
              : part == ui::Control::kPageUp  ? -10 : part == ui::Control::kPageDown ? 10 : 0;
    int value = bar.value + delta;
    value = value < bar.minimum ? bar.minimum : value > bar.maximum ? bar.maximum : value;
    if (value == bar.value)
        return;
    bar.value = value;
    auto* window = reinterpret_cast<ui::Window*>(bar.property(kCreator, kWindowTag));
    if (!window)
        return;
    auto callback = reinterpret_cast<MiniRes::Callback>(window->property(kCreator, kCallbackTag));
    if (callback)
        callback(MiniRes::kHit, bar.id.id, 0, 0, 0, reinterpret_cast<void*>(window->property(kCreator, kUserDataTag)));
}

String itemText(const char* text, const String** args)
{
    if (!text)
        return String();
    if (text[0] >= '1' && text[0] <= '9' && args && args[text[0] - '1'])
        return *args[text[0] - '1'];
    return String(text);
}

}  // namespace

ui::Text MiniRes::toCFString(const String& text, bool label)
{
    String s = text;
    if (label) {
        Localizer::getDollarkey(s);
        s.strip();
        int n = s.length();
        if (n >= 4 && s[n - 4] == u'(' && s[n - 3] == u'&' && s[n - 1] == u')')
            s.erase(n - 4, 4);
        String out;
        for (int i = 0; i < s.length(); ++i) {
            if (s[i] == u'&' && i + 1 < s.length())
                ++i;
            else if (s[i] == u'&')
                continue;
            out += s[i];
        }
        s = out;
    }
    StringFormat::convertLF(s, StringFormat::kPlatformLF);
    // No bundle string table on this platform: the text is its own translation.
    return toText(s);
}

String MiniRes::toString(const CFStringRef& text)
{
    String s = fromText(text);
    StringFormat::convertLF(s, StringFormat::kLF);
    return s;
}

size_t MiniRes::iconSize(const void* data)
{
    if (!data)
        return 0;
    auto* p = static_cast<const unsigned char*>(data);
    size_t pixels = size_t(native16(p + 4) & 0x3FFF) * native16(p + 10);
    size_t mask = size_t(native16(p + 54) & 0x3FFF) * native16(p + 60);
    size_t bitmap = size_t(native16(p + 68) & 0x3FFF) * native16(p + 74);
    size_t table = 82 + mask + bitmap;
    size_t entries = size_t(native16(p + table + 6)) + 1;
    return table + 8 + entries * 8 + pixels;
}

int MiniRes::create(MiniRes* description, WindowRef& window, const String** args, ControlRef* special)
{
    const MiniRes& w = description[0];
    uint32_t attributes = 0x03000000;
    if (w.data)
        attributes |= *static_cast<const uint32_t*>(w.data);
    ui::Desktop& desktop = ui::Desktop::get();
    window = desktop.create(ui::Window::Class::MovableModal, {w.top, w.left, w.bottom, w.right});
    window->attributes = attributes;
    window->title = toCFString(itemText(w.text, args), true);
    window->moveToAlertPosition(desktop.screen);
    for (const MiniRes* item = description + 1; item->kind != kEnd; ++item) {
        ui::Text title = toCFString(itemText(item->text, args), true);
        ui::Rect bounds{item->top, item->left, item->bottom, item->right};
        ui::ControlKind kind;
        uint32_t signature = kPlain;
        switch (item->kind) {
        case kDefaultButton: kind = ui::ControlKind::PushButton; signature = kOk; break;
        case kCancelButton: kind = ui::ControlKind::PushButton; signature = kCancel; break;
        case kIconButton: kind = ui::ControlKind::BevelButton; break;
        case kButton: kind = ui::ControlKind::PushButton; break;
        case kCheckBox: kind = ui::ControlKind::CheckBox; signature = kCheck; break;
        case kListBox: kind = ui::ControlKind::ListBox; break;
        case kStaticText:
        case kHiddenText: kind = ui::ControlKind::StaticText; break;
        case kEditText: kind = ui::ControlKind::EditText; signature = kEdit; break;
        case kScrollBar: kind = ui::ControlKind::ScrollBar; break;
        case kIcon:
        case kSystemIcon: kind = ui::ControlKind::Icon; break;
        default: return -50;
        }
        ui::Control& control = window->addControl(kind, {signature, item->id}, bounds);
        control.autoToggle = false;
        switch (item->kind) {
        case kCheckBox:
            control.title = title;
            control.value = item->text && std::strcmp(item->text, "true") == 0 ? 1 : 0;
            break;
        case kEditText:
            control.text = title;
            if (!window->focus)
                window->focus = &control;
            break;
        case kHiddenText:
            control.title = title;
            control.visible = false;
            break;
        case kListBox:
            control.rows.push_back({});
            break;
        case kScrollBar:
            control.action = scrollAction;
            break;
        case kIconButton:
        case kIcon: {
            size_t size = iconSize(item->data);
            if (size == 0)
                return -50;
            auto* bytes = static_cast<const unsigned char*>(item->data);
            control.iconData.assign(bytes, bytes + size);
            break;
        }
        case kSystemIcon:
            if (item->text && std::strlen(item->text) >= 4)
                std::memcpy(&control.iconType, item->text, 4);
            break;
        default:
            control.title = title;
        }
        if (item->kind == kDefaultButton)
            window->defaultButton = &control;
        if (item->kind == kCancelButton)
            window->cancelButton = &control;
        if (item->id < 0 && special)
            *special = &control;
        control.setProperty(kCreator, kWindowTag, reinterpret_cast<intptr_t>(window));
    }
    return 0;
}

bool MiniRes::execute(WindowRef& window, Callback callback, void* userData)
{
    window->setProperty(kCreator, kCallbackTag, reinterpret_cast<intptr_t>(callback));
    window->setProperty(kCreator, kUserDataTag, reinterpret_cast<intptr_t>(userData));
    uint8_t result = 0;
    int64_t lastClick = INT64_MIN / 2;
    ui::Point firstClick;
    int clickCount = 0;
    ui::Handler handler = [&](ui::Window& win, ui::Event& e) -> ui::Status {
        switch (e.kind) {
        case ui::Event::Kind::Key: {
            if (!callback)
                return ui::kNotHandled;
            if (e.modifiers & (ui::kCommandKey | ui::kControlKey | ui::kRightControlKey)) {
                char16_t c = UnicodeUtils::towupper(char16_t(e.character | 0x40));
                callback(kKey, c, 0, 0, 0, userData);
                return ui::kNoError;
            }
            if (e.character == 13) {
                callback(kKey, 13, 0, 0, 0, userData);
                return ui::kNoError;
            }
            return ui::kNotHandled;
        }
        case ui::Event::Kind::Click: {
            if (!callback)
                return ui::kNotHandled;
            bool near = std::abs(e.where.v - firstClick.v) < 4 && std::abs(e.where.h - firstClick.h) < 4;
            if (e.time - lastClick <= ui::clock::kDoubleClickTicks * ui::clock::kTick && near && clickCount < 2) {
                clickCount = 2;
            } else {
                clickCount = 1;
                firstClick = e.where;
            }
            lastClick = e.time;
            int count = int(win.controls().size());
            for (int id = 1; id < count; ++id) {
                ui::Control* c = win.find({kPlain, id});
                if (c && c->bounds.contains(e.where)) {
                    short clicks = short((e.modifiers & ui::kControlKey) ? -clickCount : clickCount);
                    callback(kClick, id, short(e.where.h - c->bounds.left), short(e.where.v - c->bounds.top), clicks,
                             userData);
                    break;
                }
            }
            return ui::kNotHandled;
        }
        case ui::Event::Kind::Draw:
            if (callback)
                callback(kDrawn, 0, 0, 0, 0, userData);
            return ui::kNoError;
        case ui::Event::Kind::ControlHit: {
            ui::Control* c = e.control;
            if (c->id.signature == kCancel) {
                result = 0;
                ui::quitModal(win, 0);
            } else if (c->id.signature == kOk) {
                result = 1;
                ui::quitModal(win, 1);
            } else if (c->id.signature == kCheck) {
                c->value = c->value == 1 ? 0 : 1;
            }
            if (callback)
                callback(kHit, c->id.id, 0, 0, 0, userData);
            return ui::kNoError;
        }
        case ui::Event::Kind::Close:
            return ui::kNotHandled;
        }
        return ui::kNotHandled;
    };
    ui::runModal(*window, handler);
    return result == 1;
}

bool MiniRes::getControl(WindowRef& window, int id, ControlRef& control)
{
    for (uint32_t signature : {kPlain, kOk, kCancel, kCheck, kEdit}) {
        if (ui::Control* c = window->find({signature, id})) {
            control = c;
            return true;
        }
    }
    return false;
}

String MiniRes::getText(ControlRef& control)
{
    if (!control)
        return String();
    return toString(control->id.signature == kEdit ? control->text : control->title);
}

void MiniRes::setText(ControlRef& control, const String& text)
{
    if (!control)
        return;
    if (control->id.signature == kEdit)
        control->text = toCFString(text, false);
    else
        control->title = toCFString(text, false);
}

}  // namespace QzCore
