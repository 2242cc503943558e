#pragma once
// The tagged value that passes between scripts and native code.
#include <cstdint>

#include "scriptcore/Heap.h"
#include "scriptcore/String.h"
#include "scriptcore/WordArray.h"

namespace QzScript {
class Engine;
}

namespace QzCore {

class Array;
class Encoder;
class Error;
class FileSpec;
class HashTable;
class LiveCollection;
class LiveObject;
class Point;
class Rect;
class RegExp;
class StubObject;
class UnitValue;
template <typename T>
class THashTable;

enum VariantType : int32_t {
    kUndefined = 0,
    kNull = 1,
    kBool = 2,
    kNumber = 3,
    kString = 4,
    kScriptObject = 5,
    kLiveObject = 6,
    kPoint = 7,
    kRect = 8,
    kArray = 9,
    kFileSpec = 10,
    kRegExp = 11,
    kUnitValue = 12,
};

class Variant : public Heap {
public:
    enum Attributes : uint16_t {
        kNumFinite = 0x001,
        kNumInt32 = 0x002,
        kNumUInt32 = 0x004,
        kNumNaN = 0x008,
        kNumPosInfinity = 0x010,
        kNumNegInfinity = 0x020,
        kNumMinusZero = 0x040,
        kNumRangesDone = 0x080,
        kTextCurrent = 0x100,
        kScriptReference = 0x200,
    };
    // The bits every setter clears; the rest belong to the engine.
    static constexpr uint16_t kLowAttributes = 0x1FF;
    static constexpr uint16_t kNumClass = kNumFinite | kNumNaN | kNumPosInfinity | kNumNegInfinity | kNumMinusZero;

    Variant() = default;
    Variant(bool value);
    Variant(int value);
    Variant(double value);
    Variant(const String& text);
    Variant(const char* text);
    Variant(const char* text, Encoder* encoder);
    Variant(const char16_t* text);
    Variant(int id, const String& className, Root* data);
    Variant(LiveObject& object, int id = 0);
    Variant(LiveObject* object, int id = 0);
    Variant(const Point& point);
    Variant(const Rect& rect);
    Variant(const Array& array);
    Variant(const FileSpec& spec);
    Variant(const RegExp& regexp);
    Variant(const UnitValue& unit);
    Variant(const Variant& other);
    Variant(const Variant* other);
    ~Variant();

    Variant& operator=(const Variant& other);

    // Plain accessors.
    VariantType getType() const { return mType; }
    uint16_t getAttributes() const { return mAttributes; }
    void setAttributes(uint16_t attributes) { mAttributes = attributes; }
    bool isUndefined() const { return mType == kUndefined; }
    bool isNull() const { return mType == kNull; }
    // The double of a number, else the value read as a number.
    double getDouble() const { return mType == kNumber ? mPayload.number : doGetDouble(); }
    // The text holder, null until first needed.
    String* getTextHolder() const { return mText; }
    StubObject* getEngineObject() const { return mType == kScriptObject ? mObject : nullptr; }
    // The object identifier (kind 5 without engine object; a live object's integer).
    int32_t getStoredID() const { return mPayload.id; }

    // Setters.
    void setBool(bool value);
    void setNull();
    void setDouble(double value);
    void setInteger(int value);
    void setInteger(unsigned int value);
    void setNaN();
    void setPosInfinity();
    void setNegInfinity();
    void setMinus0();
    void setString(const String& text);
    void setString(const char* text);
    void setString(const char16_t* text);
    void setString(const char* text, Encoder* encoder);
    void setObject(int id, const String& className, Root* data);
    void setLiveObject(LiveObject& object, int id = 0);
    void setLiveObject(LiveObject* object, int id = 0);
    void setPoint(const Point& point);
    void setRect(const Rect& rect);
    void setArray(const Array& array);
    void setFileSpec(const FileSpec& spec);
    void setRegExp(const RegExp& regexp);
    void setUnitValue(const UnitValue& unit);
    void doErase();
    void convert(VariantType type);

    // Number class and ranges.
    bool isNaN() const;
    bool isFinite() const;
    bool doIsNaN() const;
    bool doIsFinite() const;
    bool doIsMinus0() const;
    void setNumAttrs() const;
    void doSetNumAttrs() const;

    // Payload access.
    const Point* getPoint() const;
    const Rect* getRect() const;
    const UnitValue* getUnitValue() const;
    const Array* getArray() const;
    bool getArray(Array& out) const;
    LiveObject* getLiveObject() const;
    LiveCollection* getLiveCollection() const;
    const FileSpec* getFileSpec() const;
    const RegExp* getRegExp() const;
    Root* getObjectData() const;
    void setObjectData(Root* data);
    void setObjectID(int id);
    bool hasUnassignedObjectData() const;
    bool isValidObject() const;
    QzScript::Engine* getJorvexEngine() const;
    void addJSRef();

    // Reading as other kinds.
    bool getBool() const;
    double doGetDouble() const;
    int getInteger() const;
    int getInteger(int min, int max) const;
    void doToString(int radix) const;
    const String& getString(int mode, int digits) const;
    void toString(String& out) const;
    String toString() const;
    VariantType getDataType() const;
    int validate(VariantType type) const;
    int validate(double min, double max) const;
    int validate(int min, int max) const;
    int validate(unsigned int min, unsigned int max) const;
    bool getAsLiveObject(InterfacePtr<LiveObject>& out) const;
    bool getAsLiveCollection(InterfacePtr<LiveCollection>& out) const;
    int getObjectProperties(THashTable<Variant>& table, int flags, Error* error) const;
    int setObjectProperties(const THashTable<Variant>& table, Error* error) const;
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }
    // Negative, 0, positive, or 2147483647 when the values are not ordered.
    int compare(const Variant& other) const;

    static double scanDouble(const String& text, int flags, String* rest);
    static double scanInteger(const String& text, int radix, int flags, String* rest);

protected:
    String& textHolder() const;
    void clearForSetter();
    void releasePayload();

    struct Payload {
        union {
            double number;
            bool boolean;
            void* pointer;
        };
        int32_t id;
    };
    Payload mPayload{};
    StubObject* mObject = nullptr;
    mutable String* mText = nullptr;
    VariantType mType = kUndefined;
    mutable uint16_t mAttributes = 0;
};

}  // namespace QzCore
