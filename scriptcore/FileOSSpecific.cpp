#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#include "platform/catalog/catalog.h"
#include "platform/folders.h"
#include "platform/fs/fs.h"
#include "scriptcore/FileSpec.h"
#include "scriptcore/OSSpecific.h"
#include "scriptcore/StringFormat.h"

namespace QzCore {

namespace {

int gSystemLF;

std::string platformPath(const FileSpecData& data)
{
    return data.mPath.isEmpty() ? std::string("/") : toPlatform(data.mPath);
}

// The dot-name rule: a name beginning with '.' is hidden, except directly under the root.
bool dotHidden(const String& path)
{
    int slash = path.find(u'/', INT_MAX, true);
    if (slash <= 0)
        return false;
    String name = path.substr(slash + 1);
    return name.length() > 0 && name[0] == u'.' && !(name == String(".")) && !(name == String(".."));
}

bool isMountPoint(const std::string& path, const struct stat& st)
{
    if (path == "/")
        return true;
    std::string parent = path.substr(0, path.rfind('/'));
    struct stat up;
    if (::stat(parent.empty() ? "/" : parent.c_str(), &up) != 0)
        return false;
    return up.st_dev != st.st_dev || up.st_ino == st.st_ino;
}

// A rebuilt copy of a record, for operations that take it unchanged.
FileSpecData rebuilt(const FileSpecData& data)
{
    FileSpecData copy;
    copy.copyFrom(data);
    FileOSSpecific::setupDataFromPath(copy);
    return copy;
}

bool missing(const FileSpecData& data)
{
    return !data.mLeaf.isEmpty() || !data.mRef.valid();
}

int clampTime(int64_t t)
{
    return t > INT_MAX ? INT_MAX : t < INT_MIN ? INT_MIN : int(t);
}

}  // namespace

int FileOSSpecific::getMacError(long result)
{
    switch (result) {
    case 0:
        return 0;
    // errno values, and the classic file-system result codes with the same meanings.
    case EACCES:
    case EPERM:
    case EROFS:
    case -61:
    case -54:
        return kErrPermission;
    case ENOENT:
    case ENOTDIR:
    case -43:
    case -120:
    case -1417:
        return kErrNoFile;
    default:
        return kErrIO;
    }
}

int FileOSSpecific::getAttributes(const FileSpecData& data, int* created, int* modified)
{
    std::string path = platformPath(data);
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        int bits = kAttrAlias;
        if (!(st.st_mode & 0222))
            bits |= kAttrReadOnly;
        if (dotHidden(data.mPath))
            bits |= kAttrHidden;
        if (created)
            *created = clampTime(st.st_ctime);
        if (modified)
            *modified = clampTime(st.st_mtime);
        return bits;
    }
    FileSpecData copy = rebuilt(data);
    if (missing(copy) || ::stat(path.c_str(), &st) != 0)
        return 0;
    int bits = (st.st_mode & S_IWUSR) ? 0 : kAttrReadOnly;
    int64_t birth = 0, change = 0;
    if (platform::catalog::dates(path, birth, change) != 0) {
        if (created)
            *created = 0;
        if (modified)
            *modified = 0;
        return bits;
    }
    platform::catalog::FinderInfo info;
    platform::catalog::readFinderInfo(path, info);
    if (platform::catalog::isLocked(path))
        bits |= kAttrReadOnly;
    if ((info.flags & platform::catalog::kIsInvisible) || dotHidden(data.mPath))
        bits |= kAttrHidden;
    if (S_ISDIR(st.st_mode) && isMountPoint(path, st))
        bits |= kAttrVolume | kAttrFolder;
    else if (S_ISDIR(st.st_mode))
        bits |= (info.flags & platform::catalog::kHasBundle) ? kAttrFolder | kAttrPackage : kAttrFolder;
    else
        bits |= (info.flags & platform::catalog::kIsAlias) ? kAttrAlias : kAttrFile;
    if (created)
        *created = clampTime(birth);
    if (modified)
        *modified = clampTime(change);
    return bits;
}

