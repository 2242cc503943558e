#pragma once
// Headless runs: what would be shown is kept, and scripted answers stand in for the user.
// Tests fail fast on a dialog left without an answer (NoInput); any other headless run answers
// such a dialog as its cancel button would and says so on standard error.
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/events/loop.h"

namespace platform::ui {

struct Answer {
    enum class Action { Press, TypeAndPress, Cancel, Choose, Play };
    DialogKind kind = DialogKind::Window;
    // Matched as a plain substring of the dialog's title or texts; empty matches any.
    std::string pattern;
    Action action = Action::Press;
    int button = 0;           // Press: the item number (alerts) or control id; 0: the default button
    Text buttonTitle;         // Press: alternatively a title
    Text text;                // TypeAndPress: the edit text; Choose: the name typed in a save dialog
    std::vector<std::string> paths;  // Choose: the chosen entries of a file chooser
    int32_t rgb = -1;                // Choose: the colour
    std::vector<Input> inputs;       // Play

    static Answer press(DialogKind kind, int button, std::string pattern = {});
    static Answer pressTitled(DialogKind kind, const Text& title, std::string pattern = {});
    static Answer typeAndPress(DialogKind kind, const Text& text, int button = 0);
    static Answer cancel(DialogKind kind, std::string pattern = {});
    static Answer choose(DialogKind kind, std::vector<std::string> paths, const Text& typedName = {});
    static Answer color(int32_t rgb);
    static Answer play(DialogKind kind, std::vector<Input> inputs, std::string pattern = {});
};

class NoInput : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A record of one dialog as it was shown.
struct Shown {
    struct ControlState {
        ControlKind kind;
        ControlId id;
        Text title;
        Text text;
        int32_t value;
        bool enabled;
        bool visible;
        bool focused;
    };
    explicit Shown(DialogKind kind, Text title = {}, std::map<std::string, Text> fields = {})
        : kind(kind), title(std::move(title)), fields(std::move(fields))
    {
    }
    DialogKind kind;
    Text title;
    std::map<std::string, Text> fields;  // "message", "explanation", "icon", "folder", "name", ...
    std::vector<ControlState> controls;
    std::vector<Text> entries;            // file choosers: the entries listed
};

class Headless {
public:
    static Headless& get();

    void answer(Answer answer) { mAnswers.push_back(std::move(answer)); }
    // The first waiting answer for a dialog of this kind whose texts contain the pattern.
    std::optional<Answer> take(DialogKind kind, const std::vector<Text>& texts);
    // A dialog that got no answer: throws NoInput when failing fast, else tells standard error.
    void unanswered(DialogKind kind, const Text& description);

    void record(Shown shown);
    static Shown snapshot(const Window& window);

    const std::vector<Shown>& shown() const { return mShown; }
    const std::deque<Answer>& pending() const { return mAnswers; }
    const std::vector<std::string>& failures() const { return mFailures; }

    bool failFast = false;
    // Clears answers, records and failures.
    void reset();

    // Queues the answers of a script file (JSON, see below); false with a message when it is no
    // valid script, and nothing is queued then.
    bool loadScript(const std::string& path, std::string& error);
    // Each dialog recorded from now on is also written as JSON into this folder (empty: none).
    void setDumpFolder(const std::string& folder) { mDumpFolder = folder; }

    // The environment of a whole program run: VELMOR_UI_SCRIPT names a script of answers,
    // VELMOR_UI_DUMP a folder for the dumps. Read once, on first use of the layer.
    void readEnvironment();

private:
    std::deque<Answer> mAnswers;
    std::vector<Shown> mShown;
    std::vector<std::string> mFailures;
    std::string mDumpFolder;
    int mDumpCount = 0;
};

// A recorded dialog as JSON text (stable key order).
std::string toJson(const Shown& shown);

// Script files: {"answers": [answer, ...]}, each answer an object with
//   "kind": "window" | "alert" | "prompt" | "color" | "open" | "save" | "folder",
//   "pattern": text (optional),
//   "action": "press" (with "button": number or "title": text) | "type" (with "text", optional
//   "button") | "cancel" | "choose" (with "paths": [text] and optional "name", or "rgb": number) |
//   "play" (with "inputs": [input]),
// each input one of {"key": code, "modifiers": bits}, {"click": [v, h]}, {"hit": [signature, id]},
// {"track": [signature, id], "part": n, "repeat": n}, {"type": text}, {"close": true}; any input
// may carry "after" (microseconds).

const char* kindName(DialogKind kind);

}  // namespace platform::ui
