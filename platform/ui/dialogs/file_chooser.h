#pragma once
// Open, save and choose-folder dialogs.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/model/window.h"

namespace platform::ui {

struct ChooserRequest {
    DialogKind kind = DialogKind::OpenFile;  // OpenFile, SaveFile or ChooseFolder
    bool confirmReplace = false;             // save: ask before replacing an existing file
    bool multiple = false;                   // open: several entries may be chosen
    Text title;
    Text message;
    Text clientName;
    std::string startFolder;  // empty: the home folder
    Text proposedName;        // save
    uint32_t options = 0;     // the caller's option bits, kept for records
    // Asked once per listed entry (full path); false hides it.
    std::function<bool(const std::string& path)> filter;
};

struct ChooserReply {
    bool valid = false;               // false: cancelled
    std::vector<std::string> paths;   // open, folder: the chosen entries; save: the folder
    Text typedName;                   // save: the name typed
};

// kNoError with `valid` false when cancelled; kBadParameter when the answer chose a hidden or
// missing entry, or several where one was asked for.
Status runFileChooser(const ChooserRequest& request, ChooserReply& reply);

}  // namespace platform::ui
