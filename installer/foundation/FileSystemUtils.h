#pragma once
// The installer's file-system operations: questions about an entry, listing, creation, reading,
// copying, moving, aside copies and moves, swapping, links and temporary names.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "installer/foundation/FileSystemPath.h"

class FileSystemUtils {
public:
    // Validation codes of a full path text.
    enum { kValidPath = 0, kInvalidCharacters = 1, kPathTooLong = 2, kNotFullPath = 3 };
    static int ValidateUTF8FullPathString(const std::string& text);
    static int ValidateNativeFullPathString(const std::string& text) { return ValidateUTF8FullPathString(text); }

    static bool Exists(const FileSystemPath& path);
    static bool IsDirectory(const FileSystemPath& path, bool& isDirectory);
    static bool DeleteFile(const FileSystemPath& path);
    static bool SetWorkingDirectory(const FileSystemPath& path);
    static bool ChildrenForDirectory(const FileSystemPath& path, std::vector<FileSystemPath>& children);
    static bool LoadFileContents(const FileSystemPath& path, std::vector<unsigned char>& contents);

    static bool GetTempDirectory(FileSystemPath& out);
    // Creates an empty file (mode 0600) under a new ".tempXXXXXX" name in the folder.
    static bool TempFilenameInDirectory(const FileSystemPath& folder, FileSystemPath& out);

    static bool CopyFile(const FileSystemPath& source, const FileSystemPath& destination);
    static bool MoveFile(const FileSystemPath& source, const FileSystemPath& destination);
    static bool CopyFileToTemp(const FileSystemPath& source, FileSystemPath& out);
    // Throws std::runtime_error only when the files cannot be put back as they were.
    static bool SwapFiles(const FileSystemPath& first, const FileSystemPath& second);

    // Reserved for tokens inside a longer path: expands nothing and answers false.
    static bool ExpandInlineFolderTokens(const std::string& text, FileSystemPath& out);
};

class FileSystemUtilsMac {
public:
    static bool IsRegularFile(const FileSystemPath& path, bool& isRegular);
    static bool IsSymlink(const FileSystemPath& path, bool& isSymlink);
    static bool GetDataLength(const FileSystemPath& path, uint64_t& length);
    static bool GetMode(const FileSystemPath& path, unsigned short& mode);
    static bool GetOwnerGroup(const FileSystemPath& path, unsigned int& owner, unsigned int& group);

    static bool SetMode(const FileSystemPath& path, unsigned short mode);
    static bool SetOwnerGroup(const FileSystemPath& path, unsigned int owner, unsigned int group);
    static bool DeleteDirectory(const FileSystemPath& path);
    static bool CreateSymlink(const FileSystemPath& path, const std::string& target);
    static bool GetSymlinkDestination(const FileSystemPath& path, std::string& target);
    static bool CreateDirectory(const FileSystemPath& path, unsigned short mode, bool force);
    static bool CreateDirectoryPath(const FileSystemPath& path, unsigned short mode, bool force);
    static bool CreateTemporaryDirectory(FileSystemPath& out);

    static bool MoveFileToSiblingTemp(const FileSystemPath& source, FileSystemPath& out);
    static bool MoveFileToTemp(const FileSystemPath& source, FileSystemPath& out);

    // Appends one volume per mounted file system.
    static bool GetAllVolumes(std::vector<std::shared_ptr<FileSystemVolume>>& volumes);
};
