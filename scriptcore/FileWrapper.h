#pragma once
// The native objects behind script File and Folder objects: a FileSpec with a stream or a
// folder made on demand and the text of the last error; folder walks with wildcard masks.
#include "scriptcore/Error.h"
#include "scriptcore/File.h"
#include "scriptcore/WordArray.h"

struct __dirstream;

namespace QzCore {

class FileSpec;

// Decides which entries a walk visits and what it does with them.
class FileFilter : public Root {
public:
    FileFilter() : mMask("*.*") {}
    explicit FileFilter(const String& mask) : mMask(mask) {}
    ~FileFilter() override;
    virtual bool test(const FileSpec& entry);
    virtual int fileAction(const FileSpec& entry);
    virtual int folderAction(const FileSpec& entry);
    String mMask;
};

class FolderData : public Root {
public:
    ~FolderData() override;
    FileSpec* mSpec = nullptr;
    __dirstream* mIterator = nullptr;
    bool mIterating = false;
};

class Folder {
public:
    explicit Folder(FileSpec& spec);
    Folder(const Folder& other);
    Folder& operator=(const Folder& other);
    ~Folder();
    int create();
    int open();
    int iterate(FileFilter& filter, int depth);

private:
    FolderData* mData;
};

class FileWrapper;

class FileWrapperData : public Root {
public:
    ~FileWrapperData() override;
    FileSpec mSpec;
    File* mFile = nullptr;
    Folder* mFolder = nullptr;
    String mError;
};

class FileWrapper : public Cloneable {
public:
    FileWrapper();
    FileWrapper(const String& text, bool isPath);
    explicit FileWrapper(const FileSpec& spec);
    FileWrapper(const FileWrapper& other);
    FileWrapper& operator=(const FileWrapper& other);
    ~FileWrapper() override;
    void clone(Cloneable** copy, bool deep) const override;

    const FileSpec& getFileSpec() const { return mData->mSpec; }
    const String& getError() const { return mData->mError; }
    void setError(const String& text) { mData->mError = text; }
    bool checkError(int code);
    void toFile();
    void toFolder();

    static void encode(const String& in, String& out);
    static void decode(const String& in, String& out);
    static String getFileSystem() { return FileUtils::getFileSystem(); }
    static int getSystemLF() { return FileUtils::getSystemLF(); }
    static FileWrapper* getSpecialDir(int n);
    static FileWrapper* getTempDir() { return getSpecialDir(5); }
    static FileWrapper* getTrashDir() { return getSpecialDir(4); }
    static FileWrapper* getSystemDir() { return getSpecialDir(3); }
    static FileWrapper* getStartupDir() { return getSpecialDir(1); }
    static FileWrapper* getCurrentDir();

    String getPath() const { return mData->mSpec.getPath(); }
    String getResolvedPath() const { return mData->mSpec.getResolvedPath(); }
    String getDisplayName() const { return mData->mSpec.getDisplayName(); }
    String getAbsoluteURI(bool tilde) const { return mData->mSpec.getAbsoluteURI(tilde); }
    String getRelativeURI() const { return mData->mSpec.getRelativeURI(); }
    String getRelativeURI(const FileWrapper& base) const { return mData->mSpec.getRelativeURI(base.mData->mSpec); }
    int getAttributes(int* created = nullptr, int* modified = nullptr) const
    {
        return mData->mSpec.getAttributes(created, modified);
    }
    bool setAttributes(int bits) { return !mData->mSpec.setAttributes(short(bits)); }
    String getType() const;
    String getCreator() const;
    bool changePath(const String& text);
    bool createAlias(const String& target, bool finderAlias);
    bool setCurrentDir();
    bool makeDir();
    bool rename(const String& newName);
    bool remove();
    bool open(const String& mode, const String* type = nullptr, const String* creator = nullptr);
    bool close();
    bool flush();
    bool read(int count, String& out);
    bool readln(String& out);
    int readch();
    bool write(const String& text, bool convertLF = true);
    bool seek(int64_t offset, int mode);
    bool setSize(int64_t size);
    int64_t getSize();
    int64_t tell();
    bool eof();
    bool isOpen();
    int getLF();
    void setLF(int mode);
    String getEncoding();
    void setEncoding(const String& name);
    bool copy(const String& target);
    bool execute();
    // One new wrapper per matching entry (the caller owns them), files and folders alike.
    bool getFiles(TSimpleArray<FileWrapper>& list, const String* mask);

private:
    void dropObjects();
    FileWrapperData* mData;
};

// The four characters of a code, most significant first; "????" for 0.
String QzMakeString(unsigned code);
// A code from the low 8 bits of the first four characters; 0 for a shorter text.
unsigned QzGetFourByteConstant(const String& text);
// Wildcard match of a name ('*', '?'), without regard to case.
bool _testMask(const char16_t* name, const char16_t* mask);

}  // namespace QzCore
