#include "uploadagent/utils/DiskObj.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <istream>
#include <ostream>

#include "platform/ui/dialogs/file_chooser.h"
#include "uploadagent/utils/FileSystemUtils.h"

namespace {

// Finder information lives in extended attributes, as on the rest of the Linux build.
const char* const kTypeAttribute = "user.velmor.type";
const char* const kCreatorAttribute = "user.velmor.creator";
const char* const kFlagsAttribute = "user.velmor.flags";
const char* const kCommentAttribute = "user.velmor.comment";
const char* const kAlphabet = "ABCDEFGHIJKLMNOP";  // one letter per four bits
constexpr uint16_t kHasBeenInited = 0x0100;

std::vector<IntDiskObj*>& registry() {
    static std::vector<IntDiskObj*> objects;
    return objects;
}

bool gregorianLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int monthLength(int y, int m, bool gregorian) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = gregorian ? gregorianLeap(y) : y % 4 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

uint32_t readCode(const std::string& path, const char* attribute) {
    unsigned char b[4];
    if (::lgetxattr(path.c_str(), attribute, b, 4) != 4) return 0;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

bool writeCode(const std::string& path, const char* attribute, uint32_t code, size_t bytes) {
    unsigned char b[4] = {uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8), uint8_t(code)};
    if (bytes == 2) {
        b[0] = uint8_t(code >> 8);
        b[1] = uint8_t(code);
    }
    return ::lsetxattr(path.c_str(), attribute, b, bytes, 0) == 0;
}

std::vector<std::string> childNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(dir))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// ---- dates

void DiskDate::Normalise(int64_t addSeconds) {
    int64_t total = int64_t(seconds) + addSeconds;
    int64_t days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    seconds = uint32_t(total - days * 86400);
    int y = year, m = month, d = day;
    while (m > 12) {
        m -= 12;
        ++y;
    }
    d += int(days);
    while (d > monthLength(y, m, true)) {
        d -= monthLength(y, m, true);
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    while (d < 1) {
        if (--m < 1) {
            m = 12;
            --y;
        }
        d += monthLength(y, m, true);
    }
    if (y <= 99) y += 1900;
    year = uint16_t(y);
    month = uint8_t(m);
    day = uint8_t(d);
}

void DiskDate::Set(int y, int m, int d, int hours, int minutes, int secs) {
    year = uint16_t(y);
    month = uint8_t(m);
    day = uint8_t(d);
    seconds = 0;
    Normalise(int64_t(hours) * 3600 + int64_t(minutes) * 60 + secs);
}

DiskDate DiskDate::FromSeconds1904(uint64_t s) {
    DiskDate d;
    uint64_t days = s / 86400;
    d.seconds = uint32_t(s % 86400);
    int y = 1904;
    for (;;) {
        uint64_t len = y % 4 == 0 ? 366 : 365;
        if (days < len) break;
        days -= len;
        ++y;
    }
    int m = 1;
    while (days >= uint64_t(monthLength(y, m, false))) days -= uint64_t(monthLength(y, m++, false));
    d.year = uint16_t(y);
    d.month = uint8_t(m);
    d.day = uint8_t(days + 1);
    return d;
}

uint64_t DiskDate::ToSeconds1904() const {
    uint64_t days = 0;
    for (int y = 1904; y < year; ++y) days += y % 4 == 0 ? 366 : 365;
    for (int m = 1; m < month; ++m) days += uint64_t(monthLength(year, m, false));
    days += uint64_t(day - 1);
    return days * 86400 + seconds;
}

DiskDate DiskDate::FromTime(int64_t unixSeconds) {
    std::time_t t = std::time_t(unixSeconds);
    std::tm local{};
    ::localtime_r(&t, &local);
    DiskDate d;
    d.Set(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return d;
}

int64_t DiskDate::ToTime() const {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = int(seconds / 3600);
    local.tm_min = int(seconds / 60 % 60);
    local.tm_sec = int(seconds % 60);
    local.tm_isdst = -1;
    return int64_t(std::mktime(&local));
}

DiskDate DiskDate::Now() { return FromTime(int64_t(std::time(nullptr))); }

std::string TruncateUTF8(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4
                     : (c & 0xFC) == 0xF8 ? 5 : (c & 0xFE) == 0xFC ? 6 : 1;
        if (i + len > limit) break;
        i += len;
    }
    return text.substr(0, i);
}

// ---- objects, counting and the registry

IntDiskObj::IntDiskObj(IntDiskObj* parent, const std::string& name) : mParent(parent), mName(name) {
    if (mParent) mParent->Retain();
}

IntDiskObj::IntDiskObj(const IntDiskObj& other)
    : mParent(other.mParent), mName(other.mName), mCreated(other.mCreated), mModified(other.mModified),
      mCreator(other.mCreator), mFileType(other.mFileType), mFinderFlags(other.mFinderFlags),
      mIsFolder(other.mIsFolder), mExists(other.mExists) {
    if (mParent) mParent->Retain();
}

IntDiskObj::~IntDiskObj() {
    if (mOpenFork) ::close(mOpenFork - 1);
    if (mParent) mParent->Release();
}

void IntDiskObj::Retain() {
    for (IntDiskObj* o = this; o; o = o->mParent) ++o->mRefCount;
}

void IntDiskObj::Release() {
    if (--mRefCount == 0) {
        auto& r = registry();
        r.erase(std::remove(r.begin(), r.end(), this), r.end());
        delete this;  // the destructor releases the parent
    } else if (mParent) {
        mParent->Release();
    }
}

bool IntDiskObj::Equals(const IntDiskObj& other) const {
    if (mParent != other.mParent || mName.size() != other.mName.size()) return false;
    for (size_t i = 0; i < mName.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(mName[i])) != std::tolower(static_cast<unsigned char>(other.mName[i])))
            return false;
    return true;
}

