#include "scriptcore/Dialogs.h"

#include "platform/ui/dialogs/alert.h"
#include "platform/ui/dialogs/color.h"
#include "platform/ui/events/loop.h"
#include "scriptcore/LocalContext.h"
#include "scriptcore/Localizer.h"
#include "scriptcore/Lock.h"
#include "scriptcore/MiniRes.h"
#include "scriptcore/OSSpecific.h"
#include "scriptcore/StringFormat.h"
#include "scriptcore/Variant.h"

namespace QzCore {

namespace ui = platform::ui;

namespace {

void (*gModalityCallback)(bool);

const char* const kOK = "$$$/QG/Jorvex/UI/OK=OK";
const char* const kCancel = "$$$/QG/Jorvex/UI/Cancel=Cancel";
const char* const kYes = "$$$/QG/Jorvex/UI/Yes=Yes";
const char* const kNo = "$$$/QG/Jorvex/UI/No=No";
const char* const kPromptTitle = "$$$/QG/Jorvex/UI/Prompt=Script Prompt";

void tellHost(bool modal)
{
    void (*callback)(bool);
    {
        CoreCritical lock(4);
        callback = gModalityCallback;
    }
    if (callback)
        callback(modal);
}

// The first line of the message is the main text, the rest the explanation; an empty one is a blank.
void splitMessage(const String& message, ui::Text& main, ui::Text& explanation)
{
    String text = message;
    StringFormat::convertLF(text, StringFormat::kCR);
    String first = text.split(u'\r');
    if (first.isEmpty())
        first = " ";
    if (text.isEmpty())
        text = " ";
    main = MiniRes::toCFString(first, false);
    explanation = MiniRes::toCFString(text, false);
}

ui::Text label(const char* key)
{
    return MiniRes::toCFString(String(key), true);
}

int runAlert(ui::AlertParams& params)
{
    DialogModality modality;
    return ui::runAlert(params);
}

}  // namespace

struct DialogModality::Record {
    ui::TimerId timer = 0;
    QzScript::Engine* engine = nullptr;
};

DialogModality::DialogModality() : mRecord(new Record)
{
    mRecord->engine = Context::get()->mEngine;
    Record* record = mRecord;
    mRecord->timer = ui::addTimer(nullptr, 100000, [record] {
        record->timer = 0;
        LocalContext* context = Context::get();
        if (!context->mDebugCallback || context->mDebugCallback(record->engine))
            return;
        // The engine was told to halt: the dialog closes as if cancelled.
        ui::Window* front = ui::Desktop::get().front();
        if (!front)
            return;
        ui::Event close(ui::Event::Kind::Close);
        ui::send(*front, close);
        if (front->cls == ui::Window::Class::Alert) {
            ui::Control* item = front->cancelButton ? front->cancelButton : front->defaultButton;
            if (item) {
                ui::ControlId id = item->id;
                ui::addTimer(front, 1000000, [front, id] {
                    if (ui::Control* c = front->find(id)) {
                        ui::Event hit(ui::Event::Kind::ControlHit, c);
                        ui::send(*front, hit);
                    }
                });
            }
        }
    });
    OSSpecific::appToFront();
    tellHost(true);
}

DialogModality::~DialogModality()
{
    tellHost(false);
    if (mRecord->timer)
        ui::removeTimer(mRecord->timer);
    delete mRecord;
}

void Dialogs::alert(const String&, const String& message, bool isError)
{
    ui::AlertParams params;
    params.icon = isError ? ui::AlertIcon::Stop : ui::AlertIcon::Caution;
    splitMessage(message, params.message, params.explanation);
    params.buttons[0] = label(kOK);
    params.defaultButton = 1;
    runAlert(params);
}

void Dialogs::alert(const String& message)
{
    alert(String(), message, false);
}

void Dialogs::alert(const String& title, const String& message)
{
    alert(title, message, false);
}

bool Dialogs::confirm(const String& message, bool yesIsDefault)
{
    ui::AlertParams params;
    params.icon = ui::AlertIcon::Caution;
    splitMessage(message, params.message, params.explanation);
    params.buttons[0] = label(yesIsDefault ? kYes : kNo);
    params.buttons[1] = label(yesIsDefault ? kNo : kYes);
    params.defaultButton = 1;
    params.cancelButton = 2;
    int hit = runAlert(params);
    return yesIsDefault ? hit == 1 : hit == 2;
}

bool Dialogs::confirm(const String&, const String& message, bool yesIsDefault)
{
    return confirm(message, yesIsDefault);
}

void Dialogs::prompt(const String& title, const String& message, const String& defaultText, Variant& result)
{
    result.setNull();
    String heading = title.isEmpty() ? String(kPromptTitle) : title;
    Localizer::getDollarkey(heading);
    ui::AlertParams params;
    params.icon = ui::AlertIcon::Caution;
    params.message = MiniRes::toCFString(heading, false);
    params.explanation = MiniRes::toCFString(message, false);
    params.buttons[0] = label(kOK);
    params.buttons[1] = label(kCancel);
    params.defaultButton = 1;
    params.cancelButton = 2;
    ui::Window* window = ui::createAlert(params);
    if (!window)
        return;
    window->dialogKind = ui::DialogKind::Prompt;
    window->growContent(40, 0);
    for (auto& c : window->controls())
        if (c->kind == ui::ControlKind::PushButton)
            c->bounds = c->bounds.offset(40, 0);
    ui::Rect ok = window->defaultButton->bounds;
    int width = window->content.width();
    ui::Control& field = window->addControl(ui::ControlKind::EditText, {ui::fourCC("ediu"), 1},
                                            {ok.top - 30, width - ok.right, ok.top - 15, ok.right});
    field.text = MiniRes::toCFString(defaultText, false);
    window->focus = &field;
    ui::Control* okButton = window->defaultButton;
    ui::Control* cancelButton = window->cancelButton;
    ui::Handler handler = [&](ui::Window& w, ui::Event& e) -> ui::Status {
        if (e.kind != ui::Event::Kind::ControlHit)
            return ui::kNotHandled;
        if (e.control == okButton) {
            result.setString(MiniRes::toString(field.text));
            ui::quitModal(w, 1);
            return ui::kNoError;
        }
        if (e.control == cancelButton) {
            result.setNull();
            ui::quitModal(w, 2);
            return ui::kNoError;
        }
        return ui::kNotHandled;
    };
    struct Dispose {
        ui::Window* w;
        ~Dispose() { ui::Desktop::get().dispose(w); }
    } dispose{window};
    ui::runModal(*window, handler);
}

void Dialogs::prompt(const String& message, const String& defaultText, Variant& result)
{
    prompt(String(), message, defaultText, result);
}

int Dialogs::colorPicker(int rgb)
{
    ui::RGB16 start{0xFFFF, 0xFFFF, 0xFFFF};
    if (rgb >= 0)
        start = {uint16_t((rgb >> 16 & 0xFF) * 257), uint16_t((rgb >> 8 & 0xFF) * 257), uint16_t((rgb & 0xFF) * 257)};
    ui::RGB16 chosen;
    bool picked = false;
    if (ui::chooseColor({ui::Text(), start}, chosen, picked) != ui::kNoError || !picked)
        return -1;
    return (chosen.red / 256) * 65536 + (chosen.green & 0xFF00) + chosen.blue / 256;
}

void (*Dialogs::setAppModalityCallback(void (*callback)(bool)))(bool)
{
    CoreCritical lock(4);
    void (*previous)(bool) = gModalityCallback;
    gModalityCallback = callback;
    return previous;
}

void Dialogs::setAppModality(bool) {}

}  // namespace QzCore

void DebugAlert(const char*, const char*, int) {}
