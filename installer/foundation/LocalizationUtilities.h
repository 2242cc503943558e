#pragma once
// The language of the installer's own user interface, and language tags turned into the
// installer's locale codes ("en_US", "fr_FR", "ja_JP", "ko_KR").
#include <string>

class LocalizationUtilities {
public:
    // "VELMOR_LANGUAGE_ISO" of the main bundle's "Localizable" string table, "en_US" when the key
    // is missing; false without a main bundle.
    static bool GetUserInterfaceLanguage(std::string& out);
    // The same for the bundle folder given (…/Name.app).
    static bool GetUserInterfaceLanguage(const std::string& bundleFolder, std::string& out);
    static std::string Convert1766ToVelmorLanguage(const std::string& tag);
};