IntDiskObj* IntDiskObj::Intern(IntDiskObj* fresh) {
    for (IntDiskObj* o : registry()) {
        if (o->Equals(*fresh)) {
            o->Retain();
            delete fresh;
            return o;
        }
    }
    registry().push_back(fresh);
    return fresh;
}

size_t IntDiskObj::RegistrySize() { return registry().size(); }

void IntDiskObj::Purge() {
    while (!registry().empty()) registry().front()->Release();
}

bool IntDiskObj::IsValid() const { return !mName.empty() && (mParent || (mExists && mIsFolder)); }

bool IntDiskObj::GetFSRef(FSRef& ref) const { return PathToFSRef(GetPOSIXPath(), ref); }

bool IntDiskObj::GetFSSpec(FSSpec& spec) const {
    std::string path = GetPOSIXPath();
    if (PathToFSSpec(path, spec)) return true;
    // A missing item is named by its resolved parent and its name; nothing is created for it.
    FSRef parent;
    if (!mParent || mName.empty() || !mParent->GetFSRef(parent)) return false;
    spec = FSSpec{parent.path, mName};
    return true;
}

std::string IntDiskObj::GetPOSIXPath() const {
    if (!mParent) return mName == kStartupVolumeName ? std::string("/") : "/Volumes/" + mName;
    std::string parent = mParent->GetPOSIXPath();
    return parent == "/" ? "/" + mName : parent + "/" + mName;
}

void IntDiskObj::ClearCache() {
    mCreated = mModified = DiskDate();
    mCreator = mFileType = 0;
    mFinderFlags = 0;
    mIsFolder = mExists = false;
}

