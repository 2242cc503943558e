#pragma once
// File specs (FileSpec): the core's name for a file or folder, with the conversions between
// platform paths and the URI texts scripts use, and the platform file layer beneath them.
// Paths are POSIX paths taken byte for byte as the platform gives them (UTF-8 to UTF-16 only):
// names are not normalised, so two different files never answer to one name.
#include <cstdint>
#include <string>

#include "scriptcore/FileSpecData.h"

namespace QzCore {

class Array;
class FileFilter;
class FileData;
class FolderData;

class FileSpec {
public:
    FileSpec();
    FileSpec(const String& text, bool isPath);
    // `name` is taken as a platform name, not decoded.
    FileSpec(const FileSpec& folder, const String& name);
    // A copy never carries the delete-on-release mark: only the original deletes its file.
    FileSpec(const FileSpec& other);
    FileSpec& operator=(const FileSpec& other);
    // Adopts the record.
    explicit FileSpec(FileSpecData* data);
    ~FileSpec();

    void initData();
    void releaseData();

    bool setPath(const String& text, bool isPath);
    bool changePath(const String& text);
    String getPath() const { return mData->mPath; }
    String getName() const;
    String getExtension() const;
    String getRootName() const;
    String getParent() const;
    bool getParentSpec(FileSpec& out) const;
    String getAbsoluteURI(bool tilde) const;
    String getRelativeURI(const FileSpec& base) const;
    String getRelativeURI() const;
    // Turns a folder's file spec into a new, empty temporary file inside it, created exclusively
    // under the first free name tmp00000001, tmp00000002, ...; the file goes with the FileSpec.
    bool tempName();
    bool operator==(const FileSpec& other) const;

    // File-system operations; codes are the core's error codes.
    int getAttributes(int* created = nullptr, int* modified = nullptr) const;
    // True when the layer reported an error.
    bool setAttributes(short bits);
    unsigned getType() const;
    unsigned getCreator() const;
    int resolve(FileSpec& out) const;
    String getResolvedPath() const;
    String getDisplayName() const;
    int createAlias(const String& target, bool finderAlias);
    int setFSRef(const FSRef& folder, const String& name);
    int getFSRef(FSRef& ref) const;
    const FSRef* getFSRef() const;

    // Choice dialogs; false when the dialog could not run. A cancelled dialog changes nothing.
    bool chooseFile(const String& prompt, bool save, const String* types, FileFilter* filter, Array* results);
    bool chooseSaveFile(const String& prompt, const String* types, FileFilter* filter);
    bool chooseFolder(const String& prompt);

    FileSpecData& getData() { return *mData; }
    const FileSpecData& getData() const { return *mData; }

private:
    FileSpecData* mData;
};

// Attribute bits of getAttributes.
enum : int {
    kAttrVolume = 1,
    kAttrFolder = 2,
    kAttrFile = 4,
    kAttrAlias = 8,
    kAttrHidden = 16,
    kAttrReadOnly = 32,
    kAttrPackage = 64,
};

// Core codes of the file layer.
enum : int {
    kErrCannotExecute = 32,
    kErrNoFile = 48,
    kErrFileExists = 49,
    kErrNotOpen = 50,
    kErrReadPastEOF = 51,
    kErrIO = 52,
    kErrPermission = 53,
};

// The characters path2uri leaves as they are when it percent-encodes a path.
inline constexpr const char* kUriKeep = "-_.!~*'();/?:@&=+$,#";

class FileOSSpecific {
public:
    // Paths and conversions.
    static bool setupDataFromPath(FileSpecData& data);
    static String uri2path(const String& text);
    static String path2uri(const String& path, bool tilde);
    static bool isEqual(const FileSpecData& a, const FileSpecData& b);
    static int getCurrentDir(FileSpecData& data);
    static int setCurrentDir(const FileSpecData& data);
    static char getPathSeparator() { return '/'; }
    static String getFullPath(const String& path) { return path; }
    // The record names the platform path it is given; the temporary mark and missing element go.
    static void setupPathFromPlatform(FileSpecData& data, const char* utf8Path);

    // The file system.
    static int getAttributes(const FileSpecData& data, int* created, int* modified);
    static int setAttributes(const FileSpecData& data, short bits);
    static int getTypeAndCreator(const FileSpecData& data, unsigned& type, unsigned& creator);
    static int setTypeAndCreator(const FileSpecData& data, unsigned type, unsigned creator);
    static int setSize(const FileSpecData& data, int64_t size);
    static int remove(FileSpecData& data);
    static int removeDir(FileSpecData& data);
    static int rename(FileSpecData& data, const String& nameOrPath);
    static int move(FileSpecData& data, const String& folderPath);
    static int makeDir(FileSpecData& data);
    static int createAlias(FileSpecData& data, const String& target, bool finderAlias);
    static int resolveAlias(const FileSpecData& data, FileSpecData& out);
    static int run(const FileSpecData& data);
    static String getDisplayName(const FileSpecData& data);
    static int getSpecialDir(int n, FileSpecData& data);
    static String getFileSystemName();
    // A platform result (errno value) as a core code.
    static int getMacError(long result);

    // Streams and folders.
    static int open(FileData& file, const char* mode);
    static int getFirstFile(FolderData& folder, String& name);
    static int getNextFile(FolderData& folder, String& name);

    // Choice dialogs.
    static bool chooseFile(const String& prompt, int kind, const String* types, FileFilter* filter,
                           FileSpecData& data, Array* results);
    static bool chooseFolder(const String& prompt, FileSpecData& data);
};

class FileUtils {
public:
    static String getFileSystem() { return FileOSSpecific::getFileSystemName(); }
    static char getPathSeparator() { return '/'; }
    static int getSpecialDir(int n, FileSpec& spec) { return FileOSSpecific::getSpecialDir(n, spec.getData()); }
    static int getStartupDir(FileSpec& spec) { return getSpecialDir(1, spec); }
    static int getSystemDir(FileSpec& spec) { return getSpecialDir(3, spec); }
    static int getTrashDir(FileSpec& spec) { return getSpecialDir(4, spec); }
    static int getTempDir(FileSpec& spec) { return getSpecialDir(5, spec); }
    static int getAppDataDir(FileSpec& spec) { return getSpecialDir(6, spec); }
    static int getUserDataDir(FileSpec& spec) { return getSpecialDir(7, spec); }
    static int getSystemLF();
    static int rename(FileSpec& spec, const String& name);
    static int move(FileSpec& spec, const String& folder);
    static int remove(FileSpec& spec);
    static void appToFront();
    static int getCurrentDir(FileSpec& spec);
    static int setCurrentDir(const FileSpec& spec);
};

// The start-up and home folders the library recorded at start (empty outside its run).
const String& startupDirPath();
const String& homeDirPath();

// Text conversions between the core's UTF-16 and the platform's UTF-8.
std::string toPlatform(const String& text);
String fromPlatform(const char* utf8, int n = -1);

}  // namespace QzCore

void QzFileOSSpecificSetup(bool init);
void QzFileOSSpecificSetStartup(const char* path);
