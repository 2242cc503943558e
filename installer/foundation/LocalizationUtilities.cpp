#include "installer/foundation/LocalizationUtilities.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/fs/plist.h"

namespace {

const std::map<std::string, std::string>& GetVelmorLanguageConversionTable() {
    static const std::map<std::string, std::string> table{
        {"en", "en_US"}, {"en-us", "en_US"}, {"en_US", "en_US"}, {"en_us", "en_US"},
        {"fr", "fr_FR"}, {"fr-fr", "fr_FR"}, {"fr_FR", "fr_FR"}, {"fr_fr", "fr_FR"},
        {"ja", "ja_JP"}, {"ja-jp", "ja_JP"}, {"ja_JP", "ja_JP"}, {"ja_jp", "ja_JP"},
        {"ko", "ko_KR"}, {"ko-kr", "ko_KR"}, {"ko_KR", "ko_KR"}, {"ko_kr", "ko_KR"},
    };
    return table;
}

const char* const kDefaultLanguage = "en_US";

bool IsFolder(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The bundle that holds this program: …/Name.app/Contents/MacOS/program.
bool MainBundleFolder(std::string& out) {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return false;
    std::string program(buffer, size_t(n));
    const std::string marker = "/Contents/MacOS/";
    size_t at = program.rfind(marker);
    if (at == std::string::npos || program.find('/', at + marker.size()) != std::string::npos) return false;
    out = program.substr(0, at);
    return IsFolder(out);
}

// Localisations in the order the user prefers them (LANGUAGE, then the message locale), then the
// development localisation.
std::vector<std::string> PreferredLocalizations() {
    std::vector<std::string> names;
    auto add = [&names](std::string name) {
        name = name.substr(0, name.find_first_of(".@"));
        if (name.empty() || name == "C" || name == "POSIX") return;
        names.push_back(name);
        size_t cut = name.find_first_of("_-");
        if (cut != std::string::npos) names.push_back(name.substr(0, cut));
    };
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string text(list);
        for (size_t start = 0; start <= text.size();) {
            size_t end = text.find(':', start);
            if (end == std::string::npos) end = text.size();
            add(text.substr(start, end - start));
            start = end + 1;
        }
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            add(value);
            break;
        }
    }
    names.insert(names.end(), {"en", "English", "Base"});
    return names;
}

}  // namespace

bool LocalizationUtilities::GetUserInterfaceLanguage(std::string& out) {
    std::string bundle;
    if (!MainBundleFolder(bundle)) return false;
    return GetUserInterfaceLanguage(bundle, out);
}

bool LocalizationUtilities::GetUserInterfaceLanguage(const std::string& bundleFolder, std::string& out) {
    if (!IsFolder(bundleFolder)) return false;
    std::string resources = bundleFolder + "/Contents/Resources/";
    std::string language = kDefaultLanguage;
    for (const auto& name : PreferredLocalizations()) {
        std::string folder = resources + name + ".lproj";
        if (!IsFolder(folder)) continue;
        auto table = platform::plist::readFile(folder + "/Localizable.strings");
        if (table && table->kind() == platform::plist::Value::Kind::Dictionary) {
            auto found = table->dictionary().find("VELMOR_LANGUAGE_ISO");
            if (found != table->dictionary().end() && found->second.kind() == platform::plist::Value::Kind::String)
                language = found->second.string();
        }
        break;
    }
    out = language;
    return true;
}

std::string LocalizationUtilities::Convert1766ToVelmorLanguage(const std::string& tag) {
    const auto& table = GetVelmorLanguageConversionTable();
    auto lookup = [&table](const std::string& key, std::string& code) {
        auto found = table.find(key);
        if (found == table.end()) return false;
        code = found->second;
        return true;
    };
    std::string code;
    std::string key = tag;
    if (lookup(key, code)) return code;
    if (key.size() >= 6) {
        key.resize(5);
        if (lookup(key, code)) return code;
    }
    for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lookup(key, code)) return code;
    if (key.size() > 2) {
        key.resize(2);
        if (lookup(key, code)) return code;
    }
    return kDefaultLanguage;
}