int32_t IntDiskObj::Refresh() {
    ClearCache();
    std::string path = GetPOSIXPath();
    struct statx st{};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return FileSystemUtils::kFileNotFound;
    mExists = true;
    mIsFolder = S_ISDIR(st.stx_mode);
    mModified = DiskDate::FromTime(st.stx_mtime.tv_sec);
    mCreated = DiskDate::FromTime((st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec : st.stx_mtime.tv_sec);
    if (!mIsFolder) {
        mCreator = readCode(path, kCreatorAttribute);
        mFileType = readCode(path, kTypeAttribute);
        unsigned char f[2];
        if (::lgetxattr(path.c_str(), kFlagsAttribute, f, 2) == 2) mFinderFlags = uint16_t(f[0] << 8 | f[1]);
    }
    return 0;
}

IntDiskObj* IntDiskObj::Child(IntDiskObj* parent, const std::string& name) {
    IntDiskObj* o = Intern(new IntDiskObj(parent, name));
    o->Refresh();
    return o;
}

IntDiskObj* IntDiskObj::FromPath(const std::string& input) {
    if (input.empty()) return nullptr;
    std::string path = input;
    if (path[0] != '/') {
        // HFS style: "Volume:folder:name"
        if (path.back() == ':') path.pop_back();
        size_t colon = path.rfind(':');
        if (path.empty()) return nullptr;
        if (colon == std::string::npos) return Child(nullptr, path);
        IntDiskObj* parent = FromPath(path.substr(0, colon));
        if (!parent) return nullptr;
        IntDiskObj* o = Child(parent, path.substr(colon + 1));
        parent->Release();
        return o;
    }
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path == "/") return Child(nullptr, kStartupVolumeName);
    size_t slash = path.rfind('/');
    std::string before = path.substr(0, slash);
    std::string name = path.substr(slash + 1);
    if (before == "/Volumes" || before == "/Network") return Child(nullptr, name);
    IntDiskObj* parent = FromPath(before.empty() ? "/" : before);
    if (!parent) return nullptr;
    IntDiskObj* o = Child(parent, name);
    parent->Release();
    return o;
}

IntDiskObj* IntDiskObj::FromFSRef(const FSRef& ref) {
    std::string path;
    if (!FSRefToPath(ref, path)) return nullptr;
    return FromPath(path);
}

IntDiskObj* IntDiskObj::FromFSSpec(const FSSpec& spec) {
    std::string path;
    if (FSSpecToPath(spec, path)) return FromPath(path);
    if (spec.parent.empty() || spec.name.empty() || spec.name.find('/') != std::string::npos) return nullptr;
    IntDiskObj* parent = FromPath(spec.parent);
    if (!parent) return nullptr;
    IntDiskObj* o = Child(parent, spec.name);
    parent->Release();
    return o;
}

IntDiskObj* IntDiskObj::MakeUniqueChild(IntDiskObj* parent, const std::string& prefix, const std::string& extension) {
    auto nameFor = [&](const std::string& counter) {
        std::string tail = counter + "." + extension;
        return TruncateUTF8(prefix, tail.size() >= 255 ? 0 : 255 - tail.size()) + tail;
    };
    IntDiskObj* o = Child(parent, nameFor(""));
    for (unsigned n = 1; o->Exists(); ++n) {
        o->Release();
        o = Child(parent, nameFor(" " + std::to_string(n)));
    }
    return o;
}

bool IntDiskObj::MakeNameUnique() {
    size_t dot = mName.rfind('.');
    std::string prefix = dot == std::string::npos ? mName : mName.substr(0, dot);
    std::string extension = dot == std::string::npos ? std::string() : mName.substr(dot + 1);
    IntDiskObj* unique = MakeUniqueChild(mParent, prefix, extension);
    mName = unique->mName;
    unique->Release();
    Refresh();
    return true;
}

std::string IntDiskObj::ToPersistentString() const {
    FSRef ref;
    if (!mParent || !mParent->GetFSRef(ref)) return ":" + mName;
    // The parent's record is its absolute path, written four bits to a letter.
    std::string out;
    for (unsigned char c : ref.path) {
        out += kAlphabet[c >> 4];
        out += kAlphabet[c & 15];
    }
    return out + ":" + mName;
}

