#include "scriptcore/Localizer.h"

#include <gtest/gtest.h>

#include <string>

#include "scriptcore/testing/LibraryEnvironment.h"

using QzCore::Localizer;
using QzCore::String;

namespace {

std::u16string units(const String& s) {
    return std::u16string(s.units(), static_cast<size_t>(s.length()));
}

class Translator : public Localizer {
public:
    bool getDollarkey(String& text, const String&, const String&) const override {
        if (text.cmp("$$$/Test/Greeting=Hello") != 0) return false;
        text = "Hallo";
        return true;
    }
};

}  // namespace

TEST(LocalizerDollarkey, DefaultTextAndEscapes) {
    struct Case {
        const char16_t* input;
        const char16_t* output;
    } cases[] = {
        {u"$$$/Core/Key=Hello", u"Hello"},
        {u"$$$/Core/Key=Line^nNext", u"Line\nNext"},
        {u"$$$/Core/Key=a=b", u"a=b"},
        {u"$$$/Core/NoDefault", u""},
        {u"plain ^D and \\t", u"plain \u00B0 and \t"},
        {u"^Q^A^^^z\\q^", u"\"'^^zq^"},
        {u"$$$/Core/Key=^[x^]^{y^}^T", u"\u201Cx\u201D\u2018y\u2019\u2122"},
    };
    for (const Case& c : cases) {
        String text(c.input);
        Localizer::getDollarkey(text);
        EXPECT_EQ(units(text), c.output) << units(String(c.input)).size();
    }
}

TEST(LocalizerDollarkey, TheCurrentLocalizerAnswersFirst) {
    Translator translator;
    Localizer::set(&translator);
    EXPECT_EQ(Localizer::get(), &translator);
    String text("$$$/Test/Greeting=Hello");
    Localizer::getDollarkey(text);
    EXPECT_EQ(units(text), u"Hallo");
    text = "$$$/Test/Other=Fallback";
    Localizer::getDollarkey(text);
    EXPECT_EQ(units(text), u"Fallback");
    Localizer::set(nullptr);
    EXPECT_EQ(Localizer::get(), Localizer::getDefault());
}
