#pragma once
// A number with a unit of measure, and the live object that shows one to scripts.
#include <cstdint>

#include "scriptcore/String.h"
#include "scriptcore/live/LiveObject.h"

namespace QzCore {

constexpr uint32_t kUnitNoType = 0x4E6F5470;  // 'NoTp'

class UnitValue {
public:
    UnitValue() = default;
    explicit UnitValue(uint32_t type) : mType(type) {}
    UnitValue(uint32_t type, double value) : mValue(value), mType(type) {}
    explicit UnitValue(const String& text);
    UnitValue(const UnitValue&) = default;
    UnitValue& operator=(const UnitValue&) = default;

    // The number and the unit's abbreviation, or "UnitValue %lf" for a unit the table lacks.
    void toString(String& out) const;
    // -1, 0, 1, or 0x7FFFFFFF when the two cannot be compared.
    int cmp(const UnitValue& other) const;
    bool operator==(const UnitValue& other) const;

    double mValue = 0;
    double mBaseValue = 0;
    uint32_t mType = kUnitNoType;
    uint32_t mBaseType = kUnitNoType;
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
