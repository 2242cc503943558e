#include "scriptcore/FileSpec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/fs/fs.h"
#include "scriptcore/LocalContext.h"
#include "scriptcore/Lock.h"
#include "scriptcore/StringFormat.h"

namespace QzCore {

namespace {

String* gHomeDir;
String* gStartupDir;
String* gBootVolumeName;

const String& homeDir()
{
    static const String empty;
    return gHomeDir ? *gHomeDir : empty;
}

void collapseSlashes(String& path)
{
    while (path.find(u"//") >= 0)
        path.replaceAll(String(u"//"), String(u"/"));
}

bool lstatPath(const String& path, struct stat& st)
{
    return ::lstat(toPlatform(path).c_str(), &st) == 0;
}

// The calling thread's current folder, read on first use.
FileSpecData& currentFolder()
{
    LocalContext* context = Context::get();
    if (!context->mCurrentFolderValid) {
        context->mCurrentFolderValid = true;
        FileOSSpecific::getCurrentDir(context->mCurrentFolder);
    }
    return context->mCurrentFolder;
}

std::vector<String> splitElements(const String& text)
{
    std::vector<String> out;
    String rest = text;
    while (!rest.isEmpty())
        out.push_back(rest.split(u'/'));
    return out;
}

}  // namespace

// UTF-16 from UTF-8; bytes that are no UTF-8 become lone surrogates U+DC80..U+DCFF, so that
// every platform name comes back byte for byte.
String fromPlatform(const char* utf8, int n)
{
    if (!utf8)
        return String();
    if (n < 0)
        n = int(std::strlen(utf8));
    std::u16string out;
    out.reserve(size_t(n));
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    for (int i = 0; i < n;) {
        unsigned b = s[i];
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        uint32_t c = 0;
        bool ok = len > 0 && i + len <= n;
        if (ok) {
            c = len == 1 ? b : b & (0x7F >> len);
            for (int k = 1; k < len && ok; ++k) {
                ok = (s[i + k] & 0xC0) == 0x80;
                c = (c << 6) | (s[i + k] & 0x3F);
            }
            static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = ok && c >= kMin[len] && c <= 0x10FFFF && !(c >= 0xD800 && c < 0xE000);
        }
        if (!ok) {
            out += char16_t(0xDC00 + b);
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i += len;
    }
    return String(out.c_str(), int(out.size()));
}

std::string toPlatform(const String& text)
{
    std::string out;
    const char16_t* u = text.units();
    int n = text.length();
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        uint32_t c = u[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[++i] - 0xDC00);
        } else if (c >= 0xDC80 && c < 0xDD00) {
            out += char(c - 0xDC00);
            continue;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

SpecData::~SpecData() = default;
FileSpecData::~FileSpecData() = default;

void FileSpecData::copyFrom(const FileSpecData& other)
{
    mPath = other.mPath;
    mTemporary = other.mTemporary;
    mRef = other.mRef;
    mLeaf = other.mLeaf;
}

// ---- FileOSSpecific: paths ----

void FileOSSpecific::setupPathFromPlatform(FileSpecData& data, const char* utf8Path)
{
    data.mTemporary = false;
    data.mLeaf.erase();
    data.mPath = fromPlatform(utf8Path);
    // The root folder gives an empty path, as every path loses its trailing '/'.
    if (data.mPath.length() > 0 && data.mPath[data.mPath.length() - 1] == u'/')
        data.mPath.erase(data.mPath.length() - 1, 1);
}

bool FileOSSpecific::setupDataFromPath(FileSpecData& data)
{
    collapseSlashes(data.mPath);
    std::string path = toPlatform(data.mPath);
    int error = path.empty() ? ENOENT : platform::catalog::makeRef(path, data.mRef);
    if (error == ENOENT) {
        struct stat st;
        if (!path.empty() && ::lstat(path.c_str(), &st) == 0) {
            // A link whose target is gone still exists: the reference is the link's own.
            data.mRef = {st.st_dev, st.st_ino};
            data.mLeaf.erase();
            return true;
        }
        int slash = data.mPath.find(u'/', INT_MAX, true);
        if (slash < 0) {
            data.mRef = {};
            data.mLeaf.erase();
            return false;
        }
        data.mLeaf = data.mPath.substr(slash + 1);
        String parent = slash == 0 ? String("/") : data.mPath.substr(0, slash);
        error = platform::catalog::makeRef(toPlatform(parent), data.mRef);
    } else {
        data.mLeaf.erase();
    }
    if (error == 0)
        return true;
    data.mRef = {};
    data.mLeaf.erase();
    return false;
}

// Mounted volumes by name: the root first (the start-up disk), then the others.
static bool findVolume(const String& name, std::string& mountPoint, bool& isBoot)
{
    if (gBootVolumeName && !name.isEmpty() && name.ucmp(*gBootVolumeName) == 0) {
        mountPoint = "/";
        isBoot = true;
        return true;
    }
    for (auto& mount : platform::fs::mounts()) {
        if (mount.mountPoint == "/")
            continue;
        if (fromPlatform(platform::fs::displayName(mount).c_str()).ucmp(name) == 0) {
            mountPoint = mount.mountPoint;
            isBoot = false;
            return true;
        }
    }
    return false;
}

static String hfsToPath(const String& decoded, bool& handled)
{
    handled = false;
    String hfs;
    String volume;
    std::string root;
    bool boot = false;
    bool found = false;
    // The current folder in HFS form: the volume's name and each folder down to it.
    auto currentHfs = [&]() {
        String cwd = currentFolder().mPath;
        String out = gBootVolumeName ? *gBootVolumeName : String();
        String rest = cwd;
        for (auto& element : splitElements(rest)) {
            String e = element;
            e.replaceAll(u':', u'/');
            out += u':';
            out += e;
        }
        return out;
    };
    if (decoded[0] == u':') {
        hfs = currentHfs() + decoded;
    } else {
        int colon = decoded.find(u':');
        String first = decoded.substr(0, colon);
        if (findVolume(first, root, boot)) {
            hfs = decoded;
            found = true;
        } else {
            hfs = currentHfs() + ":" + decoded;
        }
    }
    volume = hfs.split(u':');
    if (!found && !findVolume(volume, root, boot)) {
        handled = true;
        return String();
    }
    std::string reached = root == "/" ? std::string() : root;
    String missing;
    bool complete = true;
    while (!hfs.isEmpty()) {
        int colon = hfs.find(u':');
        String element = colon < 0 ? hfs : hfs.substr(0, colon);
        hfs.erase(0, colon < 0 ? hfs.length() : colon + 1);
        element.replaceAll(u'/', u':');
        if (element.isEmpty())
            continue;
        std::string next = reached + "/" + toPlatform(element);
        struct stat st;
        if (::lstat(next.c_str(), &st) == 0) {
            reached = next;
            continue;
        }
        if (errno == ENOENT && hfs.isEmpty()) {
            missing = element;
            break;
        }
        complete = false;
        break;
    }
    if (!complete)
        return decoded;
    handled = true;
    String path = fromPlatform(reached.c_str());
    if (!missing.isEmpty())
        path += String(u"/") + missing;
    return path;
}

String FileOSSpecific::uri2path(const String& text)
{
    String result = text;
    StringFormat::decodeURI(result);
    if (!result.isEmpty()) {
        bool handled = false;
        if (result.find(u':') >= 0) {
            String hfs = hfsToPath(result, handled);
            if (handled)
                result = hfs;
        }
        if (!handled) {
            collapseSlashes(result);
            if (result[0] == u'/') {
                int second = result.find(u'/', 1);
                String head = second < 0 ? result : result.substr(0, second);
                String rest = second < 0 ? String() : result.substr(second);
                struct stat st;
                if (head.length() > 1 && !lstatPath(head, st)) {
                    String name = head.substr(1);
                    String volumes = String("/Volumes/") + name;
                    if (gBootVolumeName && name == *gBootVolumeName)
                        head.erase();
                    else if (lstatPath(volumes, st))
                        head = volumes;
                }
                result = head + rest;
            } else if (result[0] == u'~') {
                result = homeDir() + result.substr(1);
            } else {
                FileSpec spec;
                spec.getData().copyFrom(currentFolder());
                spec.getData().mTemporary = false;
                spec.changePath(result);
                result = spec.getPath();
            }
        }
    }
    while (result.length() > 1 && result[result.length() - 1] == u'/')
        result.erase(result.length() - 1, 1);
    return result;
}

String FileOSSpecific::path2uri(const String& path, bool tilde)
{
    if (path.isEmpty())
        return String();
    String text = path;
    const String& home = homeDir();
    // Exact comparison: names differ by case on Linux, and "~" must lead back to the same folder.
    if (tilde && !home.isEmpty() && text.ncmp(home, home.length()) == 0)
        text = String("~") + text.substr(home.length());
    else if (text.ncmp("/Volumes/", 9) == 0)
        text.erase(0, 8);
    StringFormat::encodeURI(text, kUriKeep);
    return text;
}

bool FileOSSpecific::isEqual(const FileSpecData& a, const FileSpecData& b)
{
    // Names are byte-exact on Linux, so missing elements compare exactly.
    return a.mRef.valid() && a.mRef == b.mRef && a.mLeaf == b.mLeaf;
}

int FileOSSpecific::getCurrentDir(FileSpecData& data)
{
    std::vector<char> buffer(PATH_MAX);
    if (!::getcwd(buffer.data(), buffer.size()))
        return getMacError(errno);
    setupPathFromPlatform(data, buffer.data());
    setupDataFromPath(data);
    return 0;
}

int FileOSSpecific::setCurrentDir(const FileSpecData& data)
{
    // The thread's current folder is the core's own: the process's working folder stays the host's.
    FileSpecData copy;
    copy.copyFrom(data);
    if (!setupDataFromPath(copy) || !copy.mLeaf.isEmpty())
        return kErrNoFile;
    struct stat st;
    if (::stat(toPlatform(copy.mPath.isEmpty() ? String("/") : copy.mPath).c_str(), &st) != 0)
        return getMacError(errno);
    return S_ISDIR(st.st_mode) ? 0 : kErrIO;
}

// ---- FileSpec ----

FileSpec::FileSpec() : mData(nullptr)
{
    initData();
}

FileSpec::FileSpec(const String& text, bool isPath) : mData(nullptr)
{
    initData();
    setPath(text, isPath);
}

FileSpec::FileSpec(const FileSpec& folder, const String& name) : mData(new FileSpecData)
{
    mData->copyFrom(*folder.mData);
    mData->mTemporary = false;
    mData->mPath = folder.mData->mPath + "/" + name;
    FileOSSpecific::setupDataFromPath(*mData);
}

FileSpec::FileSpec(const FileSpec& other) : mData(new FileSpecData)
{
    mData->copyFrom(*other.mData);
    mData->mTemporary = false;
}

FileSpec& FileSpec::operator=(const FileSpec& other)
{
    if (this == &other)
        return *this;
    auto* copy = new FileSpecData;
    copy->copyFrom(*other.mData);
    copy->mTemporary = false;
    releaseData();
    mData = copy;
    FileOSSpecific::setupDataFromPath(*mData);
    return *this;
}

FileSpec::FileSpec(FileSpecData* data) : mData(data ? data : new FileSpecData) {}

FileSpec::~FileSpec()
{
    releaseData();
}

void FileSpec::initData()
{
    releaseData();
    mData = new FileSpecData;
    FileOSSpecific::setupDataFromPath(*mData);
}

void FileSpec::releaseData()
{
    if (!mData)
        return;
    if (mData->mTemporary) {
        mData->mTemporary = false;
        ::unlink(toPlatform(mData->mPath).c_str());
    }
    delete mData;
    mData = nullptr;
}

bool FileSpec::setPath(const String& text, bool isPath)
{
    String work = text;
    if (work.ncmp("file://", 7) == 0)
        work.erase(0, 7);
    String result;
    {
        CoreCritical lock(3);
        currentFolder();
        result = FileOSSpecific::getFullPath(isPath ? text : FileOSSpecific::uri2path(work));
    }
    if (mData->mTemporary) {
        // The file named so far is no longer ours to delete once the name changes.
        mData->mTemporary = false;
    }
    mData->mPath = result;
    return FileOSSpecific::setupDataFromPath(*mData);
}

bool FileSpec::changePath(const String& text)
{
    String base = FileOSSpecific::path2uri(mData->mPath, true);
    String step = FileOSSpecific::path2uri(text, true);
    if (step.isEmpty())
        return true;
    if (step[0] == u'/' || step[0] == u'~') {
        base = step;
    } else {
        while (!step.isEmpty() && step[0] == u'.') {
            if (step.ncmp("./", 2) == 0) {
                step.erase(0, 2);
            } else if (step.ncmp("../", 3) == 0 || step == String("..")) {
                int slash = base.find(u'/', INT_MAX, true);
                if (slash < 0)
                    break;
                base.erase(slash, base.length() - slash);
                step.erase(0, step.length() < 3 ? step.length() : 3);
            } else {
                break;
            }
            if (!step.isEmpty() && step[0] == u'/')
                step.erase(0, 1);
        }
        base = base + "/" + step;
    }
    return setPath(base, false);
}

String FileSpec::getName() const
{
    int slash = mData->mPath.find(u'/', INT_MAX, true);
    return slash < 0 ? mData->mPath : mData->mPath.substr(slash + 1);
}

String FileSpec::getExtension() const
{
    String name = getName();
    int dot = name.find(u'.', INT_MAX, true);
    return dot < 0 ? String() : name.substr(dot + 1);
}

String FileSpec::getRootName() const
{
    String name = getName();
    int dot = name.find(u'.', INT_MAX, true);
    return dot < 0 ? name : name.substr(0, dot);
}

String FileSpec::getParent() const
{
    int slash = mData->mPath.find(u'/', INT_MAX, true);
    return slash < 0 ? mData->mPath : mData->mPath.substr(0, slash);
}

bool FileSpec::getParentSpec(FileSpec& out) const
{
    String parent = getParent();
    if (parent.isEmpty())
        return false;
    CoreCritical lock(3);
    out.releaseData();
    out.mData = new FileSpecData;
    out.mData->mPath = parent;
    FileOSSpecific::setupDataFromPath(*out.mData);
    return true;
}

String FileSpec::getAbsoluteURI(bool tilde) const
{
    return FileOSSpecific::path2uri(mData->mPath, tilde);
}

String FileSpec::getRelativeURI(const FileSpec& base) const
{
    String baseUri = FileOSSpecific::path2uri(base.mData->mPath, false);
    String ownUri = FileOSSpecific::path2uri(mData->mPath, false);
    if (!baseUri.isEmpty())
        baseUri.erase(0, 1);
    if (!ownUri.isEmpty())
        ownUri.erase(0, 1);
    std::vector<String> baseList = splitElements(baseUri);
    std::vector<String> ownList = splitElements(ownUri);
    size_t equal = 0;
    while (equal < baseList.size() && equal < ownList.size() && baseList[equal] == ownList[equal])
        ++equal;
    String result;
    auto add = [&](const String& element) {
        if (!result.isEmpty())
            result += u'/';
        result += element;
    };
    if (equal == 0) {
        result = "/";
        for (size_t i = 0; i < ownList.size(); ++i) {
            if (i)
                result += u'/';
            result += ownList[i];
        }
        return result;
    }
    for (size_t i = equal; i < baseList.size(); ++i)
        add(String(".."));
    for (size_t i = equal; i < ownList.size(); ++i)
        add(ownList[i]);
    if (result.isEmpty())
        result = ".";
    return result;
}

String FileSpec::getRelativeURI() const
{
    FileSpec base;
    FileUtils::getCurrentDir(base);
    return getRelativeURI(base);
}

bool FileSpec::tempName()
{
    if (!(getAttributes() & kAttrFolder))
        return false;
    String base = getAbsoluteURI(true);
    for (uint32_t n = 1; n <= 2147483647u; ++n) {
        String candidate;
        StringFormat::print(candidate, u"%ls/tmp%08u", base.units(), n);
        String path;
        {
            CoreCritical lock(3);
            path = FileOSSpecific::uri2path(candidate);
        }
        // Made exclusively here: no other process can take the name between the choice and the use.
        int fd = ::open(toPlatform(path).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        ::close(fd);
        mData->mPath = path;
        mData->mTemporary = true;
        FileOSSpecific::setupDataFromPath(*mData);
        return true;
    }
    return false;
}

bool FileSpec::operator==(const FileSpec& other) const
{
    return mData == other.mData || FileOSSpecific::isEqual(*mData, *other.mData);
}

// ---- FileUtils: the current folder ----

int FileUtils::getCurrentDir(FileSpec& spec)
{
    FileSpecData& current = currentFolder();
    if (spec.getData().mTemporary)
        spec.initData();
    spec.getData().copyFrom(current);
    spec.getData().mTemporary = false;
    return 0;
}

int FileUtils::setCurrentDir(const FileSpec& spec)
{
    int code = FileOSSpecific::setCurrentDir(spec.getData());
    if (code == 0) {
        LocalContext* context = Context::get();
        context->mCurrentFolderValid = true;
        context->mCurrentFolder.copyFrom(spec.getData());
        context->mCurrentFolder.mTemporary = false;
        FileOSSpecific::setupDataFromPath(context->mCurrentFolder);
    }
    return code;
}

}  // namespace QzCore

using namespace QzCore;

void QzFileOSSpecificSetup(bool init)
{
    if (init) {
        gStartupDir = new String;
        gHomeDir = new String;
        gBootVolumeName = new String;
        if (auto root = platform::fs::mountAt("/"))
            *gBootVolumeName = fromPlatform(platform::fs::displayName(*root).c_str());
        std::vector<char> exe(PATH_MAX + 1);
        ssize_t n = ::readlink("/proc/self/exe", exe.data(), PATH_MAX);
        if (n > 0) {
            String path = fromPlatform(exe.data(), int(n));
            int slash = path.find(u'/', INT_MAX, true);
            *gStartupDir = slash <= 0 ? String() : path.substr(0, slash);
        }
        *gHomeDir = fromPlatform(platform::homeFolder().c_str());
        while (gHomeDir->length() > 1 && (*gHomeDir)[gHomeDir->length() - 1] == u'/')
            gHomeDir->erase(gHomeDir->length() - 1, 1);
    } else {
        delete gStartupDir;
        delete gHomeDir;
        delete gBootVolumeName;
        gStartupDir = gHomeDir = gBootVolumeName = nullptr;
    }
}

void QzFileOSSpecificSetStartup(const char* path)
{
    if (!path || !gStartupDir)
        return;
    String p = FileOSSpecific::uri2path(fromPlatform(path));
    int slash = p.find(u'/', INT_MAX, true);
    *gStartupDir = slash < 0 ? String() : p.substr(0, slash);
}

namespace QzCore {
const String& startupDirPath()
{
    static const String empty;
    return gStartupDir ? *gStartupDir : empty;
}
const String& homeDirPath()
{
    return homeDir();
}
}  // namespace QzCore
