#pragma once
// A small object model of the file system: each object names one item by its parent object and
// its own name, whether or not the item exists. Equal objects are shared through a registry and
// counted by reference; DiskObjRef is the handle that holds one reference.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "uploadagent/utils/FolderFinder.h"

struct DiskDate {
    uint16_t year = 1904;
    uint8_t month = 1;
    uint8_t day = 1;
    uint32_t seconds = 0;  // of the day, 0 to 86399

    // Adds seconds and carries them into days, months and years.
    void Normalise(int64_t addSeconds = 0);
    void Set(int year, int month, int day, int hours, int minutes, int secs);
    static DiskDate FromSeconds1904(uint64_t seconds);
    uint64_t ToSeconds1904() const;
    static DiskDate Now();
    static DiskDate FromTime(int64_t unixSeconds);  // local time
    int64_t ToTime() const;
    bool operator==(const DiskDate& o) const = default;
};

// Cuts UTF-8 text to at most `limit` bytes without splitting a character.
std::string TruncateUTF8(const std::string& text, size_t limit);

class IntDiskObj {
public:
    IntDiskObj(IntDiskObj* parent, const std::string& name);
    IntDiskObj(const IntDiskObj& other);
    IntDiskObj& operator=(const IntDiskObj&) = delete;
    virtual ~IntDiskObj();

    // Factories: every result is interned and carries one reference for the caller.
    static IntDiskObj* FromPath(const std::string& path);
    static IntDiskObj* FromFSRef(const FSRef& ref);
    // The item a file spec names, whether or not it exists.
    static IntDiskObj* FromFSSpec(const FSSpec& spec);
    static IntDiskObj* Child(IntDiskObj* parent, const std::string& name);
    static IntDiskObj* MakeUniqueChild(IntDiskObj* parent, const std::string& prefix, const std::string& extension);
    static IntDiskObj* FromPersistentString(const std::string& text);
    // Releases the first registered object until the registry is empty.
    static void Purge();
    static size_t RegistrySize();

    void Retain();
    void Release();
    uint32_t RefCount() const { return mRefCount; }

    bool Equals(const IntDiskObj& other) const;
    bool IsValid() const;
    int32_t Refresh();
    bool GetFSRef(FSRef& ref) const;
    // Also for an item that does not exist when its parent resolves.
    bool GetFSSpec(FSSpec& spec) const;
    std::string GetPOSIXPath() const;
    std::string ToPersistentString() const;
    bool MakeNameUnique();

    IntDiskObj* Parent() const { return mParent; }
    const std::string& Name() const { return mName; }
    bool Exists() const { return mExists; }
    bool IsFolder() const { return mIsFolder; }
    const DiskDate& CreationDate() const { return mCreated; }
    const DiskDate& ModificationDate() const { return mModified; }
    void SetDates(const DiskDate& created, const DiskDate& modified);
    uint32_t Creator() const { return mCreator; }
    uint32_t FileType() const { return mFileType; }
    uint16_t FinderFlags() const { return mFinderFlags; }

    // Items
    bool CreateFile();
    bool CreateFolder();
    bool Delete();
    void Rename(const std::string& newName);
    bool SetFinderFlags(uint16_t flags);
    bool SetFileType(uint32_t type);
    bool SetCreator(uint32_t creator);
    bool Lock();
    bool Unlock();
    uint64_t GetDataForkSize() const;
    uint64_t GetResourceForkSize() const;
    std::string GetComment() const;
    void SetComment(const std::string& text);
    // The name as a length-prefixed text of at most 63 bytes.
    bool GetHFSName(unsigned char name[64]) const;
    // Resource forks are not carried on Linux: never needed.
    bool NeedsResourceFork() const { return false; }

    struct FileInfo {
        uint16_t finderFlags = 0;
        int16_t locationV = 0, locationH = 0;  // not kept on Linux: read as 0, written nowhere
        bool locked = false;
        uint64_t dataLength = 0;
        uint64_t resourceLength = 0;
        DiskDate created, modified;
    };
    // A folder gives true without output.
    bool GetFileInfo(FileInfo& info) const;
    bool SetFileInfo(const FileInfo& info);
    // Mode, Finder information, lock and modification date of source onto destination.
    static bool CopyCatalogInfo(IntDiskObj& destination, const IntDiskObj& source);