int FileOSSpecific::setAttributes(const FileSpecData& data, short bits)
{
    if (missing(data))
        return kErrNoFile;
    int now = getAttributes(data, nullptr, nullptr);
    if (!(now & (kAttrFile | kAttrAlias)))
        return kErrIO;
    std::string path = platformPath(data);
    platform::catalog::FinderInfo info;
    int error = platform::catalog::readFinderInfo(path, info);
    if (error == 0) {
        uint16_t flags = info.flags;
        if (bits & kAttrHidden)
            info.flags |= platform::catalog::kIsInvisible;
        else
            info.flags &= uint16_t(~platform::catalog::kIsInvisible);
        if (flags != info.flags)
            error = platform::catalog::writeFinderInfo(path, info);
    }
    if (error == 0 && bool(bits & kAttrReadOnly) != platform::catalog::isLocked(path))
        error = platform::catalog::setLocked(path, bits & kAttrReadOnly);
    return getMacError(error);
}

int FileOSSpecific::getTypeAndCreator(const FileSpecData& data, unsigned& type, unsigned& creator)
{
    type = creator = 0x3F3F3F3F;
    FileSpecData copy = rebuilt(data);
    if (missing(copy))
        return kErrNoFile;
    platform::catalog::FinderInfo info;
    int error = platform::catalog::readFinderInfo(platformPath(copy), info);
    if (error == 0) {
        type = info.type;
        creator = info.creator;
    }
    return getMacError(error);
}

int FileOSSpecific::setTypeAndCreator(const FileSpecData& data, unsigned type, unsigned creator)
{
    if (missing(data))
        return kErrNoFile;
    std::string path = platformPath(data);
    platform::catalog::FinderInfo info;
    int error = platform::catalog::readFinderInfo(path, info);
    if (error == 0) {
        info.type = type ? type : 0x54455854;  // 'TEXT'
        // A Linux process has no creator signature: a creator of 0 keeps the file's own.
        if (creator)
            info.creator = creator;
        error = platform::catalog::writeFinderInfo(path, info);
    }
    return getMacError(error);
}

int FileOSSpecific::setSize(const FileSpecData& data, int64_t size)
{
    FileSpecData copy = rebuilt(data);
    if (missing(copy))
        return kErrNoFile;
    if (::truncate(platformPath(copy).c_str(), size < 0 ? 0 : size) != 0)
        return getMacError(errno);
    return 0;
}

int FileOSSpecific::remove(FileSpecData& data)
{
    setupDataFromPath(data);
    if (missing(data))
        return kErrNoFile;
    if (!(getAttributes(data, nullptr, nullptr) & (kAttrFile | kAttrAlias)))
        return kErrIO;
    if (::unlink(platformPath(data).c_str()) != 0)
        return kErrIO;
    setupDataFromPath(data);
    return data.mRef.valid() ? 0 : kErrNoFile;
}

int FileOSSpecific::removeDir(FileSpecData& data)
{
    setupDataFromPath(data);
    if (missing(data))
        return kErrNoFile;
    int bits = getAttributes(data, nullptr, nullptr);
    if (!(bits & (kAttrFolder | kAttrAlias)) || (bits & kAttrVolume))
        return kErrIO;
    if (((bits & kAttrAlias) ? ::unlink(platformPath(data).c_str()) : ::rmdir(platformPath(data).c_str())) != 0)
        return kErrIO;
    setupDataFromPath(data);
    return data.mRef.valid() ? 0 : kErrNoFile;
}

int FileOSSpecific::rename(FileSpecData& data, const String& nameOrPath)
{
    setupDataFromPath(data);
    if (missing(data))
        return kErrNoFile;
    String target;
    if (nameOrPath.find(u'/') < 0) {
        int slash = data.mPath.find(u'/', INT_MAX, true);
        target = data.mPath.substr(0, slash + 1) + nameOrPath;
    } else {
        target = nameOrPath;
    }
    std::string from = platformPath(data);
    if (from.size() >= 2048)
        return kErrIO;
    FileSpecData probe;
    probe.mPath = target;
    if (getAttributes(probe, nullptr, nullptr) != 0)
        return kErrFileExists;
    std::string to = toPlatform(target);
    // Never replaces an entry that appeared since the check.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST)
            return kErrFileExists;
        if (errno != EINVAL || ::rename(from.c_str(), to.c_str()) != 0)
            return kErrIO;
    }
    data.mPath = target;
    return setupDataFromPath(data) ? 0 : kErrNoFile;
}

int FileOSSpecific::move(FileSpecData& data, const String& folderPath)
{
    String target = folderPath;
    if (target.isEmpty() || target[target.length() - 1] != u'/')
        target += u'/';
    int slash = data.mPath.find(u'/', INT_MAX, true);
    target += slash < 0 ? data.mPath : data.mPath.substr(slash + 1);
    return rename(data, target);
}

