#include "scriptcore/live/UnitValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scriptcore/testing/LibraryEnvironment.h"
#include "scriptcore/testing/TextOf.h"

using namespace QzCore;

namespace {

constexpr uint32_t kCentimeter = 0x636D7572, kFoot = 0x66656575, kPica = 0x8153508C, kPt = 0x8150538C,
                   kTraditionalPoint = 0x8150548C;

std::string text(const UnitValue& u)
{
    String s;
    u.toString(s);
    return QzCore::testing::textOf(s);
}

double converted(const UnitValue& u, uint32_t type)
{
    UnitValue out;
    EXPECT_TRUE(u.convert(type, out));
    EXPECT_EQ(out.mType, type);
    return out.mValue;
}

}  // namespace

TEST(UnitValue, ParsingAndText)
{
    struct Case {
        const char* input;
        int code;
        uint32_t type;
        double value;
    } cases[] = {
        {"10 INCHES", 0, kUnitInch, 10}, {"10 in", 0, kUnitInch, 10},  {"10inch", 0, kUnitInch, 10},
        {"50%", 0, kUnitPercent, 50},    {"2.5 cm", 0, kCentimeter, 2.5}, {"3 px", 0, kUnitPixel, 3},
        {"10in2", 8, 0, 0},              {"10 in 2", 44, 0, 0},        {"10 furlongs", 44, 0, 0},
    };
    for (const Case& c : cases) {
        UnitValue u;
        EXPECT_EQ(UnitConverterTable::parse(String(c.input), u), c.code) << c.input;
        UnitValue made{String(c.input)};
        if (c.code == 0) {
            EXPECT_EQ(u.mType, c.type) << c.input;
            EXPECT_EQ(u.mValue, c.value) << c.input;
            EXPECT_EQ(made.mType, c.type) << c.input;
        } else {
            EXPECT_EQ(made.mType, kUnitNoType) << c.input;
            EXPECT_EQ(made.mValue, 0) << c.input;
        }
    }
    EXPECT_EQ(text(UnitValue(kCentimeter, 2.5)), "2.5 cm");
    EXPECT_EQ(text(UnitValue(kPt, 12)), "12 pt");
    EXPECT_EQ(text(UnitValue()), "UnitValue 0.000000");

    UnitValue assigned(kUnitPixel, 4);
    assigned.mBaseType = kUnitInch;
    assigned.mBaseValue = 1;
    assigned = String("7 mm");
    EXPECT_EQ(assigned.mType, 0x814D4D8Cu);
    EXPECT_EQ(assigned.mBaseType, kUnitNoType) << "the base unit is cleared";
    assigned = String("nonsense");
    EXPECT_EQ(assigned.mType, kUnitNoType);
    EXPECT_EQ(assigned.mValue, 0);

    String name;
    EXPECT_EQ(UnitConverterTable::getTypeName(kFoot, 2, name), 0);
    EXPECT_EQ(QzCore::testing::textOf(name), "feet");
    EXPECT_EQ(UnitConverterTable::getTypeName(kFoot, 4, name), 1);
    EXPECT_EQ(UnitConverterTable::getTypeName(kUnitNoType, 1, name), 44);
    uint32_t type = 0;
    EXPECT_EQ(UnitConverterTable::getTypeID(String("Kilometers"), type), 0);
    EXPECT_EQ(type, 0x6B6D7572u);
}

TEST(UnitValue, ConversionsThroughTheMetreAndBaseUnits)
{
    EXPECT_NEAR(converted(UnitValue(kUnitInch, 1), kCentimeter), 2.54, 1e-12);
    EXPECT_NEAR(converted(UnitValue(kFoot, 1), kUnitInch), 12, 1e-12);
    EXPECT_NEAR(converted(UnitValue(kPica, 1), kPt), 12, 1e-12);
    EXPECT_NEAR(converted(UnitValue(kTraditionalPoint, 72.27), kUnitInch), 1, 1e-12);
    EXPECT_EQ(converted(UnitValue(kUnitNoType, 3), kUnitInch), 3);
    double direct = 0;
    EXPECT_EQ(UnitConverterTable::convert(UnitValue(kUnitPixel, 1), kUnitInch, direct), 44) << "pixels have no base";

    EXPECT_NEAR(converted(UnitValue(kUnitInch, 1), kUnitPixel), 72, 1e-9);
    EXPECT_NEAR(converted(UnitValue(kUnitPixel, 36), kUnitInch), 0.5, 1e-12);
    UnitValue saved;
    UnitValue::getBaseUnit(saved);
    UnitValue::setBaseUnit(UnitValue(kUnitInch, 1.0 / 96));
    EXPECT_NEAR(converted(UnitValue(kUnitInch, 1), kUnitPixel), 96, 1e-9);
    UnitValue::setBaseUnit(saved);

    UnitValue half(kUnitPercent, 50);
    half.mBaseType = kUnitPixel;
    half.mBaseValue = 200;
    EXPECT_NEAR(converted(half, kUnitPixel), 100, 1e-12);
    EXPECT_EQ(half.cmp(UnitValue(kUnitPixel, 100)), 0x7FFFFFFF);
}

TEST(UnitValue, Comparison)
{
    EXPECT_EQ(UnitValue(kUnitInch, 1).cmp(UnitValue(kCentimeter, 2.54)), 0);
    EXPECT_TRUE(UnitValue(kUnitInch, 1) == UnitValue(kCentimeter, 2.54));
    EXPECT_EQ(UnitValue(kUnitInch, 1).cmp(UnitValue(kUnitPixel, 1)), 1);
    EXPECT_EQ(UnitValue(kUnitPixel, 72).cmp(UnitValue(kUnitInch, 1)), 0);
    EXPECT_EQ(UnitValue(kUnitPercent, 10).cmp(UnitValue(kUnitPixel, 1)), -1);
    EXPECT_EQ(UnitValue(kUnitInch, NAN).cmp(UnitValue(kUnitInch, 1)), 0);
    EXPECT_EQ(UnitValue(kUnitNoType, 72).cmp(UnitValue(kUnitInch, 1)), 0) << "measured in the thread's base unit";
    EXPECT_TRUE(UnitValue(kUnitInch, 1000) < UnitValue(kUnitMeter, 0.001)) << "by type code first";
    const UnitValue a(kUnitInch, 1), b(kCentimeter, 2.54), c(kUnitNoType, 5);
    EXPECT_EQ(&UnitValue::GetMinimum(a, b), &b);
    EXPECT_EQ(&UnitValue::GetMaximum(a, b), &b);
    EXPECT_EQ(&UnitValue::GetMaximum(a, c), &a);
}
