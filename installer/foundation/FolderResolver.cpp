#include "installer/foundation/FolderResolver.h"

#include "installer/foundation/MacUtils.h"
#include "platform/folders.h"

namespace {

constexpr int16_t kLocalDomain = -32765;
constexpr int16_t kUserDomain = -32763;

struct Row {
    const char* token;
    int16_t domain;
    uint32_t type;
    const char* segment;
};

const Row kTokens[] = {
    {"VelmorCommon", kLocalDomain, platform::folder::ApplicationSupport, "Velmor"},
    {"VelmorProgramFiles", kLocalDomain, platform::folder::Applications, nullptr},
    {"Common", kLocalDomain, platform::folder::ApplicationSupport, nullptr},
    {"ProgramFiles", kLocalDomain, platform::folder::Applications, nullptr},
    {"SharedApplicationData", kLocalDomain, platform::folder::ApplicationSupport, nullptr},
    {"SharedDocuments", kLocalDomain, platform::folder::SharedUserData, nullptr},
    {"Utilities", kLocalDomain, platform::folder::Utilities, nullptr},
    {"FontsFolder", kLocalDomain, platform::folder::Fonts, nullptr},
    {"Library", kLocalDomain, platform::folder::Library, nullptr},
    {"ScriptingAdditions", kLocalDomain, platform::folder::ScriptingAdditions, nullptr},
    {"InternetPlugins", kLocalDomain, platform::folder::InternetPlugins, nullptr},
    {"ColorSyncProfiles", kLocalDomain, platform::folder::ColorSyncProfiles, nullptr},
    {"UserInternetPlugins", kUserDomain, platform::folder::InternetPlugins, nullptr},
    {"UserPreferences", kUserDomain, platform::folder::Preferences, nullptr},
};

}  // namespace

bool FolderResolver::ExpandPathKey(const std::string& token, FileSystemPath& out) {
    for (const Row& row : kTokens) {
        if (token != row.token) continue;
        std::string folder;
        if (!MacUtils::StdStringFindFolder(row.domain, row.type, true, folder)) return false;
        FileSystemPath path(folder);
        if (row.segment != nullptr) path.AppendUTF8Segment(row.segment);
        out = path;
        return true;
    }
    return false;
}
