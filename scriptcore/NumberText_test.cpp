#include "scriptcore/NumberText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <sys/wait.h>

#include "platform/testing/temp_root.h"
#include "scriptcore/testing/LibraryEnvironment.h"
#include "scriptcore/StringFormat.h"

#if defined(__SANITIZE_ADDRESS__)
// glibc keeps the locale search path it builds from LOCPATH for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:__argz_add_sep\n";
}
#endif

using QzCore::NumberText;
using QzCore::String;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string ascii(const String& s) {
    std::string out;
    for (int i = 0; i < s.length(); ++i) out.push_back(static_cast<char>(s[i]));
    return out;
}

std::string print(double v, int radix = 10, int precision = 15, int mode = NumberText::kFormatGeneral) {
    String s("stale");
    QzCore::printDouble(s, v, radix, precision, mode);
    return ascii(s);
}

void expectSame(double got, double expected, const std::string& what) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(got)) << what << " gave " << got;
    } else {
        EXPECT_EQ(got, expected) << what;
    }
}

}  // namespace

TEST(PrintDouble, DecimalGeneralForm) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},          {-0.0, "0"},           {100, "100"},      {123456789012.0, "123456789012"},
        {0.1, "0.1"},        {123.456, "123.456"},  {-2.5, "-2.5"},    {1.5e-5, "0.000015"},
        {1e-7, "1e-7"},      {1e21, "1e+21"},       {1.0 / 3, "0.33333333333333"},
        {-2147483648.0, "-2147483648"}, {1e9, "1000000000"}, {2.5e-300, "2.5e-300"},
        {123456789.5, "123456789.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(print(c.value), c.text) << c.value;
}

TEST(PrintDouble, OtherRadixesAndSpecialValues) {
    struct Case {
        double value;
        int radix;
        const char* text;
    } cases[] = {
        {255, 16, "ff"}, {255.9, 16, "ff"}, {-255, 16, "-ff"}, {5, 2, "101"}, {-0.5, 2, "-0"},
        {0, 2, "0"}, {-0.0, 8, "0"}, {35, 36, "z"}, {5, 1, "NaN"}, {5, 37, "NaN"},
        {std::ldexp(1.0, 70), 16, "400000000000000000"},
        {1e22, 8, "2074147406233526220000000"},
        {1e30, 36, "2oy99wnkl1ce84e0krgg"},  // the exact integer the double holds
    };
    for (const Case& c : cases) EXPECT_EQ(print(c.value, c.radix), c.text) << c.value << " radix " << c.radix;
    // Every digit of a large integer part, exact.
    EXPECT_EQ(print(std::ldexp(1.0, 100), 2), "1" + std::string(100, '0'));
    for (int radix : {0, 2, 8, 10, 16, 36, 1, 37}) {
        EXPECT_EQ(print(DBL_MAX, radix), "1.7976931348623157e+308") << radix;
        EXPECT_EQ(print(-DBL_MAX, radix), "-1.7976931348623157e+308") << radix;
        EXPECT_EQ(print(kInf, radix), "Infinity") << radix;
        EXPECT_EQ(print(-kInf, radix), "-Infinity") << radix;
        EXPECT_EQ(print(kNaN, radix), "NaN") << radix;
    }
}