int FileOSSpecific::makeDir(FileSpecData& data)
{
    setupDataFromPath(data);
    if (!data.mRef.valid())
        return kErrNoFile;  // not even the parent exists
    if (data.mLeaf.isEmpty())
        return kErrFileExists;
    std::string path = toPlatform(data.mPath);
    if (::mkdir(path.c_str(), 0777) != 0)
        return getMacError(errno);
    setupPathFromPlatform(data, path.c_str());
    setupDataFromPath(data);
    return 0;
}

int FileOSSpecific::createAlias(FileSpecData& data, const String& target, bool finderAlias)
{
    String targetPath = uri2path(target);
    if (finderAlias) {
        // Finder aliases are symbolic links on Linux; the target must exist, and what stands at
        // the alias's path gives way to it.
        FileSpecData t;
        t.mPath = targetPath;
        if (!setupDataFromPath(t))
            return kErrIO;
        if (!t.mLeaf.isEmpty())
            return kErrNoFile;
        setupDataFromPath(data);
        if (data.mLeaf.isEmpty() && data.mRef.valid()) {
            int code = (getAttributes(data, nullptr, nullptr) & kAttrFolder) && !(getAttributes(data, nullptr, nullptr) & kAttrAlias)
                           ? removeDir(data)
                           : remove(data);
            if (code)
                return code;
        }
    }
    if (::symlink(toPlatform(targetPath).c_str(), platformPath(data).c_str()) != 0)
        return kErrIO;
    setupDataFromPath(data);
    return 0;
}

int FileOSSpecific::resolveAlias(const FileSpecData& data, FileSpecData& out)
{
    out.mPath = data.mPath;
    // Only the original deletes a temporary file: the resolved record is a copy.
    out.mTemporary = false;
    out.mRef = {};
    out.mLeaf.erase();
    if (!(getAttributes(data, nullptr, nullptr) & kAttrAlias)) {
        setupDataFromPath(out);
        return 0;
    }
    std::string link = platformPath(data);
    std::vector<char> buffer(4096);
    ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
    if (n < 0) {
        setupDataFromPath(out);
        return 0;
    }
    String target = fromPlatform(buffer.data(), int(n));
    if (target.isEmpty() || target[0] != u'/') {
        int slash = data.mPath.find(u'/', INT_MAX, true);
        target = data.mPath.substr(0, slash < 0 ? 0 : slash) + "/" + target;
    }
    out.mPath = target;
    out.mTemporary = false;
    setupDataFromPath(out);
    return 0;
}

int FileOSSpecific::run(const FileSpecData& data)
{
    if (!data.mLeaf.isEmpty())
        return kErrNoFile;
    FileSpecData copy = rebuilt(data);
    if (missing(copy))
        return kErrNoFile;
    return platform::catalog::openWithSystem(platformPath(copy)) == 0 ? 0 : kErrIO;
}

String FileOSSpecific::getDisplayName(const FileSpecData& data)
{
    if (!data.mLeaf.isEmpty())
        return data.mLeaf;
    if (!data.mRef.valid())
        return String();
    if (data.mPath.isEmpty()) {
        if (auto root = platform::fs::mountAt("/"))
            return fromPlatform(platform::fs::displayName(*root).c_str());
        return String("/");
    }
    int slash = data.mPath.find(u'/', INT_MAX, true);
    return slash < 0 ? data.mPath : data.mPath.substr(slash + 1);
}

int FileOSSpecific::getSpecialDir(int n, FileSpecData& data)
{
    using namespace platform;
    std::optional<std::string> path;
    auto standard = [&](uint32_t type) { return specialFolder(Domain::Local, type, true); };
    switch (n) {
    case 1:
        path = toPlatform(startupDirPath());
        break;
    case 2: {
        String dir = startupDirPath();
        String tail("/Contents/MacOS");
        if (dir.length() >= 15 && dir.substr(dir.length() - 15) == tail)
            dir = dir.substr(0, dir.length() - 15);
        path = toPlatform(dir);
        break;
    }
    case 3: path = standard(folder::System); break;
    case 4: path = standard(folder::Trash); break;
    case 5: path = standard(folder::Temporary); break;
    case 6:
    case 8: path = standard(folder::ApplicationSupport); break;
    case 7: path = specialFolder(Domain::User, folder::ApplicationSupport, false); break;
    case 9: path = specialFolder(Domain::User, folder::Documents, false); break;
    case 10: path = standard(folder::Desktop); break;
    default:
        return kErrCannotExecute;
    }
    if (!path)
        return kErrIO;
    setupPathFromPlatform(data, path->c_str());
    data.mPath = fromPlatform(path->c_str());
    while (data.mPath.length() > 1 && data.mPath[data.mPath.length() - 1] == u'/')
        data.mPath.erase(data.mPath.length() - 1, 1);
    data.mTemporary = false;
    data.mLeaf.erase();
    int error = platform::catalog::makeRef(platformPath(data), data.mRef);
    return getMacError(error);
}

