#include "installer/foundation/FileSystemPath.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "installer/foundation/FileSystemUtils.h"
#include "installer/foundation/MacUtils.h"
#include "platform/fs/fs.h"

namespace {

constexpr unsigned long kNoRemainder = static_cast<unsigned long>(-1);

// basename(3) and dirname(3) of a text, without the C library's in-place editing.
std::string baseName(const std::string& text) {
    if (text.empty()) return ".";
    size_t end = text.find_last_not_of('/');
    if (end == std::string::npos) return "/";
    size_t start = text.find_last_of('/', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

std::string dirName(const std::string& text) {
    size_t end = text.find_last_not_of('/');
    if (end == std::string::npos) return text.empty() ? "." : "/";
    size_t slash = text.find_last_of('/', end);
    if (slash == std::string::npos) return ".";
    size_t keep = text.find_last_not_of('/', slash);
    if (keep == std::string::npos) return "/";
    return text.substr(0, keep + 1);
}

// The deepest existing ancestor of a path and where the unresolved rest begins.
bool GetLastFSRefForPathString(const std::string& text, platform::fs::FileId& id, unsigned long& remainderOffset,
                          std::string& ancestor) {
    std::string current = text;
    for (;;) {
        int error = 0;
        if (auto found = platform::fs::identity(current, &error)) {
            id = *found;
            ancestor = current;
            if (current == text)
                remainderOffset = kNoRemainder;
            else
                remainderOffset = current == "/" ? 1 : current.size() + 1;
            return true;
        }
        if (error != ENOENT) return false;
        const std::string candidate = FileSystemPath(dirName(current)).AsUTF8String();
        if (candidate == current) return false;
        current = candidate;
    }
}

// The mount point of a path or, when it does not exist yet, of its nearest existing ancestor.
std::shared_ptr<FileSystemPath> GetVolumePathForPath(const FileSystemPath& path) {
    const std::string text = path.AsUTF8String();
    if (text.empty() || text[0] != '/') return nullptr;
    int error = 0;
    if (auto mount = platform::fs::mountPointOf(text, &error)) return std::make_shared<FileSystemPath>(*mount);
    if (error == ENOENT || error == ENAMETOOLONG) {
        const FileSystemPath parent = path.Parent();
        if (parent.AsUTF8String() == text) return nullptr;
        return GetVolumePathForPath(parent);
    }
    return nullptr;
}

}  // namespace

FileSystemPath::FileSystemPath() {
    char buffer[1025];
    if (::getcwd(buffer, sizeof buffer) == nullptr) throw std::runtime_error("Unable to get current working directory.");
    mPath = buffer;
}

FileSystemPath::FileSystemPath(const std::string& utf8Path) {
    if (FileSystemUtils::ValidateUTF8FullPathString(utf8Path) != FileSystemUtils::kValidPath)
        throw std::runtime_error("Invalid path passed to FileSystemPath constructor.");
    mPath = utf8Path;
    while (mPath.size() >= 2 && mPath.back() == '/') mPath.pop_back();
}

std::string FileSystemPath::NameAsUTF8String() const { return baseName(mPath); }

FileSystemPath FileSystemPath::Parent() const { return FileSystemPath(dirName(mPath)); }

FileSystemPath& FileSystemPath::AppendUTF8Segment(const std::string& segment) {
    const size_t start = segment.find_first_not_of('/');
    if (mPath.empty() || mPath.back() != '/') mPath.push_back('/');
    if (start != std::string::npos) mPath.append(segment, start, std::string::npos);
    return *this;
}

FileSystemPath FileSystemPath::PathFromUTF8(const std::string& text) {
    if (!text.empty() && text[0] == '/') return FileSystemPath(text);
    FileSystemPath cwd;
    cwd.AppendUTF8Segment(text);
    return cwd;
}

bool FileSystemPath::operator==(const FileSystemPath& other) const {
    platform::fs::FileId leftId, rightId;
    unsigned long leftOffset = 0, rightOffset = 0;
    std::string leftAncestor, rightAncestor;
    if (!GetLastFSRefForPathString(mPath, leftId, leftOffset, leftAncestor))
        throw std::runtime_error("Comparison of paths cannot succeed because the left-hand-side is invalid.");
    if (!GetLastFSRefForPathString(other.mPath, rightId, rightOffset, rightAncestor))
        throw std::runtime_error("Comparison of paths cannot succeed because the right-hand-side is invalid.");
    if (!(leftId == rightId)) return false;

    auto mountPoint = platform::fs::mountPointOf(leftAncestor);
    auto mount = mountPoint ? platform::fs::mountAt(*mountPoint) : std::nullopt;
    if (!mount) throw std::runtime_error("Comparison of paths cannot succeed due to FSGetCatalogInfo errors.");
    const bool foldCase = !platform::fs::caseSensitive(*mount);

    const std::string leftRest = leftOffset == kNoRemainder ? std::string() : mPath.substr(leftOffset);
    const std::string rightRest = rightOffset == kNoRemainder ? std::string() : other.mPath.substr(rightOffset);
    CFStringRef l = MacUtils::UTF8StdStringCreateCFStringRef(leftRest);
    CFStringRef r = MacUtils::UTF8StdStringCreateCFStringRef(rightRest);
    return l->compare(*r, foldCase) == 0;
}

FileSystemVolume::FileSystemVolume(const FileSystemPath& path) {
    auto root = GetVolumePathForPath(path);
    if (!root) throw std::runtime_error("Unable to locate volume for path.");
    mData = std::make_shared<FileSystemVolumeData>(*root);
}

bool FileSystemVolume::RootPath(FileSystemPath& out) const {
    out = mData->mRootPath;
    return true;
}

bool FileSystemVolume::IsLocal(bool& out) const {
    struct statvfs sv {};
    if (::statvfs(mData->mRootPath.AsUTF8String().c_str(), &sv) != 0) return false;
    auto mount = platform::fs::mountAt(mData->mRootPath.AsUTF8String());
    if (!mount) return false;
    struct stat st {};
    out = !mount->source.empty() && mount->source[0] == '/' && ::lstat(mount->source.c_str(), &st) == 0;
    return true;
}

bool FileSystemVolume::IsWritable(bool& out) const {
    auto mount = platform::fs::mountAt(mData->mRootPath.AsUTF8String());
    if (!mount) return false;
    struct statvfs sv {};
    if (::statvfs(mount->mountPoint.c_str(), &sv) != 0) return false;
    out = !mount->readOnly && (sv.f_flag & ST_RDONLY) == 0;
    return true;
}

bool FileSystemVolume::CapacityInBytes(uint64_t& out) const {
    struct statvfs sv {};
    if (::statvfs(mData->mRootPath.AsUTF8String().c_str(), &sv) != 0) return false;
    out = uint64_t(sv.f_frsize) * uint64_t(sv.f_blocks);
    return true;
}

bool FileSystemVolume::FreeSpaceInBytes(uint64_t& out) const {
    struct statvfs sv {};
    if (::statvfs(mData->mRootPath.AsUTF8String().c_str(), &sv) != 0) return false;
    out = uint64_t(sv.f_frsize) * uint64_t(sv.f_bavail);
    return true;
}

bool FileSystemVolume::FriendlyNameUTF8(std::string& out) const {
    auto mount = platform::fs::mountAt(mData->mRootPath.AsUTF8String());
    if (!mount) return false;
    CFStringRef name = MacUtils::UTF8StdStringCreateCFStringRef(platform::fs::displayName(*mount));
    out = MacUtils::CFStringRefToUTF8StdString(name);
    return true;
}

bool FileSystemVolume::operator==(const FileSystemVolume& other) const {
    return mData->mRootPath == other.mData->mRootPath;
}

int FileSystemUtils::ValidateUTF8FullPathString(const std::string& text) {
    if (text.empty() || text[0] != '/') return kNotFullPath;
    if (text.size() > 1024) return kPathTooLong;
    size_t start = 1;
    for (;;) {
        const size_t slash = text.find('/', start);
        const size_t length = (slash == std::string::npos ? text.size() : slash) - start;
        if (length >= 256) return kPathTooLong;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return kValidPath;
}

bool FileSystemUtilsMac::GetAllVolumes(std::vector<std::shared_ptr<FileSystemVolume>>& volumes) {
    const auto list = platform::fs::mounts();
    if (list.empty()) return false;
    for (const auto& m : list) {
        if (!platform::fs::identity(m.mountPoint)) continue;
        if (FileSystemUtils::ValidateUTF8FullPathString(m.mountPoint) != FileSystemUtils::kValidPath) continue;
        volumes.push_back(std::make_shared<FileSystemVolume>(FileSystemPath(m.mountPoint)));
    }
    return true;
}
