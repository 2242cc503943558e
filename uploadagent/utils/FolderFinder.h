#pragma once
// Standard folders by a small fixed set of identifiers, and conversions between the agent's
// UTF-8 POSIX paths and the other forms its utilities use. A file reference here is an item
// that exists at a path (the link itself for a symbolic link).
#include <cstdint>
#include <string>
#include <vector>

struct FSRef {
    std::string path;  // absolute POSIX path of an existing item
};

// A file spec: the folder that holds an item and the item's name. Unlike a file
// reference it may name an item that does not exist (its folder must).
struct FSSpec {
    std::string parent;  // absolute POSIX path of the holding folder; empty for the root "/"
    std::string name;    // the item's name; "/" for the root
};

using PathBytes = std::vector<uint8_t>;
using UniChars = std::vector<char16_t>;

enum FolderID {
    kTemporaryItemsFolder = 0,  // emptied at the next restart
    kUserTemporaryFolder = 1,
    kDesktopFolder = 2,
    kDocumentsFolder = 3,
    kCachesFolder = 4,
    kPreferencesFolder = 5,
    kUserApplicationSupportFolder = 6,
    kApplicationSupportFolder = 7,
    kSharedApplicationSupportFolder = 8,
    kFontsFolder = 9,
    kSystemFolder = 10,
    kUtilitiesFolder = 11,
    kRootFolder = 12,
};

namespace FolderFinder {
bool GetFolderPath(FolderID id, std::string& path, bool create);
}

bool PathToFSRef(const std::string& path, FSRef& ref);
// The FSSpec of an existing item.
bool PathToFSSpec(const std::string& path, FSSpec& spec);
bool FSRefToPath(const FSRef& ref, std::string& path);
// The path of the item a file spec names; false when the item does not exist.
bool FSSpecToPath(const FSSpec& spec, std::string& path);
int32_t FSRefToPathBytes(const FSRef& ref, PathBytes& path);

bool UTF8ToUniChars(const char* text, UniChars& out);
bool PascalStringToUniChars(const unsigned char* text, UniChars& out);
bool UniCharsToUTF8(const UniChars& in, std::string& out);
// The platform's string objects are UTF-16 texts here. An empty text gives false and leaves
// the output alone.
bool CFStringToUTF8(const UniChars& text, std::string& out);
// Appends one code point in UTF-8.
void AppendUTF8(std::string& out, uint32_t c);

// The name of the volume that holds "/", as the first part of an HFS-style path.
extern const char* const kStartupVolumeName;

// Path styles: POSIX ("/a/b") and HFS (":"-separated, volume first).
enum PathStyle { kPOSIXPathStyle = 0, kHFSPathStyle = 1 };
bool ConvertPathStyle(PathStyle from, const PathBytes& in, PathStyle to, PathBytes& out, bool isFolder);
bool DisplayPathForPath(const std::string& path, std::string& display);
