#pragma once
// Go-between for the installer's UTF-8 text and the platform's string and property-list services.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/cfstring.h"
#include "platform/fs/plist.h"

using CFStringRef = platform::cf::StringRef;
using CFDictionaryRef = std::shared_ptr<const platform::plist::Dictionary>;
using CFMutableDictionaryRef = std::shared_ptr<platform::plist::Dictionary>;
using UniChar = uint16_t;

class MacUtils {
public:
    // Never null; throws "Unable to convert std::string to CFString." for text that is not UTF-8.
    static CFStringRef UTF8StdStringCreateCFStringRef(const std::string& text);
    static std::string CFStringRefToUTF8StdString(const CFStringRef& text);
    static std::vector<UniChar> UTF8StringToVectorUniChar(const std::string& text);
    static bool ConvertPOSIXNameToHFSName(const std::string& posixName, std::string& hfsName);

    static bool ReadPropertyListFile(const std::string& path, CFMutableDictionaryRef& out);
    static bool ReadPropertyListFile(const std::string& path, CFDictionaryRef& out);
    static bool WritePropertyListFile(const std::string& path, const CFDictionaryRef& dictionary);
    static bool GetPackageInfo(const std::string& path, unsigned long& type, unsigned long& creator);

    // The special folder of a domain (or, for other values, of a volume reference number).
    static bool StdStringFindFolder(int16_t domainOrVolume, uint32_t folderType, bool create, std::string& path);
};
