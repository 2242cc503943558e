#include "uploadagent/utils/FolderFinder.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "platform/folders.h"
#include "uploadagent/utils/FileSystemUtils.h"

namespace {

// Each identifier through the shared folder table; the few pairs the table has no entry for
// fall back to the nearest entry it has (noted at each).
std::optional<std::string> localFolder(FolderID id, bool create) {
    using platform::Domain;
    using platform::specialFolder;
    namespace f = platform::folder;
    switch (id) {
    case kTemporaryItemsFolder:
        // The user domain has no folder of disposable items: the machine's stands in.
        if (auto p = specialFolder(Domain::User, f::ChewableItems, create)) return p;
        return specialFolder(Domain::Local, f::ChewableItems, create);
    case kUserTemporaryFolder: return specialFolder(Domain::User, f::Temporary, create);
    case kDesktopFolder: return specialFolder(Domain::User, f::Desktop, create);
    case kDocumentsFolder:
        if (auto p = specialFolder(Domain::User, platform::fourCC("docs"), create)) return p;
        return platform::homeFolder() + "/Documents";
    case kCachesFolder: return specialFolder(Domain::User, f::Caches, create);
    case kPreferencesFolder: return specialFolder(Domain::User, f::Preferences, create);
    case kUserApplicationSupportFolder: return specialFolder(Domain::User, f::ApplicationSupport, create);
    case kApplicationSupportFolder:
    case kSharedApplicationSupportFolder: return specialFolder(Domain::Local, f::ApplicationSupport, create);
    case kFontsFolder: return specialFolder(Domain::Local, f::Fonts, create);
    case kSystemFolder: return specialFolder(Domain::Local, f::System, create);
    case kUtilitiesFolder: return specialFolder(Domain::Local, f::Utilities, create);
    case kRootFolder: return std::string("/");
    }
    return std::nullopt;
}

}  // namespace

