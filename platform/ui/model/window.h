#pragma once
// The model of windows and their controls. Headless, it is the whole truth of what would be on
// screen; a presenter added later only shows it.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/core/types.h"

namespace platform::ui {

class Window;

enum class ControlKind {
    PushButton,
    BevelButton,
    CheckBox,
    StaticText,
    EditText,
    ScrollBar,
    ListBox,
    Icon,
};

// A control is found again by its (signature, number) pair.
struct ControlId {
    uint32_t signature = 0;
    int32_t id = 0;
    bool operator==(const ControlId& o) const { return signature == o.signature && id == o.id; }
};

class Control {
public:
    ControlKind kind;
    ControlId id;
    Rect bounds;  // in window coordinates
    Text title;   // a button's title or a static text
    Text text;    // an edit field's content
    int32_t value = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t viewSize = 0;
    bool visible = true;
    bool enabled = true;
    // Check boxes toggle by themselves on a hit unless the owner handles that.
    bool autoToggle = true;
    std::vector<Text> rows;  // list boxes
    std::vector<uint8_t> iconData;
    uint32_t iconType = 0;
    // Called once per step while an arrow or page part is held: the part hit.
    enum Part { kUpArrow = 20, kDownArrow = 21, kPageUp = 22, kPageDown = 23, kThumb = 129 };
    void (*action)(Control& control, int part) = nullptr;

    Window& window() const { return *mWindow; }
    intptr_t property(uint32_t creator, uint32_t tag) const;
    void setProperty(uint32_t creator, uint32_t tag, intptr_t value);

private:
    friend class Window;
    Control(Window& window, ControlKind kind) : kind(kind), mWindow(&window) {}
    Window* mWindow;
    std::map<std::pair<uint32_t, uint32_t>, intptr_t> mProperties;
};

// What a modal loop is matched against by scripted answers.
enum class DialogKind { Window, Alert, Prompt, Color, OpenFile, SaveFile, ChooseFolder };

class Window {
public:
    enum class Class { MovableModal, Modal, Alert, Document };

    Window(Class cls, const Rect& content);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Class cls;
    DialogKind dialogKind = DialogKind::Window;
    Text title;
    Rect content;  // global coordinates
    bool visible = false;
    uint32_t attributes = 0;
    // What a standard dialog shows besides its controls ("icon", "message", ...), for records and dumps.
    std::map<std::string, Text> fields;

    Control& addControl(ControlKind kind, ControlId id, const Rect& bounds, const Text& title = {});
    const std::vector<std::unique_ptr<Control>>& controls() const { return mControls; }
    Control* find(ControlId id) const;
    // The topmost visible, enabled control under a point in window coordinates.
    Control* controlAt(Point p) const;
    bool owns(const Control* control) const;

    Control* defaultButton = nullptr;
    Control* cancelButton = nullptr;
    Control* focus = nullptr;

    intptr_t property(uint32_t creator, uint32_t tag) const;
    void setProperty(uint32_t creator, uint32_t tag, intptr_t value);
    // Places the window as alerts are placed: centred across, a third of the free space above.
    void moveToAlertPosition(const Rect& screen);
    void growContent(int dv, int dh);

private:
    std::vector<std::unique_ptr<Control>> mControls;
    std::map<std::pair<uint32_t, uint32_t>, intptr_t> mProperties;
};

// The windows that exist, front first.
class Desktop {
public:
    static Desktop& get();
    Rect screen{0, 0, 900, 1440};
    int beeps = 0;

    Window* create(Window::Class cls, const Rect& content);
    void dispose(Window* window);
    bool isLive(const Window* window) const;
    Window* front() const { return mWindows.empty() ? nullptr : mWindows.front(); }
    void select(Window* window);
    const std::vector<Window*>& windows() const { return mWindows; }
    // Disposes every window (a test starts from an empty desktop).
    void reset();

private:
    std::vector<Window*> mWindows;
};

}  // namespace platform::ui