    // Forks: one open at a time. Resource forks are not carried on Linux.
    bool OpenDataFork(bool write);
    bool OpenResourceFork(bool write);
    bool CloseFork(bool setDates);
    bool ReadFork(uint32_t& count, void* buffer);
    bool WriteFork(uint32_t& count, const void* buffer);
    bool SetForkPosition(uint64_t offset);
    uint64_t GetForkPosition() const;
    bool SetForkSize(uint64_t size);
    bool ReadForkAt(uint64_t offset, uint32_t& count, void* buffer);
    bool WriteForkAt(uint64_t offset, uint32_t& count, const void* buffer);

private:
    friend class DiskObjRef;
    static IntDiskObj* Intern(IntDiskObj* fresh);
    void ClearCache();
    bool writeFinderInfo();

    uint32_t mRefCount = 1;
    IntDiskObj* mParent = nullptr;
    std::string mName;
    DiskDate mCreated, mModified;
    uint32_t mCreator = 0, mFileType = 0;
    uint16_t mFinderFlags = 0;
    int mOpenFork = 0;  // descriptor + 1; 0 when no fork is open
    bool mIsFolder = false;
    bool mExists = false;
};

class CopyObserver;

class DiskObjRef {
public:
    DiskObjRef() = default;
    explicit DiskObjRef(IntDiskObj* adopted) : mObject(adopted) {}
    DiskObjRef(const DiskObjRef& other);
    DiskObjRef& operator=(const DiskObjRef& other);
    ~DiskObjRef();

    IntDiskObj* get() const { return mObject; }
    IntDiskObj* operator->() const { return mObject; }
    explicit operator bool() const { return mObject != nullptr; }
    void Reset();

    bool SetFromPath(const std::string& path);
    bool SetFromFSRef(const FSRef& ref);
    bool SetFromFSSpec(const FSSpec& spec);
    bool SetToChild(const DiskObjRef& parent, const std::string& name);
    bool SetToUniqueChild(const DiskObjRef& parent, const std::string& prefix, const std::string& extension);
    bool SetFromPersistentString(const std::string& text);
    bool GetFSRef(FSRef& ref) const;
    bool GetFSSpec(FSSpec& spec) const;
    bool ToPersistentString(std::string& text) const;

    bool BeginIteration();
    DiskObjRef NextChild();
    uint64_t CountItems() const;
    uint64_t TotalSize() const;
    bool MakeUnique();
    bool DeleteTree(bool unlock);
    static bool CopyTo(const DiskObjRef& source, const DiskObjRef& destinationFolder, CopyObserver* observer);
    static bool Exchange(DiskObjRef& first, DiskObjRef& second);

    // The standard file dialogs of the user-interface layer; none when the user cancels.
    static DiskObjRef ChooseFile(const std::string& message);
    static DiskObjRef ChooseFolder(const std::string& message, const std::string& title);
    static DiskObjRef ChooseObject(const std::string& message);
    static DiskObjRef PutFile(const std::string& message, const std::string& defaultName, const std::string& extension);
    // The name PutFile suggests for a default name and an extension.
    static std::string SuggestedSaveName(const std::string& defaultName, const std::string& extension);

private:
    void adopt(IntDiskObj* object);
    // One level of CopyTo; the whole copy is reported complete once, at the top.
    static bool copyItem(const DiskObjRef& source, const DiskObjRef& destinationFolder, CopyObserver* observer,
                         bool top);
    IntDiskObj* mObject = nullptr;
    struct Iteration;
    std::shared_ptr<Iteration> mIteration;
};

// Streams: a handle as its persistent string between "|:|" and ":|:".
std::ostream& operator<<(std::ostream& os, const DiskObjRef& ref);
std::istream& operator>>(std::istream& is, DiskObjRef& ref);

class CopyObserver {
public:
    virtual ~CopyObserver() = default;
    virtual bool FileProgress(const DiskObjRef& source, uint64_t bytes) = 0;  // true cancels
    virtual bool FolderStart(const DiskObjRef& source) = 0;                   // true cancels
    virtual void FolderFinished(const DiskObjRef& source) = 0;
    virtual void CopyComplete() = 0;
};
