#include "uploadagent/utils/LoginWindowPList.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "uploadagent/utils/FileSystemUtils.h"
#include "uploadagent/utils/FolderFinder.h"

namespace {

const char* const kListKey = "AutoLaunchedApplicationDictionary";

bool writeBytes(const std::string& file, const std::string& bytes) {
    std::string temp = file + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    ::close(fd);
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (!out || std::rename(temp.c_str(), file.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

PropertyList::Value MakeLoginWindowItem(const std::string& path) {
    PropertyList::Value item = PropertyList::Value::MakeDictionary();
    item.Set("Hide", PropertyList::Value::MakeBoolean(false));
    item.Set("Path", PropertyList::Value::MakeString(path));
    return item;
}

PropertyList::Value MakeLoginWindowItemArray(const std::string& path) {
    PropertyList::Value array = PropertyList::Value::MakeArray();
    array.items.push_back(MakeLoginWindowItem(path));
    return array;
}

int FindLoginWindowItem(const PropertyList::Value& array, const std::string& path) {
    if (array.type != PropertyList::Value::Type::Array) return -1;
    for (size_t i = 0; i < array.items.size(); ++i) {
        const PropertyList::Value& item = array.items[i];
        if (item.type != PropertyList::Value::Type::Dictionary) continue;
        const PropertyList::Value* p = item.Find("Path");
        if (p != nullptr && p->type == PropertyList::Value::Type::String && p->text == path) return int(i);
    }
    return -1;
}

bool EditLoginWindowItems(bool remove, const std::string& path, std::string& bytes, bool& changed) {
    changed = false;
    UniChars check;
    if (!UTF8ToUniChars(path.c_str(), check)) return false;
    PropertyList::Value root = PropertyList::Value::MakeDictionary();
    bool modified = false;
    if (bytes.empty()) {
        if (remove) return true;
        modified = true;
    } else if (!PropertyList::Parse(bytes, root) || root.type != PropertyList::Value::Type::Dictionary) {
        return false;
    }
    PropertyList::Value* list = root.Find(kListKey);
    if (list != nullptr && list->type == PropertyList::Value::Type::Array) {
        if (!remove) {
            if (FindLoginWindowItem(*list, path) < 0) {
                list->items.push_back(MakeLoginWindowItem(path));
                modified = true;
            }
        } else {
            for (int i; (i = FindLoginWindowItem(*list, path)) >= 0;) {
                list->items.erase(list->items.begin() + i);
                modified = true;
            }
            if (modified && list->items.empty()) root.Remove(kListKey);
        }
    } else if (!remove) {
        root.Set(kListKey, MakeLoginWindowItemArray(path));
        modified = true;
    }
    if (modified) {
        bytes = root.entries.empty() ? std::string() : PropertyList::Write(root);
        changed = true;
    }
    return true;
}

bool UpdateLoginWindowItems(bool remove, const std::string& path) {
    std::string folder;
    if (!FolderFinder::GetFolderPath(kPreferencesFolder, folder, true)) return false;
    std::string file = FileSystemUtils::AppendPath(folder, "loginwindow.plist");
    std::string bytes;
    if (FileSystemUtils::Exists(file)) {
        std::ifstream in(file, std::ios::binary);
        if (!in) return false;
        std::ostringstream text;
        text << in.rdbuf();
        if (in.bad()) return false;
        bytes = text.str();
    } else if (remove) {
        return true;
    }
    bool changed = false;
    if (!EditLoginWindowItems(remove, path, bytes, changed)) return false;
    return changed ? writeBytes(file, bytes) : true;
}

bool AddLoginWindowItem(const std::string& path) { return UpdateLoginWindowItems(false, path); }
bool RemoveLoginWindowItem(const std::string& path) { return UpdateLoginWindowItems(true, path); }
