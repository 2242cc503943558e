#include "platform/ui/events/headless.h"

#include <cstdio>
#include <cstdlib>

namespace platform::ui {

Answer Answer::press(DialogKind kind, int button, std::string pattern)
{
    Answer a;
    a.kind = kind;
    a.button = button;
    a.pattern = std::move(pattern);
    return a;
}

Answer Answer::pressTitled(DialogKind kind, const Text& title, std::string pattern)
{
    Answer a = press(kind, 0, std::move(pattern));
    a.buttonTitle = title;
    return a;
}

Answer Answer::typeAndPress(DialogKind kind, const Text& text, int button)
{
    Answer a = press(kind, button);
    a.action = Action::TypeAndPress;
    a.text = text;
    return a;
}

Answer Answer::cancel(DialogKind kind, std::string pattern)
{
    Answer a = press(kind, 0, std::move(pattern));
    a.action = Action::Cancel;
    return a;
}

Answer Answer::choose(DialogKind kind, std::vector<std::string> paths, const Text& typedName)
{
    Answer a = press(kind, 0);
    a.action = Action::Choose;
    a.paths = std::move(paths);
    a.text = typedName;
    return a;
}

Answer Answer::color(int32_t rgb)
{
    Answer a = press(DialogKind::Color, 0);
    a.action = Action::Choose;
    a.rgb = rgb;
    return a;
}

Answer Answer::play(DialogKind kind, std::vector<Input> inputs, std::string pattern)
{
    Answer a = press(kind, 0, std::move(pattern));
    a.action = Action::Play;
    a.inputs = std::move(inputs);
    return a;
}

const char* kindName(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Window: return "window";
    case DialogKind::Alert: return "alert";
    case DialogKind::Prompt: return "prompt";
    case DialogKind::Color: return "colour picker";
    case DialogKind::OpenFile: return "open dialog";
    case DialogKind::SaveFile: return "save dialog";
    case DialogKind::ChooseFolder: return "choose-folder dialog";
    }
    return "dialog";
}

Headless& Headless::get()
{
    static Headless headless;
    static bool environmentRead = false;
    if (!environmentRead) {
        environmentRead = true;
        headless.readEnvironment();
    }
    return headless;
}

void Headless::readEnvironment()
{
    if (const char* dump = std::getenv("VELMOR_UI_DUMP"); dump && *dump)
        mDumpFolder = dump;
    if (const char* script = std::getenv("VELMOR_UI_SCRIPT"); script && *script) {
        std::string error;
        if (!loadScript(script, error))
            std::fprintf(stderr, "VELMOR_UI_SCRIPT: %s: %s\n", script, error.c_str());
    }
}

std::optional<Answer> Headless::take(DialogKind kind, const std::vector<Text>& texts)
{
    for (auto it = mAnswers.begin(); it != mAnswers.end(); ++it) {
        if (it->kind != kind)
            continue;
        bool matches = it->pattern.empty();
        Text pattern = fromUtf8(it->pattern);
        for (auto& text : texts)
            matches = matches || text.find(pattern) != Text::npos;
        if (!matches)
            continue;
        Answer answer = std::move(*it);
        mAnswers.erase(it);
        return answer;
    }
    return std::nullopt;
}

void Headless::unanswered(DialogKind kind, const Text& description)
{
    std::string what = std::string(kindName(kind)) + " \"" + toUtf8(description) + "\"";
    if (failFast) {
        mFailures.push_back("no input for " + what);
        throw NoInput("no input for the modal " + what);
    }
    std::fprintf(stderr, "headless: no answer for the modal %s; answering as cancelled\n", what.c_str());
}

Shown Headless::snapshot(const Window& window)
{
    Shown shown(window.dialogKind, window.title, window.fields);
    for (auto& c : window.controls())
        shown.controls.push_back(
            {c->kind, c->id, c->title, c->text, c->value, c->enabled, c->visible, window.focus == c.get()});
    return shown;
}

void Headless::reset()
{
    mDumpCount = 0;
    mAnswers.clear();
    mShown.clear();
    mFailures.clear();
}

}  // namespace platform::ui
