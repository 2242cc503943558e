#include "scriptcore/OSSpecific.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "scriptcore/testing/LibraryEnvironment.h"

using QzCore::OSSpecific;
using QzCore::String;

namespace {

std::string ascii(const String& s) {
    std::string out;
    for (int i = 0; i < s.length(); ++i) out.push_back(static_cast<char>(s[i]));
    return out;
}

// Sets the locale variables for one case and puts the old values back.
class LocaleVariables {
public:
    LocaleVariables(const char* all, const char* lang) {
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            mSaved.push_back({name, value ? value : "", value != nullptr});
            unsetenv(name);
        }
        if (all) setenv("LC_ALL", all, 1);
        if (lang) setenv("LANG", lang, 1);
    }
    ~LocaleVariables() {
        for (const auto& v : mSaved) {
            if (v.set) setenv(v.name, v.value.c_str(), 1);
            else unsetenv(v.name);
        }
    }

private:
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> mSaved;
};

}  // namespace

TEST(OSSpecific, NumberClasses) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int numClass;
    } cases[] = {{-0.0, 64}, {0.0, 1}, {-1.5, 1}, {1e308, 1}, {inf, 16}, {-inf, 32},
                 {std::numeric_limits<double>::quiet_NaN(), 8}, {std::numeric_limits<double>::denorm_min(), 1}};
    for (const Case& c : cases) EXPECT_EQ(OSSpecific::getNumClass(c.value), c.numClass) << c.value;
}

TEST(OSSpecific, LineEndIsLineFeed) {
    EXPECT_EQ(OSSpecific::getSystemLF(), 3);
}

TEST(OSSpecific, SystemEncodingFollowsTheEnvironment) {
    {
        LocaleVariables env(nullptr, nullptr);
        EXPECT_EQ(ascii(OSSpecific::getSystemEncoding()), "UTF-8");
    }
    {
        LocaleVariables env("C", nullptr);
        EXPECT_EQ(ascii(OSSpecific::getSystemEncoding()), "UTF-8");
    }
    {
        LocaleVariables env("C.UTF-8", nullptr);
        EXPECT_EQ(ascii(OSSpecific::getSystemEncoding()), "UTF-8");
    }
    // An installed locale answers with the C library's codeset; one that is not installed is read
    // from its name, and without a codeset in the name it is UTF-8.
    struct Case {
        const char* lang;
        const char* installed;
        const char* fromName;
    } cases[] = {{"de_DE.iso_8859-15@euro", "ISO-8859-15", "ISO-8859-15"},
                 {"en_US.utf8", "UTF-8", "UTF8"},
                 {"de_DE", "ISO-8859-1", "UTF-8"},
                 {"C.utf8", "UTF-8", "UTF8"}};
    for (const Case& c : cases) {
        locale_t loc = newlocale(LC_CTYPE_MASK, c.lang, static_cast<locale_t>(0));
        const bool installed = loc != static_cast<locale_t>(0);
        if (installed) freelocale(loc);
        LocaleVariables env(nullptr, c.lang);
        EXPECT_EQ(ascii(OSSpecific::getSystemEncoding()), installed ? c.installed : c.fromName) << c.lang;
    }
}

TEST(OSSpecific, LocaleIsACodeOrEnglish) {
    struct Case {
        const char* lang;
        const char* locale;
    } cases[] = {{"pt_BR.UTF-8", "pt_BR"}, {"de", "de"}, {"German", "en_US"}, {"fr_FR@euro", "fr_FR"},
                 {"C", "en_US"}, {nullptr, "en_US"}};
    for (const Case& c : cases) {
        LocaleVariables env(nullptr, c.lang);
        EXPECT_EQ(ascii(OSSpecific::getLocale()), c.locale) << (c.lang ? c.lang : "(unset)");
    }
}
