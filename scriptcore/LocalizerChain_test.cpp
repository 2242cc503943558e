#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "scriptcore/Array.h"
#include "scriptcore/Localizer.h"
#include "scriptcore/Variant.h"
#include "scriptcore/testing/LibraryEnvironment.h"
#include "scriptcore/testing/TextOf.h"

using namespace QzCore;

namespace {

std::string text(const String& s)
{
    return QzCore::testing::textOf(s);
}

// Answers every hook with its own name, so that the test sees who was asked first.
class Named : public Localizer {
public:
    explicit Named(const char* name, bool answers = true) : mName(name), mAnswers(answers) {}
    bool localizeText(String& t) const override { return answer(t); }
    bool getDollarkey(String& t, const String& locale, const String&) const override
    {
        mLocaleSeen = locale;
        return answer(t);
    }
    bool localizedCaseConvert(String& t, bool) const override { return answer(t); }
    int localizedCompare(const String&, const String&) const override { return mAnswers ? 5 : kNotHandled; }
    bool getLocale(String& l) const override { return answer(l); }

    bool answer(String& t) const
    {
        ++mAsked;
        if (mAnswers)
            t = mName;
        return mAnswers;
    }
    const char* mName;
    bool mAnswers;
    mutable int mAsked = 0;
    mutable String mLocaleSeen;
};

class HostCallbacks : public Callbacks {
public:
    void getLocaleInfo(String& locale, String& info) override
    {
        locale = "de_DE";
        info = "x";
    }
    void* getDispatcherDictionary() override { return nullptr; }
    void getCurrentScriptFileName(String& name) override { name.clear(); }
};

}  // namespace

TEST(LocalizerChain, CurrentThenStackFromTheTop)
{
    Named bottom("bottom"), top("top"), current("current"), silent("silent", false);
    Localizer::push(bottom);
    Localizer::push(top);
    EXPECT_EQ(text(Localizer::localize(String("hello"), nullptr)), "top");
    Localizer::push(silent);
    EXPECT_EQ(text(Localizer::localize(String("hello"), nullptr)), "top") << "a silent localizer passes it on";
    EXPECT_EQ(silent.mAsked, 1);
    Localizer::set(&current);
    EXPECT_EQ(text(Localizer::localize(String("hello"), nullptr)), "current");
    EXPECT_EQ(Localizer::compare(String("a"), String("b")), 5);
    Localizer::set(nullptr);
    EXPECT_EQ(Localizer::get(), Localizer::getDefault());

    EXPECT_TRUE(Localizer::remove(top));
    EXPECT_FALSE(Localizer::remove(top));
    EXPECT_EQ(Localizer::pop(), &silent);
    EXPECT_EQ(Localizer::pop(), &bottom);
    EXPECT_EQ(Localizer::pop(), nullptr);
    EXPECT_EQ(Localizer::pop(), nullptr);
}

TEST(LocalizerChain, BuiltInAnswers)
{
    EXPECT_LT(Localizer::compare(String("B"), String("a")), 0) << "ordinal code units";
    EXPECT_EQ(Localizer::compare(String("same"), String("same")), 0);
    Named silent("silent", false);
    Localizer::push(silent);
    EXPECT_EQ(Localizer::compare(String("a"), String("b")), -1) << "0x7FFFFFFF is no answer";
    EXPECT_EQ(text(Localizer::caseConvert(String("MiXed"), true)), "mixed");
    EXPECT_EQ(text(Localizer::caseConvert(String("MiXed"), false)), "MIXED");
    Localizer::pop();

    const std::string locale = text(Localizer::getLocale());
    ASSERT_EQ(locale.size(), 5u) << locale;
    EXPECT_EQ(locale[2], '_');
}

TEST(LocalizerChain, Placeholders)
{
    Variant args[1] = {Variant("one")};
    Array list(args, 1);
    struct Case {
        const char* input;
        const char* output;
    } cases[] = {
        {"%1 and %2", "one and "}, {"100%%", "100%"}, {"%a stays", "%a stays"},
        {"end%", "end%"},          {"%01x", "onex"},  {"$$$/Core/Key=Got %1^n", "Got one\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(Localizer::localize(String(c.input), &list)), c.output) << c.input;
    EXPECT_EQ(text(Localizer::localize(String("%1!"), nullptr)), "!");
}

TEST(LocalizerChain, DollarkeysThroughTheChain)
{
    Named stacked("stacked");
    Localizer::push(stacked);
    String t("$$$/Area/Key=Default");
    Localizer::getDollarkey(t);
    EXPECT_EQ(text(t), "stacked");
    EXPECT_EQ(text(stacked.mLocaleSeen), text(Localizer::getLocale()));

    HostCallbacks host;
    Callbacks::set(&host);
    t = "$$$/Area/Key=Default";
    Localizer::getDollarkey(t);
    EXPECT_EQ(text(stacked.mLocaleSeen), "de_DE") << "the engine's locale comes first";
    Callbacks::set(nullptr);
    EXPECT_EQ(Callbacks::get(), nullptr);
    Localizer::pop();

    t = "$$$/Area/Key=Line^nNext\\tTab";
    Localizer::getDollarkey(t);
    EXPECT_EQ(text(t), "Line\nNext\tTab");
    t = "plain ^e";
    Localizer::getDollarkey(t);
    EXPECT_EQ(t.length(), 7);
    EXPECT_EQ(t[6], 0x00E9);
}

TEST(LocalizerChain, SystemLocaleNames)
{
    struct Case {
        const char* system;
        const char* locale;
    } cases[] = {
        {"EN", "en_US"},    {"da", "da_DK"},    {"ja", "ja_JP"},    {"ko", "ko_KR"},    {"fa", "ar_AR"},
        {"zh", "zh_CN"},    {"fr", "fr_FR"},    {"it", "it_IT"},    {"ar_EG", "ar_AE"}, {"zh_HK", "zh_TW"},
        {"zh_CN", "zh_CN"}, {"fr_CA", "fr_FR"}, {"de_AT", "de_DE"}, {"es_MX", "es_ES"}, {"pt_br", "pt_BR"},
        {"EN_gb", "en_GB"},
    };
    const char* saved = std::getenv("LC_ALL");
    const std::string before = saved ? saved : "";
    for (const Case& c : cases) {
        ::setenv("LC_ALL", c.system, 1);
        // The system locale is cached until the module stops.
        QzLocalizerSetup(false);
        QzLocalizerSetup(true);
        EXPECT_EQ(text(Localizer::getLocale()), c.locale) << c.system;
    }
    if (saved)
        ::setenv("LC_ALL", before.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    QzLocalizerSetup(false);
    QzLocalizerSetup(true);
}