namespace FolderFinder {

bool GetFolderPath(FolderID id, std::string& path, bool create) {
    if (id == kRootFolder) {
        path = "/";
        return true;
    }
    if (id < kTemporaryItemsFolder || id > kRootFolder) return false;
    auto found = localFolder(id, create);
    if (!found) return false;
    if (!create && !FileSystemUtils::Exists(*found)) return false;
    FSRef ref;
    if (!PathToFSRef(*found, ref)) return false;
    PathBytes bytes;
    if (FSRefToPathBytes(ref, bytes) != 0) return false;
    path.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace FolderFinder

bool PathToFSRef(const std::string& path, FSRef& ref) {
    struct stat st{};
    if (path.empty() || path[0] != '/' || ::lstat(path.c_str(), &st) != 0) return false;
    ref.path = path;
    return true;
}

bool PathToFSSpec(const std::string& path, FSSpec& spec) {
    FSRef ref;
    if (!PathToFSRef(path, ref)) return false;
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    if (trimmed == "/") {
        spec = FSSpec{std::string(), "/"};
        return true;
    }
    spec = FSSpec{FileSystemUtils::ParentPath(trimmed), FileSystemUtils::LeafName(trimmed)};
    return true;
}

bool FSSpecToPath(const FSSpec& spec, std::string& path) {
    if (spec.name.empty()) return false;
    std::string candidate;
    if (spec.parent.empty()) {
        if (spec.name != "/") return false;
        candidate = "/";
    } else {
        if (spec.name.find('/') != std::string::npos) return false;
        candidate = FileSystemUtils::AppendPath(spec.parent, spec.name);
    }
    FSRef ref;
    if (!PathToFSRef(candidate, ref)) return false;
    return FSRefToPath(ref, path);
}

bool FSRefToPath(const FSRef& ref, std::string& path) {
    struct stat st{};
    if (ref.path.empty() || ::lstat(ref.path.c_str(), &st) != 0) return false;
    path = ref.path;
    return true;
}

int32_t FSRefToPathBytes(const FSRef& ref, PathBytes& path) {
    std::string text;
    if (!FSRefToPath(ref, text)) {
        path.clear();
        return -43;  // not found
    }
    path.assign(text.begin(), text.end());
    return 0;
}

namespace {

bool decodeUTF8(const unsigned char* s, size_t n, UniChars& out) {
    out.clear();
    size_t i = 0;
    while (i < n) {
        uint32_t c = s[i];
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > n) return false;
        if (len > 1) c &= (0xFF >> (len + 1));
        for (size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        if ((len == 2 && c < 0x80) || (len == 3 && c < 0x800) || (len == 4 && c < 0x10000) || c > 0x10FFFF ||
            (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
        i += len;
    }
    return true;
}

}  // namespace

bool UTF8ToUniChars(const char* text, UniChars& out) {
    out.clear();
    if (text == nullptr) return false;
    std::string s(text);
    UniChars tmp;
    if (!decodeUTF8(reinterpret_cast<const unsigned char*>(s.data()), s.size(), tmp)) return false;
    out = std::move(tmp);
    return true;
}

bool PascalStringToUniChars(const unsigned char* text, UniChars& out) {
    out.clear();
    if (text == nullptr) return false;
    UniChars tmp;
    if (!decodeUTF8(text + 1, text[0], tmp)) return false;
    out = std::move(tmp);
    return true;
}

void AppendUTF8(std::string& s, uint32_t c) {
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
}

bool UniCharsToUTF8(const UniChars& in, std::string& out) {
    std::string s;
    for (size_t i = 0; i < in.size(); ++i) {
        uint32_t c = in[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return false;
        }
        AppendUTF8(s, c);
    }
    out = std::move(s);
    return true;
}

bool CFStringToUTF8(const UniChars& text, std::string& out) {
    if (text.empty()) return false;
    return UniCharsToUTF8(text, out);
}

const char* const kStartupVolumeName = "Root";

bool ConvertPathStyle(PathStyle from, const PathBytes& in, PathStyle to, PathBytes& out, bool isFolder) {
    if (from == to) {
        out = in;
        return true;
    }
    std::string text(in.begin(), in.end());
    UniChars check;
    if (text.empty() || !UTF8ToUniChars(text.c_str(), check)) return false;
    std::string result;
    if (from == kPOSIXPathStyle) {
        // "/a/b" -> "Root:a:b"; "/Volumes/V/a" stays "/Volumes/V/a" seen from the start-up volume.
        if (text[0] != '/') return false;
        result = kStartupVolumeName;
        size_t pos = 1;
        while (pos < text.size()) {
            size_t next = text.find('/', pos);
            std::string part = text.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
            if (!part.empty()) {
                for (char& c : part)
                    if (c == ':') c = '/';
                result += ":" + part;
            }
            pos = next == std::string::npos ? text.size() : next + 1;
        }
        if (isFolder || result.find(':') == std::string::npos) result += ":";
    } else {
        size_t colon = text.find(':');
        result = "";
        std::string rest = colon == std::string::npos ? std::string() : text.substr(colon + 1);
        while (!rest.empty() && rest.back() == ':') rest.pop_back();
        for (char c : rest) result += c == ':' ? '/' : c == '/' ? ':' : c;
        result = "/" + result;
        if (isFolder && result.size() > 1) result += "/";
    }
    out.assign(result.begin(), result.end());
    return true;
}

bool DisplayPathForPath(const std::string& path, std::string& display) {
    if (path.empty() || path[0] != '/') {
        display = path;
        return false;
    }
    if (path == "/") {
        display = "/";
        return true;
    }
    std::string parent = FileSystemUtils::ParentPath(path);
    if (parent.empty() || !DisplayPathForPath(parent, display)) return false;
    FSRef ref;
    if (!PathToFSRef(path, ref)) return false;
    // The display name of an item is its own name; Linux has no hidden extensions or localised names.
    display = FileSystemUtils::AppendPath(display, FileSystemUtils::LeafName(path));
    return true;
}
