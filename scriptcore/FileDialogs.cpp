#include "platform/ui/dialogs/file_chooser.h"
#include "scriptcore/Array.h"
#include "scriptcore/Dialogs.h"
#include "scriptcore/FileSpec.h"
#include "scriptcore/FileWrapper.h"
#include "scriptcore/MiniRes.h"
#include "scriptcore/Variant.h"

namespace QzCore {

namespace ui = platform::ui;

namespace {

enum Kind { kOpen = 1, kSave = 2, kSaveConfirm = 3, kChooseFolder = 4 };

ui::Text title(int kind)
{
    const char* key = kind == kOpen ? "$$$/QG/Jorvex/UI/Open=Open"
                    : kind == kChooseFolder ? "$$$/QG/Jorvex/UI/ChooseFolder=Choose a Folder"
                                            : "$$$/QG/Jorvex/UI/SaveAs=Save As";
    return MiniRes::toCFString(String(key), true);
}

// Takes a chosen platform path, and for a save dialog the typed name as the missing element.
void takeChoice(FileSpecData& target, const std::string& path, int kind, const ui::Text& typedName)
{
    FileOSSpecific::setupPathFromPlatform(target, path.c_str());
    if ((kind == kSave || kind == kSaveConfirm) && !typedName.empty()) {
        String name(typedName.c_str(), int(typedName.size()));
        target.mPath = target.mPath + "/" + name;
    }
    FileOSSpecific::setupDataFromPath(target);
}

bool choose_object(const String& prompt, int kind, FileFilter* filter, FileSpecData& data, Array* results)
{
    ui::ChooserRequest request;
    request.kind = kind == kOpen ? ui::DialogKind::OpenFile
                 : kind == kChooseFolder ? ui::DialogKind::ChooseFolder : ui::DialogKind::SaveFile;
    request.confirmReplace = kind == kSaveConfirm;
    request.multiple = results != nullptr;
    request.title = title(kind);
    request.message = MiniRes::toCFString(prompt, false);
    request.options = 0x1047 | (kind != kSaveConfirm ? 0x10000 : 0) | (results ? 0x80 : 0);
    if (!data.mPath.isEmpty()) {
        FileSpec start(FileOSSpecific::path2uri(data.mPath, false), false);
        if (!(start.getAttributes() & kAttrFolder)) {
            String name = start.getName();
            request.proposedName = ui::Text(name.units(), size_t(name.length()));
            start.changePath(String(".."));
        }
        request.startFolder = toPlatform(start.getPath().isEmpty() ? String("/") : start.getPath());
        request.options |= 0x400;
    }
    if (filter && kind == kOpen) {
        request.filter = [filter](const std::string& path) {
            FileSpec item(fromPlatform(path.c_str()), true);
            return filter->test(item);
        };
    }
    ui::ChooserReply reply;
    ui::Status status;
    {
        DialogModality modality;
        status = ui::runFileChooser(request, reply);
    }
    if (status != ui::kNoError)
        return false;
    if (!reply.valid)
        return true;
    FileSpec fresh;
    for (auto& path : reply.paths) {
        FileSpecData& target = results ? fresh.getData() : data;
        takeChoice(target, path, kind, reply.typedName);
        if (!results)
            break;
        *results += Variant(fresh);
    }
    return true;
}

}  // namespace

bool FileOSSpecific::chooseFile(const String& prompt, int kind, const String*, FileFilter* filter, FileSpecData& data,
                                Array* results)
{
    return choose_object(prompt, kind, filter, data, results);
}

bool FileOSSpecific::chooseFolder(const String& prompt, FileSpecData& data)
{
    return choose_object(prompt, kChooseFolder, nullptr, data, nullptr);
}

bool FileSpec::chooseFile(const String& prompt, bool save, const String* types, FileFilter* filter, Array* results)
{
    return FileOSSpecific::chooseFile(prompt, save ? kSave : kOpen, types, filter, *mData, results);
}

bool FileSpec::chooseSaveFile(const String& prompt, const String* types, FileFilter* filter)
{
    return FileOSSpecific::chooseFile(prompt, kSaveConfirm, types, filter, *mData, nullptr);
}

bool FileSpec::chooseFolder(const String& prompt)
{
    return FileOSSpecific::chooseFolder(prompt, *mData);
}

}  // namespace QzCore
