#include "scriptcore/live/UnitValue.h"

#include "scriptcore/StringFormat.h"

namespace QzCore {

// Unit names, abbreviations and conversions come from the converter table, which this library
// does not hold yet: every text parses to the default value and every unit prints in the
// table's fallback form.
UnitValue::UnitValue(const String&) {}

void UnitValue::toString(String& out) const
{
    StringFormat::print(out, "UnitValue %lf", mValue);
}

int UnitValue::cmp(const UnitValue& other) const
{
    if (mType != other.mType)
        return 0x7FFFFFFF;
    const double d = mValue - other.mValue;
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

bool UnitValue::operator==(const UnitValue& other) const
{
    if (mType == other.mType)
        return mValue == other.mValue;
    return cmp(other) == 0;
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

void QzUnitStdConverterSetup(bool) {}

void QzUnitConverterSetup(bool) {}

void QzUnitValueObjectSetup(bool) {}
