#include "scriptcore/FileWrapper.h"

#include <dirent.h>

#include "scriptcore/StringFormat.h"
#include "scriptcore/Unicode.h"

namespace QzCore {

namespace {

bool matchFrom(const char16_t* n, const char16_t* m)
{
    for (;;) {
        if (*m == u'*') {
            while (*m == u'*' || *m == u'?')
                ++m;
            if (!*m)
                return true;
            if (*n) {
                int len = 0;
                while (n[len])
                    ++len;
                for (int pos = len - 1; pos >= 0; --pos)
                    if (matchFrom(n + pos, m))
                        return true;
                return false;
            }
        } else if (*m == u'?') {
            if (*n)
                ++n;
            ++m;
            continue;
        } else if (!*m) {
            return !*n;
        } else if (*n && UnicodeUtils::towupper(*m) == UnicodeUtils::towupper(*n)) {
            ++n;
            ++m;
            continue;
        }
        if (!*n && *m == u'.') {
            ++m;
            continue;
        }
        return false;
    }
}

// Collects the entries of a walk as new wrappers.
class QzFolderFilter : public FileFilter {
public:
    QzFolderFilter(TSimpleArray<FileWrapper>& list, const String& mask) : FileFilter(mask), mList(&list) {}
    int fileAction(const FileSpec& entry) override { return add(entry); }
    int folderAction(const FileSpec& entry) override { return add(entry); }

private:
    int add(const FileSpec& entry)
    {
        mList->append(new FileWrapper(entry.getAbsoluteURI(true), false));
        return 0;
    }
    TSimpleArray<FileWrapper>* mList;
};

void endIteration(FolderData& folder)
{
    if (folder.mIterator)
        closedir(folder.mIterator);
    folder.mIterator = nullptr;
    folder.mIterating = false;
}

}  // namespace

bool _testMask(const char16_t* name, const char16_t* mask)
{
    return matchFrom(name, mask);
}

String QzMakeString(unsigned code)
{
    if (code == 0)
        return String("????");
    char16_t text[4] = {char16_t(code >> 24 & 0xFF), char16_t(code >> 16 & 0xFF), char16_t(code >> 8 & 0xFF),
                        char16_t(code & 0xFF)};
    return String(text, 4);
}

unsigned QzGetFourByteConstant(const String& text)
{
    if (text.length() < 4)
        return 0;
    unsigned code = 0;
    for (int i = 0; i < 4; ++i)
        code = code << 8 | (text[i] & 0xFF);
    return code;
}

// ---- filters and folders ----

FileFilter::~FileFilter() = default;
bool FileFilter::test(const FileSpec&)
{
    return true;
}
int FileFilter::fileAction(const FileSpec&)
{
    return 0;
}
int FileFilter::folderAction(const FileSpec&)
{
    return 0;
}

FolderData::~FolderData()
{
    endIteration(*this);
}

int FileOSSpecific::getFirstFile(FolderData& folder, String& name)
{
    endIteration(folder);
    FileSpecData& spec = folder.mSpec->getData();
    setupDataFromPath(spec);
    if (!spec.mLeaf.isEmpty() || !spec.mRef.valid())
        return kErrNoFile;
    folder.mIterator = opendir(toPlatform(spec.mPath.isEmpty() ? String("/") : spec.mPath).c_str());
    if (!folder.mIterator)
        return getMacError(errno);
    folder.mIterating = true;
    return getNextFile(folder, name);
}

int FileOSSpecific::getNextFile(FolderData& folder, String& name)
{
    const FileSpecData& spec = folder.mSpec->getData();
    if (!spec.mLeaf.isEmpty() || !spec.mRef.valid())
        return kErrNoFile;
    if (!folder.mIterating)
        return getFirstFile(folder, name);
    for (;;) {
        errno = 0;
        dirent* entry = readdir(folder.mIterator);
        if (!entry) {
            int error = errno;
            endIteration(folder);
            return error ? getMacError(error) : kErrNoFile;
        }
        std::string n = entry->d_name;
        if (n == "." || n == "..")
            continue;
        name = fromPlatform(n.c_str(), int(n.size()));
        return 0;
    }
}

Folder::Folder(FileSpec& spec) : mData(new FolderData)
{
    mData->mSpec = &spec;
}

Folder::Folder(const Folder& other) : mData(new FolderData)
{
    mData->mSpec = other.mData->mSpec;
}

Folder& Folder::operator=(const Folder& other)
{
    if (this != &other) {
        delete mData;
        mData = new FolderData;
        mData->mSpec = other.mData->mSpec;
    }
    return *this;
}

Folder::~Folder()
{
    delete mData;
}

int Folder::create()
{
    // The folder's own path is a platform path: it is not decoded again.
    FileSpec local(mData->mSpec->getPath(), true);
    String name = local.getName();
    local.changePath(String(".."));
    if (local.getAttributes() & kAttrAlias) {
        FileSpec resolved;
        if (int code = local.resolve(resolved))
            return code;
        local = resolved;
        FileSpec child(local, name);
        *mData->mSpec = child;
    }
    return FileOSSpecific::makeDir(mData->mSpec->getData());
}

int Folder::open()
{
    return FileOSSpecific::run(mData->mSpec->getData());
}

int Folder::iterate(FileFilter& filter, int depth)
{
    FileSpec local;
    int code = mData->mSpec->resolve(local);
    String mask = filter.mMask;
    if (mask.isEmpty() || mask == String("*.*"))
        mask = "*";
    FolderData walk;
    walk.mSpec = &local;
    String name;
    if (code == 0)
        code = FileOSSpecific::getFirstFile(walk, name);
    String base = local.getAbsoluteURI(true);
    while (code == 0) {
        if (_testMask(name.units(), mask.units())) {
            String encoded = name;
            StringFormat::encodeURI(encoded, kUriKeep);
            FileSpec entry(base + "/" + encoded, false);
            if (filter.test(entry)) {
                if (!(entry.getAttributes() & kAttrFolder)) {
                    code = filter.fileAction(entry);
                } else {
                    code = filter.folderAction(entry);
                    if (code == 0 && depth > 0)
                        code = Folder(entry).iterate(filter, depth - 1);
                }
                if (code)
                    break;
            }
        }
        code = FileOSSpecific::getNextFile(walk, name);
    }
    if (code == kErrNoFile)
        code = 0;
    endIteration(walk);
    return code;
}

// ---- wrappers ----

FileWrapperData::~FileWrapperData()
{
    delete mFile;
    delete mFolder;
}

FileWrapper::FileWrapper() : mData(new FileWrapperData)
{
    FileUtils::getCurrentDir(mData->mSpec);
    mData->mSpec.tempName();
}

FileWrapper::FileWrapper(const String& text, bool isPath) : mData(new FileWrapperData)
{
    if (text.isEmpty()) {
        FileUtils::getCurrentDir(mData->mSpec);
        mData->mSpec.tempName();
    } else {
        mData->mSpec.setPath(text, isPath);
    }
}

FileWrapper::FileWrapper(const FileSpec& spec) : mData(new FileWrapperData)
{
    mData->mSpec = spec;
}

FileWrapper::FileWrapper(const FileWrapper& other) : Cloneable(), mData(new FileWrapperData)
{
    mData->mSpec = other.mData->mSpec;
    mData->mError = other.mData->mError;
}

FileWrapper& FileWrapper::operator=(const FileWrapper& other)
{
    if (this == &other)
        return *this;
    mData->mSpec = other.mData->mSpec;
    mData->mError = other.mData->mError;
    dropObjects();
    if (other.mData->mFile)
        mData->mFile = new File(*other.mData->mFile);
    if (other.mData->mFolder)
        mData->mFolder = new Folder(mData->mSpec);
    return *this;
}

FileWrapper::~FileWrapper()
{
    delete mData;
}

void FileWrapper::clone(Cloneable** copy, bool) const
{
    *copy = new FileWrapper(mData->mSpec);
}

void FileWrapper::dropObjects()
{
    delete mData->mFile;
    delete mData->mFolder;
    mData->mFile = nullptr;
    mData->mFolder = nullptr;
}

bool FileWrapper::checkError(int code)
{
    if (code == 0) {
        mData->mError.erase();
        return true;
    }
    QzGetErrorMsg(code, mData->mError);
    return false;
}

void FileWrapper::toFile()
{
    if (mData->mFile)
        return;
    delete mData->mFolder;
    mData->mFolder = nullptr;
    mData->mFile = new File(mData->mSpec);
}

void FileWrapper::toFolder()
{
    if (mData->mFolder)
        return;
    delete mData->mFile;
    mData->mFile = nullptr;
    mData->mFolder = new Folder(mData->mSpec);
}

void FileWrapper::encode(const String& in, String& out)
{
    out = in;
    if (!StringFormat::encodeURI(out, kUriKeep))
        out.erase();
}

void FileWrapper::decode(const String& in, String& out)
{
    out = in;
    if (!StringFormat::decodeURI(out))
        out.erase();
}

FileWrapper* FileWrapper::getSpecialDir(int n)
{
    FileSpec spec;
    if (FileUtils::getSpecialDir(n, spec) != 0)
        return nullptr;
    return new FileWrapper(spec);
}

FileWrapper* FileWrapper::getCurrentDir()
{
    FileSpec spec;
    if (FileUtils::getCurrentDir(spec) != 0)
        return nullptr;
    return new FileWrapper(spec);
}

String FileWrapper::getType() const
{
    FileSpec resolved;
    if (mData->mSpec.resolve(resolved) != 0)
        return String("????");
    return QzMakeString(resolved.getType());
}

String FileWrapper::getCreator() const
{
    FileSpec resolved;
    if (mData->mSpec.resolve(resolved) != 0)
        return String("????");
    return QzMakeString(resolved.getCreator());
}

bool FileWrapper::changePath(const String& text)
{
    // A closed stream does not hold the path; the object goes with the old path either way.
    if (!mData->mSpec.changePath(text))
        return false;
    dropObjects();
    return true;
}

bool FileWrapper::createAlias(const String& target, bool finderAlias)
{
    if (!checkError(mData->mSpec.createAlias(target, finderAlias)))
        return false;
    dropObjects();
    return true;
}

bool FileWrapper::setCurrentDir()
{
    return checkError(FileUtils::setCurrentDir(mData->mSpec));
}

bool FileWrapper::makeDir()
{
    toFolder();
    return checkError(mData->mFolder->create());
}

bool FileWrapper::rename(const String& newName)
{
    int code;
    if (newName.find(u'/') < 0) {
        code = FileUtils::rename(mData->mSpec, newName);
    } else {
        FileSpec target(newName, false);
        FileSpec oldParent;
        mData->mSpec.getParentSpec(oldParent);
        code = FileUtils::move(mData->mSpec, FileOSSpecific::path2uri(target.getParent(), false));
        if (code == 0) {
            code = FileOSSpecific::rename(mData->mSpec.getData(), target.getName());
            if (code != 0)
                FileOSSpecific::move(mData->mSpec.getData(), oldParent.getPath());
        }
    }
    if (code != 0)
        return checkError(code);
    dropObjects();
    return true;
}

bool FileWrapper::remove()
{
    return checkError(FileUtils::remove(mData->mSpec));
}

bool FileWrapper::open(const String& mode, const String* type, const String* creator)
{
    unsigned t = type ? QzGetFourByteConstant(*type) : 0;
    unsigned c = creator ? QzGetFourByteConstant(*creator) : 0;
    toFile();
    int code = mData->mFile->open(mode, t, c);
    if (code == 0) {
        // The own path is a platform path; reading it as URI text would decode its '%' signs.
        bool temporary = mData->mSpec.getData().mTemporary;
        mData->mSpec.setPath(mData->mSpec.getPath(), true);
        mData->mSpec.getData().mTemporary = temporary;
    }
    return checkError(code);
}

bool FileWrapper::close()
{
    toFile();
    return checkError(mData->mFile->close());
}

bool FileWrapper::flush()
{
    toFile();
    return checkError(mData->mFile->flush());
}

bool FileWrapper::read(int count, String& out)
{
    toFile();
    return checkError(mData->mFile->read(count, out));
}

bool FileWrapper::readln(String& out)
{
    toFile();
    return checkError(mData->mFile->readln(out));
}

int FileWrapper::readch()
{
    toFile();
    String out;
    if (!checkError(mData->mFile->read(1, out)) || out.isEmpty())
        return -1;
    return out[0];
}

bool FileWrapper::write(const String& text, bool convertLF)
{
    toFile();
    return checkError(mData->mFile->write(text, convertLF));
}

bool FileWrapper::seek(int64_t offset, int mode)
{
    toFile();
    return checkError(mData->mFile->seek(offset, mode));
}

bool FileWrapper::setSize(int64_t size)
{
    toFile();
    return checkError(mData->mFile->setSize(size));
}

int64_t FileWrapper::getSize()
{
    toFile();
    int64_t size = 0;
    return checkError(mData->mFile->getSize(size)) ? size : -1;
}

int64_t FileWrapper::tell()
{
    toFile();
    return mData->mFile->tell();
}

bool FileWrapper::eof()
{
    toFile();
    return mData->mFile->eof();
}

bool FileWrapper::isOpen()
{
    toFile();
    return mData->mFile->isOpen();
}

int FileWrapper::getLF()
{
    toFile();
    return mData->mFile->getLF();
}

void FileWrapper::setLF(int mode)
{
    toFile();
    mData->mFile->setLF(mode);
}

String FileWrapper::getEncoding()
{
    toFile();
    return mData->mFile->getEncoding();
}

void FileWrapper::setEncoding(const String& name)
{
    toFile();
    mData->mFile->setEncoding(name);
}

bool FileWrapper::copy(const String& target)
{
    toFile();
    return checkError(mData->mFile->copyTo(FileSpec(target, false)));
}

bool FileWrapper::execute()
{
    if (getAttributes() & kAttrFolder) {
        toFolder();
        return checkError(mData->mFolder->open());
    }
    if (!close())
        return false;
    toFile();
    return checkError(mData->mFile->execute());
}

bool FileWrapper::getFiles(TSimpleArray<FileWrapper>& list, const String* mask)
{
    list.clear();
    mData->mError.erase();
    if (!(getAttributes() & kAttrFolder)) {
        mData->mError = "NoDir=Not a directory";
        return false;
    }
    toFolder();
    QzFolderFilter filter(list, mask ? *mask : String("*"));
    int code = mData->mFolder->iterate(filter, 0);
    if (code != 0 && code != kErrNoFile)
        mData->mError = "IO=I/O error";
    return mData->mError.isEmpty();
}

}  // namespace QzCore