TEST(PrintDouble, FixedAndExponentialModes) {
    struct Case {
        double value;
        int precision;
        int mode;
        const char* text;
    } cases[] = {
        {3.14159, 2, NumberText::kFormatFixed, "3.14"},
        {2, 2, NumberText::kFormatFixed, "2.00"},
        {2.5, 0, NumberText::kFormatFixed, "2"},
        {-1234.5678, 1, NumberText::kFormatFixed, "-1234.6"},
        {98765, 2, NumberText::kFormatExponential, "9.88e+4"},
        {0.00012, 3, NumberText::kFormatExponential, "1.200e-4"},
        {1e100, 0, NumberText::kFormatExponential, "1e+100"},
        {1.5, 20, NumberText::kFormatFixed, "1.50000000000000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(print(c.value, 10, c.precision, c.mode), c.text) << c.value;
}

TEST(ScanDouble, TableOfFlagsAndTexts) {
    struct Case {
        const char16_t* text;
        int flags;
        double value;
        const char16_t* rest;  // null: not checked
    } cases[] = {
        {u"  12", NumberText::kScanWhole, 12, u""},
        {u"12 ", NumberText::kScanWhole, kNaN, u" "},
        {u"0x1F", NumberText::kScanWhole, 31, u""},
        {u"012", NumberText::kScanWhole, 10, u""},
        {u"08", NumberText::kScanWhole, 8, u""},
        {u"1e3", NumberText::kScanWhole, 1000, u""},
        {u".5", NumberText::kScanWhole, 0.5, u""},
        {u"-.5e-1", NumberText::kScanWhole, -0.05, u""},
        {u"012.5", NumberText::kScanWhole, 12.5, u""},
        {u"- 5", NumberText::kScanWhole, kNaN, u" "},
        {u"-", NumberText::kScanWhole, kNaN, u""},
        {u"Infinity", NumberText::kScanWhole, kInf, u""},
        {u"-Infinity", NumberText::kScanWhole, -kInf, u""},
        {u"infinity", NumberText::kScanWhole, kNaN, nullptr},
        {u"NaN", NumberText::kScanWhole, kNaN, u""},
        {u"   ", NumberText::kScanWhole, 0, u""},
        {u"12 ", NumberText::kScanTrailingSpace, 12, u" "},
        {u"12 x", NumberText::kScanTrailingSpace, 12, u" x"},
        {u"12x", NumberText::kScanTrailingSpace, kNaN, u"x"},
        {u"12px", NumberText::kScanPrefix, 12, u"px"},
        {u"7 and more", 77, 7, u" and more"},
        {u"012", NumberText::kScanWhole | NumberText::kScanNoOctal, 12, u""},
        {u"0x1F", NumberText::kScanPrefix | NumberText::kScanNoHex, 0, u"x1F"},
        {u"1.7976931348623158e+308", NumberText::kScanWhole, DBL_MAX, u""},
        {u"1e400", NumberText::kScanWhole, kInf, u""},
        {u"1.5.5", NumberText::kScanPrefix, 1.5, u".5"},
        {u"abc", NumberText::kScanPrefix, kNaN, u"abc"},
    };
    for (const Case& c : cases) {
        String rest("untouched");
        double v = NumberText::scanDouble(String(c.text), c.flags, &rest);
        std::string what = ascii(String(c.text)) + " flags " + std::to_string(c.flags);
        expectSame(v, c.value, what);
        if (c.rest) {
            EXPECT_EQ(ascii(rest), ascii(String(c.rest))) << what;
        }
    }
    String rest("untouched");
    EXPECT_EQ(NumberText::scanDouble(String(), NumberText::kScanWhole, &rest), 0);
    EXPECT_EQ(ascii(rest), "untouched");
    String withZero(u"  ");
    withZero.set(1, 0);
    EXPECT_TRUE(std::isnan(NumberText::scanDouble(withZero, NumberText::kScanWhole, &rest)));
    EXPECT_EQ(ascii(rest), "");
    EXPECT_EQ(NumberText::scanDouble(String(u"3"), NumberText::kScanWhole, nullptr), 3);
}

TEST(ScanInteger, RadixesAndRests) {
    struct Case {
        const char16_t* text;
        int radix;
        int flags;
        double value;
        const char16_t* rest;
    } cases[] = {
        {u"-10", 16, NumberText::kScanWhole, -16, u""},
        {u"10", 1, NumberText::kScanWhole, kNaN, u"10"},
        {u"0x10", 10, NumberText::kScanPrefix, 0, u"x10"},
        {u"0x10", 0, NumberText::kScanWhole, 16, u""},
        {u"0x10", 16, NumberText::kScanWhole, 16, u""},
        {u"0x10", 8, NumberText::kScanPrefix, 0, u"x10"},
        {u"zz", 36, NumberText::kScanWhole, 1295, u""},
        {u"ZZ", 36, NumberText::kScanWhole, 1295, u""},
        {u"  101", 2, NumberText::kScanWhole, 5, u""},
        {u"102", 2, NumberText::kScanPrefix, 2, u"2"},
        {u"1.5", 10, NumberText::kScanPrefix, 1, u".5"},
        {u"017", 0, NumberText::kScanWhole, 15, u""},
        {u"+ 1", 10, NumberText::kScanWhole, kNaN, u" "},
        {u"g", 16, NumberText::kScanPrefix, kNaN, u"g"},
    };
    for (const Case& c : cases) {
        String rest("untouched");
        double v = NumberText::scanInteger(String(c.text), c.radix, c.flags, &rest);
        std::string what = ascii(String(c.text)) + " radix " + std::to_string(c.radix);
        expectSame(v, c.value, what);
        EXPECT_EQ(ascii(rest), ascii(String(c.rest))) << what;
    }
    String rest("untouched");
    EXPECT_EQ(NumberText::scanInteger(String(u"   "), 10, 0, &rest), 0);
    EXPECT_EQ(ascii(rest), "untouched");
}

TEST(ScanInt, OverflowCountsTheDigitsThatNoLongerFit) {
    double v = 0;
    int radix = 0;
    const char16_t text[] = u"123456789012345678901234567890";
    const char16_t* end = QzCore::scanInt(text, v, radix, 0);
    EXPECT_EQ(end, text + 30);
    EXPECT_EQ(radix, 10);
    EXPECT_EQ(v, 10.0 * (1234567890123456789.0 * 10.0) * std::pow(10.0, 9));
    EXPECT_NEAR(v / 1.234567890123456789e29, 1.0, 1e-15);
    radix = 0;
    QzCore::scanInt(u"9223372036854775807", v, radix, 0);
    EXPECT_EQ(v, 9223372036854775807.0);
    radix = 0;
    QzCore::scanInt(u"", v, radix, 0);
    EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(radix, 10);
    radix = 0;
    EXPECT_EQ(*QzCore::scanInt(u"0xg", v, radix, 0), u'g');
    EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(radix, 16);
}

// Numbers are written and read in the C locale even when the process runs in a locale whose
// decimal mark is a comma. The locale is compiled into the test's own folder (LOCPATH), so
// nothing outside it changes.
TEST(NumberLocale, CommaLocaleDoesNotChangeNumbers) {
    velmor::testing::TempDir dir;
    std::string command = "localedef -i de_DE -f UTF-8 '" + dir.file("de_DE.UTF-8") + "' >/dev/null 2>&1";
    int rc = std::system(command.c_str());
    if (rc != 0 || !WIFEXITED(rc)) GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
    setenv("LOCPATH", dir.path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1,5");  // the locale is really in force

    EXPECT_EQ(print(1.5), "1.5");
    EXPECT_EQ(print(1234.5, 10, 2, NumberText::kFormatFixed), "1234.50");
    EXPECT_EQ(print(1.25e-9), "1.25e-9");
    String s;
    QzCore::StringFormat::print(s, "%.2f|%g|%e", 2.5, 0.25, 1.5);
    EXPECT_EQ(ascii(s), "2.50|0.25|1.500000e+00");
    EXPECT_EQ(NumberText::scanDouble(String("1.5"), NumberText::kScanWhole, nullptr), 1.5);
    EXPECT_TRUE(std::isnan(NumberText::scanDouble(String("1,5"), NumberText::kScanWhole, nullptr)));

    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}
