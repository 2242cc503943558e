#pragma once
// Folder tokens ("ProgramFiles", "VelmorCommon", "UserPreferences", ...) to this machine's folders.
#include <string>

#include "installer/foundation/FileSystemPath.h"

class FolderResolver {
public:
    // The token's folder, made when missing; false (out untouched) for unknown tokens or failures.
    static bool ExpandPathKey(const std::string& token, FileSystemPath& out);
};
