#include "platform/ui/dialogs/file_chooser.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "platform/ui/events/headless.h"

namespace platform::ui {

namespace {

std::vector<std::string> listFolder(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string join(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool isFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

Status runFileChooser(const ChooserRequest& request, ChooserReply& reply)
{
    reply = {};
    std::string folder = request.startFolder;
    if (folder.empty()) {
        const char* home = std::getenv("HOME");
        folder = home ? home : "/";
    }
    Headless& headless = Headless::get();
    Shown shown(request.kind, request.title);
    shown.fields["message"] = request.message;
    shown.fields["folder"] = fromUtf8(folder);
    shown.fields["name"] = request.proposedName;
    shown.fields["client"] = request.clientName;
    std::vector<std::string> visible;
    for (auto& name : listFolder(folder)) {
        std::string path = join(folder, name);
        if (request.kind == DialogKind::ChooseFolder && !isFolder(path))
            continue;
        if (request.filter && !request.filter(path))
            continue;
        visible.push_back(path);
        shown.entries.push_back(fromUtf8(name));
    }
    headless.record(shown);

    auto answer = headless.take(request.kind, {request.title, request.message});
    if (!answer) {
        headless.unanswered(request.kind, request.title);
        return kNoError;
    }
    if (answer->action != Answer::Action::Choose)
        return kNoError;
    if (answer->paths.size() > 1 && !request.multiple)
        return kBadParameter;
    if (request.kind == DialogKind::SaveFile) {
        std::string target = answer->paths.empty() ? folder : answer->paths.front();
        if (!isFolder(target))
            return kBadParameter;
        reply.paths.push_back(target);
        reply.typedName = answer->text.empty() ? request.proposedName : answer->text;
        reply.valid = true;
        return kNoError;
    }
    for (auto path : answer->paths) {
        if (path.empty() || path[0] != '/')
            path = join(folder, path);
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            return kBadParameter;
        // What the dialog did not list cannot be chosen from its folder.
        auto slash = path.rfind('/');
        std::string parent = slash == 0 ? "/" : path.substr(0, slash);
        if (parent == folder && std::find(visible.begin(), visible.end(), path) == visible.end())
            return kBadParameter;
        reply.paths.push_back(path);
    }
    reply.valid = !reply.paths.empty();
    return kNoError;
}

}  // namespace platform::ui