IntDiskObj* IntDiskObj::FromPersistentString(const std::string& text) {
    if (!text.empty() && text[0] == ':') return text.size() > 1 ? FromPath(text.substr(1)) : nullptr;
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon % 2 != 0) return nullptr;
    std::string parentPath;
    for (size_t i = 0; i < colon; i += 2) {
        const char* hi = std::strchr(kAlphabet, text[i]);
        const char* lo = std::strchr(kAlphabet, text[i + 1]);
        if (!hi || !lo || !*hi || !*lo) return nullptr;
        parentPath += char((hi - kAlphabet) << 4 | (lo - kAlphabet));
    }
    struct stat st{};
    if (::stat(parentPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    IntDiskObj* parent = FromPath(parentPath);
    if (!parent) return nullptr;
    IntDiskObj* o = Child(parent, text.substr(colon + 1));
    parent->Release();
    return o;
}

void IntDiskObj::SetDates(const DiskDate& created, const DiskDate& modified) {
    mCreated = created;
    mModified = modified;
}

// ---- items

bool IntDiskObj::writeFinderInfo() {
    std::string path = GetPOSIXPath();
    return writeCode(path, kTypeAttribute, mFileType, 4) && writeCode(path, kCreatorAttribute, mCreator, 4) &&
           writeCode(path, kFlagsAttribute, mFinderFlags & ~kHasBeenInited, 2);
}

bool IntDiskObj::CreateFile() {
    if (mExists) return !mIsFolder;
    FSRef parent;
    if (!mParent || !mParent->GetFSRef(parent)) return false;
    std::string path = GetPOSIXPath();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return mExists;
    ::close(fd);
    writeFinderInfo();
    if (!(mModified == DiskDate())) {
        timespec times[2] = {{mModified.ToTime(), 0}, {mModified.ToTime(), 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    mExists = true;
    return mExists;
}

bool IntDiskObj::CreateFolder() {
    if (mExists) return mIsFolder;
    FSRef parent;
    if (!mParent || !mParent->GetFSRef(parent)) return false;
    if (::mkdir(GetPOSIXPath().c_str(), 0755) == 0) mExists = mIsFolder = true;
    return mExists;
}

bool IntDiskObj::Delete() {
    FSRef ref;
    if (GetFSRef(ref)) {
        if (FileSystemUtils::IsLocked(ref)) return false;
        struct stat st{};
        ::lstat(ref.path.c_str(), &st);
        if ((S_ISDIR(st.st_mode) ? ::rmdir(ref.path.c_str()) : ::unlink(ref.path.c_str())) != 0) return false;
    }
    mExists = false;
    return true;
}

void IntDiskObj::Rename(const std::string& newName) {
    FSRef ref;
    if (GetFSRef(ref)) {
        UniChars check;
        if (newName.empty() || newName.find('/') != std::string::npos || !UTF8ToUniChars(newName.c_str(), check))
            return;
        std::string target = FileSystemUtils::AppendPath(FileSystemUtils::ParentPath(ref.path), newName);
        // Never over another item: renameat2 refuses an existing target.
        if (::renameat2(AT_FDCWD, ref.path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) return;
    }
    mName = newName;
}

bool IntDiskObj::SetFinderFlags(uint16_t flags) {
    FSRef ref;
    if (GetFSRef(ref) && !writeCode(ref.path, kFlagsAttribute, flags & ~kHasBeenInited, 2)) return false;
    mFinderFlags = flags;
    return true;
}

bool IntDiskObj::SetFileType(uint32_t type) {
    FSRef ref;
    if (GetFSRef(ref) && !writeCode(ref.path, kTypeAttribute, type, 4)) return false;
    mFileType = type;
    return true;
}

bool IntDiskObj::SetCreator(uint32_t creator) {
    FSRef ref;
    if (GetFSRef(ref) && !writeCode(ref.path, kCreatorAttribute, creator, 4)) return false;
    mCreator = creator;
    return true;
}

bool IntDiskObj::Lock() { return FileSystemUtils::Lock(GetPOSIXPath()); }

bool IntDiskObj::Unlock() {
    FSRef ref;
    return GetFSRef(ref) && (mIsFolder ? true : FileSystemUtils::Unlock(ref.path));
}

uint64_t IntDiskObj::GetDataForkSize() const {
    struct stat st{};
    FSRef ref;
    if (!GetFSRef(ref) || ::lstat(ref.path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
    return uint64_t(st.st_size);
}

uint64_t IntDiskObj::GetResourceForkSize() const { return 0; }

std::string IntDiskObj::GetComment() const {
    FSRef ref;
    char buf[200];
    if (!GetFSRef(ref)) return std::string();
    ssize_t n = ::lgetxattr(ref.path.c_str(), kCommentAttribute, buf, sizeof buf);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

void IntDiskObj::SetComment(const std::string& text) {
    FSRef ref;
    if (!GetFSRef(ref)) return;
    if (text.empty()) ::lremovexattr(ref.path.c_str(), kCommentAttribute);
    else ::lsetxattr(ref.path.c_str(), kCommentAttribute, text.data(), std::min<size_t>(text.size(), 200), 0);
}

bool IntDiskObj::GetHFSName(unsigned char name[64]) const {
    if (mName.empty()) return false;
    std::string cut = TruncateUTF8(mName, 63);
    name[0] = uint8_t(cut.size());
    std::memcpy(name + 1, cut.data(), cut.size());
    return true;
}

bool IntDiskObj::GetFileInfo(FileInfo& info) const {
    FSRef ref;
    struct stat st{};
    if (!GetFSRef(ref) || ::lstat(ref.path.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return true;
    IntDiskObj fresh(*this);
    fresh.Refresh();
    info.finderFlags = fresh.mFinderFlags;
    info.locked = FileSystemUtils::IsLocked(ref);
    info.dataLength = uint64_t(st.st_size);
    info.resourceLength = 0;
    info.created = fresh.mCreated;
    info.modified = fresh.mModified;
    return true;
}

bool IntDiskObj::SetFileInfo(const FileInfo& info) {
    FSRef ref;
    struct stat st{};
    if (!GetFSRef(ref) || ::lstat(ref.path.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return true;
    if (!writeCode(ref.path, kFlagsAttribute, info.finderFlags & ~kHasBeenInited, 2)) return false;
    timespec times[2] = {{info.modified.ToTime(), 0}, {info.modified.ToTime(), 0}};
    if (::utimensat(AT_FDCWD, ref.path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return false;
    mFinderFlags = info.finderFlags;
    mCreated = info.created;
    mModified = info.modified;
    return true;
}

bool IntDiskObj::CopyCatalogInfo(IntDiskObj& destination, const IntDiskObj& source) {
    FSRef to, from;
    struct stat st{};
    if (!destination.GetFSRef(to) || !source.GetFSRef(from) || ::lstat(from.path.c_str(), &st) != 0) return false;
    if (!S_ISLNK(st.st_mode) && ::chmod(to.path.c_str(), st.st_mode & 07777) != 0) return false;
    for (const char* attribute : {kTypeAttribute, kCreatorAttribute, kFlagsAttribute}) {
        char value[8];
        ssize_t n = ::lgetxattr(from.path.c_str(), attribute, value, sizeof value);
        if (n > 0) ::lsetxattr(to.path.c_str(), attribute, value, size_t(n), 0);
    }
    if (FileSystemUtils::IsLocked(from)) FileSystemUtils::Lock(to.path);
    if (S_ISLNK(st.st_mode)) return true;  // a link keeps only its flags and permissions
    timespec times[2] = {st.st_atim, st.st_mtim};
    return ::utimensat(AT_FDCWD, to.path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// ---- forks

bool IntDiskObj::OpenDataFork(bool write) {
    FSRef ref;
    if (mOpenFork || !GetFSRef(ref)) return false;
    int fd = ::open(ref.path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW);
    mOpenFork = fd >= 0 ? fd + 1 : 0;
    return fd >= 0;
}

bool IntDiskObj::OpenResourceFork(bool) { return false; }  // resource forks are not carried

bool IntDiskObj::CloseFork(bool setDates) {
    if (!mOpenFork) return false;
    int fd = mOpenFork - 1;
    mOpenFork = 0;
    if (setDates && !(mModified == DiskDate())) {
        timespec times[2] = {{mModified.ToTime(), 0}, {mModified.ToTime(), 0}};
        ::futimens(fd, times);
    }
    return ::close(fd) == 0;
}

bool IntDiskObj::ReadFork(uint32_t& count, void* buffer) {
    if (!mOpenFork) return false;
    ssize_t n = ::read(mOpenFork - 1, buffer, count);
    count = n > 0 ? uint32_t(n) : 0;
    return n >= 0;
}

bool IntDiskObj::WriteFork(uint32_t& count, const void* buffer) {
    if (!mOpenFork) return false;
    ssize_t n = ::write(mOpenFork - 1, buffer, count);
    count = n > 0 ? uint32_t(n) : 0;
    return n >= 0;
}

bool IntDiskObj::SetForkPosition(uint64_t offset) {
    return mOpenFork && ::lseek(mOpenFork - 1, off_t(offset), SEEK_SET) >= 0;
}

uint64_t IntDiskObj::GetForkPosition() const {
    if (!mOpenFork) return 0;
    off_t at = ::lseek(mOpenFork - 1, 0, SEEK_CUR);
    return at < 0 ? 0 : uint64_t(at);
}

bool IntDiskObj::SetForkSize(uint64_t size) { return mOpenFork && ::ftruncate(mOpenFork - 1, off_t(size)) == 0; }

bool IntDiskObj::ReadForkAt(uint64_t offset, uint32_t& count, void* buffer) {
    return SetForkPosition(offset) && ReadFork(count, buffer);
}

bool IntDiskObj::WriteForkAt(uint64_t offset, uint32_t& count, const void* buffer) {
    return SetForkPosition(offset) && WriteFork(count, buffer);
}

// ---- handles

struct DiskObjRef::Iteration {
    std::vector<std::string> names;
    size_t next = 0;
};

DiskObjRef::DiskObjRef(const DiskObjRef& other) : mObject(other.mObject) {
    if (mObject) mObject->Retain();
}

DiskObjRef& DiskObjRef::operator=(const DiskObjRef& other) {
    if (this != &other) {
        if (other.mObject) other.mObject->Retain();
        Reset();
        mObject = other.mObject;
    }
    return *this;
}

DiskObjRef::~DiskObjRef() { Reset(); }

void DiskObjRef::Reset() {
    mIteration.reset();
    if (mObject) mObject->Release();
    mObject = nullptr;
}

void DiskObjRef::adopt(IntDiskObj* object) {
    Reset();
    mObject = object;
}

bool DiskObjRef::SetFromPath(const std::string& path) {
    adopt(IntDiskObj::FromPath(path));
    return mObject && mObject->Exists();
}

bool DiskObjRef::SetFromFSRef(const FSRef& ref) {
    adopt(IntDiskObj::FromFSRef(ref));
    return mObject && mObject->Exists();
}

bool DiskObjRef::SetToChild(const DiskObjRef& parent, const std::string& name) {
    if (!parent.mObject || name.empty()) return false;
    adopt(IntDiskObj::Child(parent.mObject, name));
    return mObject->Exists();
}

bool DiskObjRef::SetToUniqueChild(const DiskObjRef& parent, const std::string& prefix, const std::string& extension) {
    if (!parent.mObject) return false;
    adopt(IntDiskObj::MakeUniqueChild(parent.mObject, prefix, extension));
    return mObject->Exists();
}

bool DiskObjRef::SetFromPersistentString(const std::string& text) {
    adopt(IntDiskObj::FromPersistentString(text));
    return mObject != nullptr;
}

bool DiskObjRef::SetFromFSSpec(const FSSpec& spec) {
    adopt(IntDiskObj::FromFSSpec(spec));
    return mObject && mObject->Exists();
}

bool DiskObjRef::GetFSRef(FSRef& ref) const { return mObject && mObject->GetFSRef(ref); }
bool DiskObjRef::GetFSSpec(FSSpec& spec) const { return mObject && mObject->GetFSSpec(spec); }

bool DiskObjRef::ToPersistentString(std::string& text) const {
    if (!mObject) return false;
    text = mObject->ToPersistentString();
    return true;
}

bool DiskObjRef::BeginIteration() {
    mIteration.reset();
    if (!mObject) return false;
    mObject->Refresh();
    if (!mObject->IsFolder()) return false;
    mIteration = std::make_shared<Iteration>();
    mIteration->names = childNames(mObject->GetPOSIXPath());
    return true;
}

DiskObjRef DiskObjRef::NextChild() {
    if (!mIteration || mIteration->next >= mIteration->names.size()) return DiskObjRef();
    return DiskObjRef(IntDiskObj::Child(mObject, mIteration->names[mIteration->next++]));
}

namespace {

void countTree(const std::string& path, uint64_t& items, uint64_t& bytes) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return;
    ++items;
    if (!S_ISDIR(st.st_mode)) {
        bytes += uint64_t(st.st_size);
        return;
    }
    for (const std::string& n : childNames(path)) countTree(path + "/" + n, items, bytes);
}

}  // namespace

uint64_t DiskObjRef::CountItems() const {
    uint64_t items = 0, bytes = 0;
    if (mObject) countTree(mObject->GetPOSIXPath(), items, bytes);
    return items;
}

uint64_t DiskObjRef::TotalSize() const {
    uint64_t items = 0, bytes = 0;
    if (mObject) countTree(mObject->GetPOSIXPath(), items, bytes);
    return bytes;
}

bool DiskObjRef::MakeUnique() {
    if (!mObject) return false;
    mObject->Refresh();
    if (!mObject->Exists()) return false;
    std::string name = mObject->Name();
    size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string tail = dot == std::string::npos ? std::string() : name.substr(dot);
    DiskObjRef parent(mObject->Parent());
    if (mObject->Parent()) mObject->Parent()->Retain();
    for (unsigned n = 1; n <= 9999 && mObject->Exists(); ++n)
        SetToChild(parent, stem + "." + std::to_string(n) + tail);
    return mObject && !mObject->Exists();
}

bool DiskObjRef::DeleteTree(bool unlock) {
    if (!mObject) return true;
    mObject->Refresh();
    if (mObject->IsFolder()) {
        std::vector<DiskObjRef> children;
        BeginIteration();
        for (DiskObjRef c = NextChild(); c; c = NextChild()) children.push_back(c);
        mIteration.reset();
        for (DiskObjRef& c : children)
            if (!c.DeleteTree(unlock)) return false;
    }
    if (unlock) mObject->Unlock();
    return mObject->Delete();
}

bool DiskObjRef::CopyTo(const DiskObjRef& source, const DiskObjRef& destinationFolder, CopyObserver* observer) {
    return copyItem(source, destinationFolder, observer, true);
}

bool DiskObjRef::copyItem(const DiskObjRef& source, const DiskObjRef& destinationFolder, CopyObserver* observer,
                          bool top) {
    if (!source || !destinationFolder) return false;
    source->Refresh();
    destinationFolder->Refresh();
    if (!source->IsValid() || !source->Exists() || !destinationFolder->Exists() || !destinationFolder->IsFolder())
        return false;
    DiskObjRef target;
    target.SetToChild(destinationFolder, source->Name());
    if (target->Exists()) target.DeleteTree(false);
    target->Refresh();
    bool ok = true;
    if (!source->IsFolder()) {
        target->SetDates(source->CreationDate(), source->ModificationDate());
        target->mCreator = source->Creator();
        target->mFileType = source->FileType();
        target->mFinderFlags = source->FinderFlags();
        if (observer && observer->FileProgress(source, 0)) return false;
        ok = target->CreateFile();
        if (ok && source->GetDataForkSize() > 0) {
            ok = target->OpenDataFork(true) && source->OpenDataFork(false);
            std::vector<char> chunk(16384);
            while (ok) {
                uint32_t count = uint32_t(chunk.size());
                if (!source->ReadFork(count, chunk.data())) ok = false;
                if (!ok || count == 0) break;
                uint32_t written = count;
                if (!target->WriteFork(written, chunk.data()) || written != count) ok = false;
                if (ok && observer && observer->FileProgress(source, count)) ok = false;
            }
            source->CloseFork(false);
            target->CloseFork(true);
        }
        if (ok) target->SetComment(source->GetComment());
        if (ok) ok = IntDiskObj::CopyCatalogInfo(*target.get(), *source.get());
    } else {
        if (observer && observer->FolderStart(source)) return false;
        ok = target->CreateFolder();
        if (ok) target->SetComment(destinationFolder->GetComment());
        DiskObjRef walker = source;
        walker.BeginIteration();
        for (DiskObjRef c = walker.NextChild(); ok && c; c = walker.NextChild()) ok = copyItem(c, target, observer, false) && ok;
        target->SetDates(destinationFolder->CreationDate(), destinationFolder->ModificationDate());
        if (observer) observer->FolderFinished(source);
    }
    if (ok) {
        if (observer && top) observer->CopyComplete();
        return true;
    }
    target.DeleteTree(false);
    return false;
}

bool DiskObjRef::Exchange(DiskObjRef& first, DiskObjRef& second) {
    if (!first || !second) return false;
    first->Refresh();
    second->Refresh();
    if (first->Exists() == second->Exists()) {
        FSRef a, b;
        if (!first->GetFSRef(a) || !second->GetFSRef(b)) return false;
        bool ok = ::renameat2(AT_FDCWD, a.path.c_str(), AT_FDCWD, b.path.c_str(), RENAME_EXCHANGE) == 0;
        first->Refresh();
        second->Refresh();
        return ok;
    }
    DiskObjRef& from = first->Exists() ? first : second;
    DiskObjRef& to = first->Exists() ? second : first;
    IntDiskObj* copy = new IntDiskObj(*from.get());
    registry().push_back(copy);
    copy->Rename(to->Name());
    copy->Refresh();
    bool exists = copy->Exists();
    copy->Release();
    first->Refresh();
    second->Refresh();
    return exists;
}

namespace {

// One standard dialog through the user-interface layer; none when cancelled or refused.
DiskObjRef runChooser(platform::ui::DialogKind kind, const std::string& message, const std::string& title,
                      const std::string& proposedName) {
    platform::ui::ChooserRequest request;
    request.kind = kind;
    request.message = platform::ui::fromUtf8(TruncateUTF8(message, 255));
    request.title = platform::ui::fromUtf8(title);
    request.proposedName = platform::ui::fromUtf8(proposedName);
    request.clientName = u"Logferry";
    platform::ui::ChooserReply reply;
    if (platform::ui::runFileChooser(request, reply) != platform::ui::kNoError || !reply.valid || reply.paths.empty())
        return DiskObjRef();
    DiskObjRef chosen;
    chosen.SetFromPath(reply.paths.front());
    if (kind != platform::ui::DialogKind::SaveFile) return chosen;
    std::string name = platform::ui::toUtf8(reply.typedName);
    if (name.empty() || name.find('/') != std::string::npos) return DiskObjRef();
    DiskObjRef target;
    target.SetToChild(chosen, name);
    return target;
}

}  // namespace

DiskObjRef DiskObjRef::ChooseFile(const std::string& message) {
    return runChooser(platform::ui::DialogKind::OpenFile, message, "", "");
}

DiskObjRef DiskObjRef::ChooseFolder(const std::string& message, const std::string& title) {
    return runChooser(platform::ui::DialogKind::ChooseFolder, message, title, "");
}

DiskObjRef DiskObjRef::ChooseObject(const std::string& message) {
    return runChooser(platform::ui::DialogKind::OpenFile, message, "", "");
}

DiskObjRef DiskObjRef::PutFile(const std::string& message, const std::string& defaultName,
                               const std::string& extension) {
    std::string suggested = defaultName.empty() || extension.empty() ? defaultName
                                                                    : SuggestedSaveName(defaultName, extension);
    return runChooser(platform::ui::DialogKind::SaveFile, message, "", suggested);
}

std::string DiskObjRef::SuggestedSaveName(const std::string& defaultName, const std::string& extension) {
    std::string ext = !extension.empty() && extension[0] == '.' ? extension.substr(1) : extension;
    std::string ending = "." + ext;
    if (defaultName.size() >= ending.size() && defaultName.compare(defaultName.size() - ending.size(), ending.size(), ending) == 0)
        return defaultName;
    return TruncateUTF8(defaultName, ext.size() >= 254 ? 0 : 254 - ext.size()) + ending;
}

std::ostream& operator<<(std::ostream& os, const DiskObjRef& ref) {
    std::string text;
    ref.ToPersistentString(text);
    return os << "|:|" << text << ":|:";
}

std::istream& operator>>(std::istream& is, DiskObjRef& ref) {
    char marker[3];
    if (!is.read(marker, 3) || std::string(marker, 3) != "|:|") {
        ref.Reset();
        return is;
    }
    std::string text;
    char c;
    while (is.get(c)) {
        text += c;
        if (text.size() >= 3 && text.compare(text.size() - 3, 3, ":|:") == 0) {
            text.resize(text.size() - 3);
            ref.SetFromPersistentString(text);
            return is;
        }
    }
    ref.Reset();
    return is;
}
