#include "installer/foundation/FinderAliases.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "installer/foundation/Logger.h"

namespace FinderAliases {

namespace {

const char* const kFinderInfoAttribute = "user.velmor.FinderInfo";
const size_t kFinderInfoSize = 32;
const size_t kFlagsOffset = 8;
const uint16_t kIsInvisible = 0x4000;
const uint16_t kHasCustomIcon = 0x0400;
// The Finder's POSIX path buffer: a longer target cannot be reported.
const size_t kMaxTargetPath = 1024;

bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

bool IsSymlink(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The link's text as a full path: a relative target counts from the link's folder.
bool ReadTarget(const std::string& link, std::string& out) {
    std::string buffer(PATH_MAX, '\0');
    ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || size_t(n) >= buffer.size()) return false;
    buffer.resize(size_t(n));
    if (buffer[0] != '/') {
        std::string folder = link.substr(0, link.rfind('/'));
        buffer = (folder.empty() ? std::string() : folder) + "/" + buffer;
    }
    out = buffer;
    return true;
}

// A new link beside the path, renamed over it: the alias is never missing in between.
bool ReplaceLink(const std::string& link, const std::string& target) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = link + ".retarget" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        if (::symlink(target.c_str(), temporary.c_str()) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (::rename(temporary.c_str(), link.c_str()) == 0) return true;
        ::unlink(temporary.c_str());
        return false;
    }
    return false;
}

bool ReadFinderInfo(const std::string& path, unsigned char (&info)[kFinderInfoSize]) {
    std::memset(info, 0, sizeof info);
    ssize_t n = ::lgetxattr(path.c_str(), kFinderInfoAttribute, info, sizeof info);
    if (n >= 0) return true;
    // No information yet reads as all zero; any other error (no such file, no support) fails.
    return errno == ENODATA;
}

void Log(const std::string& text) {
    if (Logger* logger = LogFactory::Instance().GetLogger("Hostlet")) logger->AppendToLog(LogAppender::DEBUG, text);
}

}  // namespace

bool IsMacAlias(const FileSystemPath& path, bool& isAlias) {
    struct stat info;
    if (::lstat(path.AsUTF8String().c_str(), &info) != 0) return false;
    isAlias = S_ISLNK(info.st_mode);
    return true;
}

bool GetMacAliasTarget(const FileSystemPath& alias, FileSystemPath& target) {
    std::string link = alias.AsUTF8String();
    std::string text;
    if (!IsSymlink(link) || !ReadTarget(link, text) || !Exists(text)) return false;
    if (text.size() >= kMaxTargetPath) return false;
    try {
        target = FileSystemPath(text);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool CreateMacAlias(const FileSystemPath& alias, const FileSystemPath& target, const FileSystemPath* iconSource) {
    std::string targetText = target.AsUTF8String();
    if (!Exists(targetText)) return false;
    if (iconSource && !Exists(iconSource->AsUTF8String())) return false;
    if (::symlink(targetText.c_str(), alias.AsUTF8String().c_str()) != 0) return false;
    RefreshInFinder(target);
    return true;
}

bool RetargetMacAlias(const FileSystemPath& alias, const FileSystemPath& newTarget) {
    std::string link = alias.AsUTF8String();
    if (!IsSymlink(link) || !Exists(newTarget.AsUTF8String())) return false;
    return ReplaceLink(link, newTarget.AsUTF8String());
}

bool GetDisplayAttributes(const FileSystemPath& path, unsigned long& attributes) {
    unsigned char info[kFinderInfoSize];
    if (!ReadFinderInfo(path.AsUTF8String(), info)) return false;
    uint16_t flags = uint16_t((info[kFlagsOffset] << 8) | info[kFlagsOffset + 1]);
    attributes = ((flags & kIsInvisible) ? kDisplayAttributeIsInvisible : 0) |
                 ((flags & kHasCustomIcon) ? kDisplayAttributeHasCustomIcon : 0);
    return true;
}

bool SetDisplayAttributes(const FileSystemPath& path, unsigned long values, unsigned long mask) {
    std::string text = path.AsUTF8String();
    unsigned char info[kFinderInfoSize];
    if (!ReadFinderInfo(text, info)) return false;
    uint16_t flags = uint16_t((info[kFlagsOffset] << 8) | info[kFlagsOffset + 1]);
    auto apply = [&](unsigned long bit, uint16_t flag) {
        if (!(mask & bit)) return;
        flags = (values & bit) ? uint16_t(flags | flag) : uint16_t(flags & ~flag);
    };
    apply(kDisplayAttributeIsInvisible, kIsInvisible);
    apply(kDisplayAttributeHasCustomIcon, kHasCustomIcon);
    info[kFlagsOffset] = uint8_t(flags >> 8);
    info[kFlagsOffset + 1] = uint8_t(flags);
    if (::lsetxattr(text.c_str(), kFinderInfoAttribute, info, sizeof info, 0) != 0) return false;
    RefreshItemInFinder(path);
    return true;
}

bool RefreshItemInFinder(const FileSystemPath& path) {
    Log("No Finder to refresh " + path.AsUTF8String() + " on this system");
    return true;
}

bool RefreshInFinder(const FileSystemPath& path) {
    Log("No Finder to refresh the folders down to " + path.AsUTF8String() + " on this system");
    return true;
}

int16_t CreateAliasWithFinder(const FileSystemPath&, const FileSystemPath&, const std::string&) { return -4; }

}  // namespace FinderAliases