String FileOSSpecific::getFileSystemName()
{
    // Scripts choose their path style by this name; the paths are the same POSIX paths.
    return String("Macintosh");
}

int FileUtils::getSystemLF()
{
    if (gSystemLF == 0) {
        String text("\n");
        StringFormat::convertLF(text, StringFormat::kPlatformLF);
        gSystemLF = text.length() == 2 ? 1 : text == String("\n") ? 3 : 2;
    }
    return gSystemLF;
}

int FileUtils::rename(FileSpec& spec, const String& name)
{
    String decoded = name;
    StringFormat::decodeURI(decoded);
    return FileOSSpecific::rename(spec.getData(), decoded);
}

int FileUtils::move(FileSpec& spec, const String& folder)
{
    return FileOSSpecific::move(spec.getData(), FileOSSpecific::uri2path(folder));
}

int FileUtils::remove(FileSpec& spec)
{
    int bits = spec.getAttributes();
    if (bits == 0)
        return kErrNoFile;
    if ((bits & (kAttrVolume | kAttrFolder)) == kAttrFolder)
        return FileOSSpecific::removeDir(spec.getData());
    return FileOSSpecific::remove(spec.getData());
}

void FileUtils::appToFront()
{
    OSSpecific::appToFront();
}

// ---- FileSpec operations over the layer ----

int FileSpec::getAttributes(int* created, int* modified) const
{
    return FileOSSpecific::getAttributes(*mData, created, modified);
}

bool FileSpec::setAttributes(short bits)
{
    return FileOSSpecific::setAttributes(*mData, bits) != 0;
}

unsigned FileSpec::getType() const
{
    unsigned type, creator;
    return FileOSSpecific::getTypeAndCreator(*mData, type, creator) == 0 ? type : 0x3F3F3F3F;
}

unsigned FileSpec::getCreator() const
{
    unsigned type, creator;
    return FileOSSpecific::getTypeAndCreator(*mData, type, creator) == 0 ? creator : 0x3F3F3F3F;
}

int FileSpec::resolve(FileSpec& out) const
{
    if (out.mData->mTemporary)
        out.initData();
    return FileOSSpecific::resolveAlias(*mData, *out.mData);
}

String FileSpec::getResolvedPath() const
{
    FileSpec out;
    return resolve(out) == 0 ? out.getPath() : String();
}

String FileSpec::getDisplayName() const
{
    return FileOSSpecific::getDisplayName(*mData);
}

int FileSpec::createAlias(const String& target, bool finderAlias)
{
    FileSpec t(target, false);
    if (t.getAttributes() == 0)
        return kErrNoFile;
    return FileOSSpecific::createAlias(*mData, target, finderAlias);
}

int FileSpec::setFSRef(const FSRef& folder, const String& name)
{
    // A reference alone names no path on Linux; the folder must be the one this record names.
    if (!(mData->mRef == folder) || !mData->mLeaf.isEmpty())
        return kErrNoFile;
    String decoded = name;
    StringFormat::decodeURI(decoded);
    mData->mPath = mData->mPath + "/" + decoded;
    mData->mTemporary = false;
    FileOSSpecific::setupDataFromPath(*mData);
    return 0;
}

int FileSpec::getFSRef(FSRef& ref) const
{
    if (!mData->mLeaf.isEmpty()) {
        ref = {};
        return kErrNoFile;
    }
    ref = mData->mRef;
    return 0;
}

const FSRef* FileSpec::getFSRef() const
{
    static const FSRef nullRef{};
    return mData->mLeaf.isEmpty() ? &mData->mRef : &nullRef;
}

}  // namespace QzCore
