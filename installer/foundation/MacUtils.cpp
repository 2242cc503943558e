#include "installer/foundation/MacUtils.h"

#include <cstring>
#include <stdexcept>

#include "platform/folders.h"
#include "platform/fs/fs.h"

namespace {

// The text up to its first zero byte, as the platform's string calls take it.
std::string upToZero(const std::string& text) {
    return std::string(text.c_str(), std::strlen(text.c_str()));
}

CFStringRef pathString(const std::string& path) {
    return MacUtils::UTF8StdStringCreateCFStringRef(path);
}

std::optional<platform::plist::Value> readDictionary(const std::string& path) {
    CFStringRef text = pathString(path);  // throws for a path that is not UTF-8
    auto url = MacUtils::CFStringRefToUTF8StdString(text);
    if (url.empty()) return std::nullopt;
    auto value = platform::plist::readFile(url);
    // Callers take the result as a dictionary; any other top-level object is not one.
    if (!value || value->kind() != platform::plist::Value::Kind::Dictionary) return std::nullopt;
    return value;
}

}  // namespace

CFStringRef MacUtils::UTF8StdStringCreateCFStringRef(const std::string& text) {
    auto units = platform::cf::String::decodeUTF8(upToZero(text));
    if (!units) throw std::runtime_error("Unable to convert std::string to CFString.");
    return std::make_shared<const platform::cf::String>(std::move(*units));
}

std::string MacUtils::CFStringRefToUTF8StdString(const CFStringRef& text) {
    if (!text || text->length() == 0) return std::string();
    auto bytes = text->toUTF8();
    if (!bytes || bytes->empty()) throw std::runtime_error("Unable to get length of CFStringRef in conversion to std::string");
    return *bytes;
}

std::vector<UniChar> MacUtils::UTF8StringToVectorUniChar(const std::string& text) {
    CFStringRef s = UTF8StdStringCreateCFStringRef(text);
    return std::vector<UniChar>(s->units().begin(), s->units().end());
}

bool MacUtils::ConvertPOSIXNameToHFSName(const std::string& posixName, std::string& hfsName) {
    hfsName = posixName;
    for (char& c : hfsName)
        if (c == ':') c = '/';
    return true;
}

bool MacUtils::ReadPropertyListFile(const std::string& path, CFMutableDictionaryRef& out) {
    auto value = readDictionary(path);
    if (!value) return false;
    out = std::make_shared<platform::plist::Dictionary>(std::move(value->dictionary()));
    return true;
}

bool MacUtils::ReadPropertyListFile(const std::string& path, CFDictionaryRef& out) {
    auto value = readDictionary(path);
    if (!value) return false;
    out = std::make_shared<const platform::plist::Dictionary>(std::move(value->dictionary()));
    return true;
}

bool MacUtils::WritePropertyListFile(const std::string& path, const CFDictionaryRef& dictionary) {
    CFStringRef text = pathString(path);
    const std::string target = CFStringRefToUTF8StdString(text);
    if (target.empty() || !dictionary) return false;
    return platform::plist::writeFile(target, platform::plist::Value(*dictionary));
}

bool MacUtils::GetPackageInfo(const std::string& path, unsigned long& type, unsigned long& creator) {
    CFStringRef text = pathString(path);
    const std::string folder = CFStringRefToUTF8StdString(text);
    if (folder.empty()) return false;
    uint32_t t = 0, c = 0;
    if (!platform::plist::packageInfo(folder, t, c)) return false;
    type = t;
    creator = c;
    return true;
}

bool MacUtils::StdStringFindFolder(int16_t domainOrVolume, uint32_t folderType, bool create, std::string& path) {
    std::optional<std::string> found;
    if (auto domain = platform::domainFromCode(domainOrVolume)) {
        found = platform::specialFolder(*domain, folderType, create);
    } else if (auto mount = platform::fs::mountByRefNum(domainOrVolume)) {
        if (folderType == platform::folder::ChewableItems) {
            found = platform::fs::disposableItemsFolder(mount->mountPoint, create);
        } else if (auto rootMount = platform::fs::mountPointOf(platform::systemRoot());
                   rootMount && *rootMount == mount->mountPoint) {
            // Other folders exist only on the volume that holds the system root.
            found = platform::specialFolder(platform::Domain::Local, folderType, create);
        }
    }
    if (!found) return false;
    path = *found;
    return true;
}
