#pragma once
// A number with a unit of measure, and the live object that shows one to scripts.
#include <cstdint>

#include "scriptcore/String.h"
#include "scriptcore/live/LiveObject.h"

namespace QzCore {

constexpr uint32_t kUnitNoType = 0x4E6F5470;  // 'NoTp'
constexpr uint32_t kUnitAnyType = 0x2A2A2A2A;  // '****'
constexpr uint32_t kUnitInch = 0x696E6368;     // 'inch'
constexpr uint32_t kUnitMeter = 0x6D657572;    // 'meur'
constexpr uint32_t kUnitPixel = 0x8150588C;
constexpr uint32_t kUnitPercent = 0x81504E8C;

class UnitValue {
public:
    UnitValue() = default;
    explicit UnitValue(uint32_t type) : mType(type) {}
    UnitValue(uint32_t type, double value) : mValue(value), mType(type) {}
    // A number followed by a unit name; the default value when the text does not parse.
    explicit UnitValue(const String& text);
    UnitValue(const UnitValue&) = default;
    UnitValue& operator=(const UnitValue&) = default;
    // Parses the text; the default value when it does not parse.
    UnitValue& operator=(const String& text);

    // The number and the unit's abbreviation, or "UnitValue %lf" for a unit the table lacks.
    void toString(String& out) const;
    // Into another unit, through the base units for pixels and percent; out keeps its base fields.
    bool convert(uint32_t type, UnitValue& out) const;
    bool convert(uint32_t type);
    // Into the base type of the unit; 0 or 44.
    int convertToBase(UnitValue& out) const;
    int convertToBase();
    // -1, 0, 1, or 0x7FFFFFFF when the two cannot be compared.
    int cmp(const UnitValue& other) const;
    bool operator==(const UnitValue& other) const;
    // A sorting order by type code, then value; not a comparison of sizes.
    bool operator<(const UnitValue& other) const;

    static const UnitValue& GetMinimum(const UnitValue& a, const UnitValue& b);
    static const UnitValue& GetMaximum(const UnitValue& a, const UnitValue& b);
    // The calling thread's base unit (type and value): what pixels and percent measure.
    static void getBaseUnit(UnitValue& out);
    static void setBaseUnit(const UnitValue& unit);

    double mValue = 0;
    double mBaseValue = 0;
    uint32_t mType = kUnitNoType;
    uint32_t mBaseType = kUnitNoType;
};

// The process-wide table of unit types: names, abbreviations and conversions of the standard
// units (lengths to the metre, pixels and percent). Codes: 0, 8 "Syntax error", 44 "Cannot convert", 1 bad form.
class UnitConverterTable {
public:
    static int convert(const UnitValue& value, uint32_t type, double& out);
    static int convert(const UnitValue& value, uint32_t type, UnitValue& out);
    static int convertToBase(const UnitValue& value, UnitValue& out);
    static int findBase(uint32_t type, uint32_t& base);
    static int parse(const String& text, UnitValue& out);
    static bool getUnitExpr(const UnitValue& value, String& out);
    static int getTypeID(const String& name, uint32_t& type);
    // form: 1 singular, 2 plural, 3 abbreviation.
    static int getTypeName(uint32_t type, int form, String& out);
};

class UnitValueObject : public LiveObject {
public:
    explicit UnitValueObject(const UnitValue* value);

    void* getAs(int code) override;
    const void* getAs(int code) const override;
    void toString(String& text) const override;
};

}  // namespace QzCore

void QzUnitStdConverterSetup(bool start);
void QzUnitConverterSetup(bool start);
void QzUnitValueObjectSetup(bool start);
