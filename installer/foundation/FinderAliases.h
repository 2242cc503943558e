#pragma once
// Finder aliases, display attributes and the Finder refresh on Linux: an alias is a symbolic
// link; the Finder flags live in the extended attribute "user.velmor.FinderInfo" (32 bytes laid
// out as the Finder's information, flags big-endian at offset 8); there is no Finder to refresh.
// These belong with FileSystemUtilsMac and MacUtils, whose headers are kept elsewhere.
#include <cstdint>
#include <string>

#include "installer/foundation/FileSystemPath.h"

namespace FinderAliases {

// Display attribute bits.
inline constexpr unsigned long kDisplayAttributeIsInvisible = 1;
inline constexpr unsigned long kDisplayAttributeHasCustomIcon = 2;

bool IsMacAlias(const FileSystemPath& path, bool& isAlias);
// The alias's own target, not following further aliases; false for anything but an alias whose
// target exists.
bool GetMacAliasTarget(const FileSystemPath& alias, FileSystemPath& target);
// False when something already stands at the alias path or the target does not exist. Icons are
// resource data, which this platform does not carry: an icon source must exist but is not copied.
bool CreateMacAlias(const FileSystemPath& alias, const FileSystemPath& target, const FileSystemPath* iconSource);
// Points an existing alias at a new target, replacing it in one step.
bool RetargetMacAlias(const FileSystemPath& alias, const FileSystemPath& newTarget);

bool GetDisplayAttributes(const FileSystemPath& path, unsigned long& attributes);
bool SetDisplayAttributes(const FileSystemPath& path, unsigned long values, unsigned long mask);

// Item and path-chain refreshes: there is no Finder; they log that at DEBUG level and succeed.
bool RefreshItemInFinder(const FileSystemPath& path);
bool RefreshInFinder(const FileSystemPath& path);
// Asking the Finder to make an alias is not available: the Mac's "unimplemented" error (-4).
int16_t CreateAliasWithFinder(const FileSystemPath& target, const FileSystemPath& folder, const std::string& name);

}  // namespace FinderAliases
