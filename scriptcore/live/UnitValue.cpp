#include "scriptcore/live/UnitValue.h"

#include <cmath>

#include "scriptcore/NumberText.h"
#include "scriptcore/StringFormat.h"
#include "scriptcore/Variant.h"

namespace QzCore {

namespace {

constexpr int kCannotConvert = 44;
constexpr int kSyntaxError = 8;

struct UnitName {
    uint32_t type;
    const char* singular;
    const char* plural;
    const char* abbreviation;
    double metres;  // 0: converts to nothing by itself
};

// The standard units: twelve lengths and the metre, then pixels and percent.
const UnitName kUnits[] = {
    {0x696E6368, "inch", "inches", "in", 0.0254},
    {0x66656575, "foot", "feet", "ft", 0.3048},
    {0x79617264, "yard", "yards", "yd", 0.9144},
    {0x6D696C65, "mile", "miles", "mi", 1609.344},
    {0x636D7572, "centimeter", "centimeters", "cm", 0.01},
    {0x814D4D8C, "millimeter", "millimeters", "mm", 0.001},
    {0x6B6D7572, "kilometer", "kilometers", "km", 1000},
    {0x8150548C, "traditional point", "traditional points", "tpt", 0.0254 / 72.27},
    {0x8150538C, "point", "points", "pt", 0.0254 / 72},
    {0x8150438C, "traditional pica", "traditional picas", "tpc", 12 * (0.0254 / 72.27)},
    {0x8153508C, "pica", "picas", "pc", 0.0254 / 6},
    {0x8143528C, "cicero", "ciceros", "ci", 0.00451104},
    {kUnitMeter, "meter", "meters", "m", 1},
    {kUnitPixel, "pixel", "pixels", "px", 0},
    {kUnitPercent, "percent", "percent", "%", 0},
};

const UnitName* findUnit(uint32_t type)
{
    for (const UnitName& u : kUnits)
        if (u.type == type)
            return &u;
    return nullptr;
}

bool sameNameNoCase(const String& name, const char* candidate)
{
    return name.ucmp(String(candidate)) == 0;
}

const UnitName* findUnitByName(const String& name)
{
    for (const UnitName& u : kUnits)
        if (sameNameNoCase(name, u.singular) || sameNameNoCase(name, u.plural) || sameNameNoCase(name, u.abbreviation))
            return &u;
    return nullptr;
}

// The thread base unit: one typographic point unless set.
thread_local uint32_t tBaseType = kUnitInch;
thread_local double tBaseValue = 0.013888888888888888;

// The value's own base unit, else the thread's.
void baseUnitsOf(const UnitValue& v, double& size, uint32_t& type)
{
    if (v.mBaseType != kUnitNoType) {
        size = v.mBaseValue;
        type = v.mBaseType;
    } else {
        size = tBaseValue;
        type = tBaseType;
    }
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

}  // namespace

int UnitConverterTable::convert(const UnitValue& value, uint32_t type, double& out)
{
    const uint32_t from = value.mType;
    if (from == type || from == kUnitNoType || type == kUnitNoType) {
        out = value.mValue;
        return 0;
    }
    if (from == kUnitAnyType || type == kUnitAnyType)
        return kCannotConvert;
    const UnitName* a = findUnit(from);
    const UnitName* b = findUnit(type);
    if (!a || !b || a->metres == 0 || b->metres == 0)
        return kCannotConvert;
    // Through the metre, as the metre converter does.
    const double metres = from == kUnitMeter ? value.mValue : value.mValue * a->metres;
    out = type == kUnitMeter ? metres : metres / b->metres;
    return 0;
}

int UnitConverterTable::convert(const UnitValue& value, uint32_t type, UnitValue& out)
{
    double number;
    const int code = convert(value, type, number);
    if (code == 0) {
        out.mType = type;
        out.mValue = number;
    }
    return code;
}

int UnitConverterTable::findBase(uint32_t type, uint32_t& base)
{
    const UnitName* u = findUnit(type);
    if (!u || u->metres == 0)
        return kCannotConvert;
    base = kUnitMeter;
    return 0;
}

int UnitConverterTable::convertToBase(const UnitValue& value, UnitValue& out)
{
    uint32_t base;
    const int code = findBase(value.mType, base);
    return code ? code : convert(value, base, out);
}

int UnitConverterTable::parse(const String& text, UnitValue& out)
{
    String rest;
    const double number = NumberText::scanDouble(text, NumberText::kScanPrefix, &rest);
    rest.strip();
    int digit = 0;
    while (digit < rest.length() && !isDigit(rest[digit]))
        ++digit;
    const String name = rest.substr(0, digit);
    const String tail = rest.substr(digit);
    const double trailing = tail.isEmpty() ? 0 : NumberText::scanDouble(tail, NumberText::kScanTrailingSpace, nullptr);
    const UnitName* u = findUnitByName(name);
    if (!u)
        return kCannotConvert;
    if (trailing != 0 || std::isnan(trailing))
        return kSyntaxError;
    out.mType = u->type;
    out.mValue = number;
    return 0;
}

bool UnitConverterTable::getUnitExpr(const UnitValue& value, String& out)
{
    const UnitName* u = findUnit(value.mType);
    if (!u)
        return false;
    out = Variant(value.mValue).toString();
    out += " ";
    out += u->abbreviation;
    return true;
}

int UnitConverterTable::getTypeID(const String& name, uint32_t& type)
{
    const UnitName* u = findUnitByName(name);
    if (!u)
        return kCannotConvert;
    type = u->type;
    return 0;
}

int UnitConverterTable::getTypeName(uint32_t type, int form, String& out)
{
    const UnitName* u = findUnit(type);
    if (!u)
        return kCannotConvert;
    switch (form) {
    case 1: out = u->singular; return 0;
    case 2: out = u->plural; return 0;
    case 3: out = u->abbreviation; return 0;
    default: return 1;
    }
}

UnitValue::UnitValue(const String& text)
{
    UnitConverterTable::parse(text, *this);
}

UnitValue& UnitValue::operator=(const String& text)
{
    UnitValue parsed;
    if (UnitConverterTable::parse(text, parsed) != 0)
        parsed = UnitValue();
    return *this = parsed;
}

void UnitValue::toString(String& out) const
{
    if (!UnitConverterTable::getUnitExpr(*this, out))
        StringFormat::print(out, "UnitValue %lf", mValue);
}

bool UnitValue::convert(uint32_t type, UnitValue& out) const
{
    double r;
    double size;
    uint32_t baseType;
    baseUnitsOf(*this, size, baseType);
    if (UnitConverterTable::convert(*this, type, r) != 0 &&
        UnitConverterTable::convert(UnitValue(baseType, size * mValue), type, r) != 0) {
        uint32_t targetBase;
        if (UnitConverterTable::findBase(type, targetBase) == 0)
            return false;
        // The number of base units.
        if (UnitConverterTable::convert(*this, baseType, r) != 0)
            return false;
        r /= size;
    }
    if (mType == kUnitPercent)
        r /= 100;
    if (type == kUnitPercent)
        r *= 100;
    out.mType = type;
    out.mValue = r;
    return true;
}

bool UnitValue::convert(uint32_t type)
{
    return convert(type, *this);
}

int UnitValue::convertToBase(UnitValue& out) const
{
    if (UnitConverterTable::convertToBase(*this, out) == 0)
        return 0;
    double size;
    uint32_t baseType;
    baseUnitsOf(*this, size, baseType);
    UnitValue measured(baseType, size * mValue);
    if (mType == kUnitPercent)
        measured.mValue /= 100;
    return UnitConverterTable::convertToBase(measured, out);
}

int UnitValue::convertToBase()
{
    return convertToBase(*this);
}

int UnitValue::cmp(const UnitValue& other) const
{
    double a = mValue, b = other.mValue;
    if (mType != other.mType) {
        UnitValue x, y;
        if (convertToBase(x) != 0 || other.convertToBase(y) != 0 || x.mType != y.mType)
            return 0x7FFFFFFF;
        a = x.mValue;
        b = y.mValue;
        // Two paths through the metre round differently (2.54 cm is 0.025400000000000002 m):
        // sizes that agree to 12 digits are the same size.
        if (std::fabs(a - b) <= 1e-12 * std::fmax(std::fabs(a), std::fabs(b)))
            return 0;
    }
    const double d = a - b;
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

bool UnitValue::operator==(const UnitValue& other) const
{
    if (mType == other.mType)
        return mValue == other.mValue;
    return cmp(other) == 0;
}

bool UnitValue::operator<(const UnitValue& other) const
{
    return mType != other.mType ? mType < other.mType : mValue < other.mValue;
}

const UnitValue& UnitValue::GetMinimum(const UnitValue& a, const UnitValue& b)
{
    return a.cmp(b) < 0 ? a : b;
}

const UnitValue& UnitValue::GetMaximum(const UnitValue& a, const UnitValue& b)
{
    return a.cmp(b) <= 0 ? b : a;
}

void UnitValue::getBaseUnit(UnitValue& out)
{
    out.mType = tBaseType;
    out.mValue = tBaseValue;
}

void UnitValue::setBaseUnit(const UnitValue& unit)
{
    tBaseType = unit.mType;
    tBaseValue = unit.mValue;
}

UnitValueObject::UnitValueObject(const UnitValue* value) : LiveObject("UnitValue", true)
{
    if (mRecord)
        mRecord->mValue = new Variant(value ? *value : UnitValue());
}

void* UnitValueObject::getAs(int code)
{
    return const_cast<void*>(static_cast<const UnitValueObject*>(this)->getAs(code));
}

const void* UnitValueObject::getAs(int code) const
{
    if (code == kUnitValueTag)
        return mRecord && mRecord->mValue ? mRecord->mValue->getUnitValue() : nullptr;
    return LiveObject::getAs(code);
}

void UnitValueObject::toString(String& text) const
{
    text.clear();
    if (const auto* unit = static_cast<const UnitValue*>(getAs(kUnitValueTag)))
        unit->toString(text);
}

}  // namespace QzCore

// The standard units are a constant table: nothing to make or free.
void QzUnitStdConverterSetup(bool) {}

void QzUnitConverterSetup(bool) {}

void QzUnitValueObjectSetup(bool) {}
