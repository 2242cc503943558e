#include "scriptcore/OSSpecific.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace QzCore {

namespace {
// The locale the environment asks for, as the C library would resolve it for a category.
const char* environmentLocale(const char* category) {
    for (const char* var : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) return value;
    }
    return nullptr;
}

bool isPlainC(const char* name) {
    return !name || !std::strcmp(name, "C") || !std::strcmp(name, "POSIX");
}
}  // namespace

String OSSpecific::getSystemEncoding() {
    // The codeset of the locale the environment names, asked of the C library through a locale
    // object of its own (the process's locale stays "C"); a locale that is not installed is read
    // from its name ("de_DE.ISO-8859-1@euro").
    std::string result = "UTF-8";
    const char* wanted = environmentLocale("LC_CTYPE");
    if (!isPlainC(wanted)) {
        locale_t loc = newlocale(LC_CTYPE_MASK, wanted, static_cast<locale_t>(0));
        if (loc) {
            const char* codeset = nl_langinfo_l(CODESET, loc);
            if (codeset && *codeset) result = codeset;
            freelocale(loc);
        } else {
            std::string name = wanted;
            size_t dot = name.find('.');
            if (dot != std::string::npos) {
                std::string codeset = name.substr(dot + 1, name.find('@', dot) - dot - 1);
                if (!codeset.empty()) result = codeset;
            }
        }
    }
    for (char& c : result) {
        if (c == '_') c = '-';
        else if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return String(result.c_str());
}

int OSSpecific::getSystemLF() {
    return 3;
}

int OSSpecific::getNumClass(const double& value) {
    if (std::isnan(value)) return 8;
    if (std::isinf(value)) return value > 0 ? 16 : 32;
    if (value == 0 && std::signbit(value)) return 64;
    return 1;
}

String OSSpecific::getLocale() {
    const char* wanted = environmentLocale("LC_MESSAGES");
    std::string name = isPlainC(wanted) ? std::string() : std::string(wanted);
    name = name.substr(0, name.find_first_of(".@"));
    bool code = name.size() == 2 || (name.size() == 5 && name[2] == '_');
    return String(code ? name.c_str() : "en_US");
}

void OSSpecific::appToFront() {
    // No window system to bring forward here.
}

}  // namespace QzCore
