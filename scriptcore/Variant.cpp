#include "scriptcore/Variant.h"

#include <cmath>

#include "scriptcore/Array.h"
#include "scriptcore/Error.h"
#include "scriptcore/HashTable.h"
#include "scriptcore/Lock.h"
#include "scriptcore/NumberText.h"
#include "scriptcore/OSSpecific.h"
#include "scriptcore/Rect.h"
#include "scriptcore/RegExp.h"
#include "scriptcore/StringFormat.h"
#include "scriptcore/VariantFileSpec.h"
#include "scriptcore/live/LiveObject.h"
#include "scriptcore/live/UnitValue.h"
#include "scriptengine/StubObject.h"

namespace QzCore {

namespace {

template <typename T>
T* heapCopy(const T& value)
{
    return new (Heap::operator new(sizeof(T))) T(value);
}

template <typename T>
void heapFree(T* p)
{
    if (p) {
        p->~T();
        Heap::operator delete(p);
    }
}

void addReference(StubObject* o)
{
    if (!(o->mRefCount & StubObject::kFrozenBits))
        ++o->mRefCount;
}

void addScriptReference(StubObject* o)
{
    if (o->mScriptRefCount < StubObject::kScriptRefLimit)
        ++o->mScriptRefCount;
}

void dropReference(StubObject* o, bool scriptReference)
{
    if (scriptReference && (o->mScriptRefCount & StubObject::kScriptRefMask))
        --o->mScriptRefCount;
    if (o->mRefCount & StubObject::kFrozenBits)
        return;
    if (--o->mRefCount == 0)
        o->finalize();
}

}  // namespace

// ---- construction ----------------------------------------------------------------------------

Variant::Variant(bool value)
{
    setBool(value);
}

Variant::Variant(int value)
{
    mType = kNumber;
    mPayload.number = value;
    mAttributes = value >= 0 ? (kNumInt32 | kNumUInt32) : kNumInt32;
}

Variant::Variant(double value)
{
    setDouble(value);
}

Variant::Variant(const String& text)
{
    setString(text);
}

Variant::Variant(const char* text)
{
    setString(text);
}

Variant::Variant(const char* text, Encoder* encoder)
{
    setString(text, encoder);
}

Variant::Variant(const char16_t* text)
{
    setString(text);
}

Variant::Variant(int id, const String& className, Root* data)
{
    setObject(id, className, data);
}

Variant::Variant(LiveObject& object, int id)
{
    setLiveObject(object, id);
    textHolder() = object.getClassName();
}

Variant::Variant(LiveObject* object, int id)
{
    if (object) {
        setLiveObject(*object, id);
        textHolder() = object->getClassName();
    } else {
        setNull();
    }
}

Variant::Variant(const Point& point)
{
    setPoint(point);
}

Variant::Variant(const Rect& rect)
{
    setRect(rect);
}

Variant::Variant(const Array& array)
{
    setArray(array);
}

Variant::Variant(const FileSpec& spec)
{
    setFileSpec(spec);
}

Variant::Variant(const RegExp& regexp)
{
    setRegExp(regexp);
}

Variant::Variant(const UnitValue& unit)
{
    setUnitValue(unit);
}

Variant::Variant(const Variant& other) : Heap(other)
{
    *this = other;
}

Variant::Variant(const Variant* other)
{
    if (other)
        *this = *other;
}

Variant::~Variant()
{
    if (mType > kString)
        releasePayload();
    heapFree(mText);
}

String& Variant::textHolder() const
{
    if (!mText)
        mText = new (Heap::operator new(sizeof(String))) String;
    return *mText;
}

// ---- release ---------------------------------------------------------------------------------

void Variant::releasePayload()
{
    const VariantType old = mType;
    void* p = mPayload.pointer;
    StubObject* object = mObject;
    const bool scriptReference = mAttributes & kScriptReference;
    mType = kUndefined;
    mAttributes &= uint16_t(~kLowAttributes);
    mObject = nullptr;
    mPayload.pointer = nullptr;
    mPayload.id = 0;
    switch (old) {
    case kScriptObject:
        if (object)
            dropReference(object, scriptReference);
        break;
    case kLiveObject:
        if (p)
            static_cast<LiveObject*>(p)->release();
        break;
    case kPoint: heapFree(static_cast<Point*>(p)); break;
    case kRect: heapFree(static_cast<Rect*>(p)); break;
    case kUnitValue: heapFree(static_cast<UnitValue*>(p)); break;
    case kArray: heapFree(static_cast<Array*>(p)); break;
    case kRegExp: heapFree(static_cast<RegExp*>(p)); break;
    case kFileSpec: detail::fileSpecDelete(static_cast<FileSpec*>(p)); break;
    default: break;
    }
}

void Variant::doErase()
{
    if (mType > kString) {
        releasePayload();
        return;
    }
    mType = kUndefined;
    mAttributes &= uint16_t(~kLowAttributes);
    mPayload.number = 0;
}

void Variant::clearForSetter()
{
    if (mType > kString)
        releasePayload();
    mAttributes &= uint16_t(~kLowAttributes);
}

// ---- setters ---------------------------------------------------------------------------------

void Variant::setBool(bool value)
{
    clearForSetter();
    mType = kBool;
    mPayload.number = 0;
    mPayload.boolean = value;
}

void Variant::setNull()
{
    clearForSetter();
    mType = kNull;
}

void Variant::setDouble(double value)
{
    clearForSetter();
    mType = kNumber;
    mPayload.number = value;
}

void Variant::setInteger(int value)
{
    setDouble(value);
    mAttributes |= kNumInt32;
}

void Variant::setInteger(unsigned int value)
{
    setDouble(double(value));
    mAttributes |= kNumUInt32;
    if (value < 0x80000000u)
        mAttributes |= kNumInt32;
}

void Variant::setNaN()
{
    setDouble(std::nan(""));
    mAttributes |= kNumRangesDone | kNumNaN;
}

void Variant::setPosInfinity()
{
    setDouble(HUGE_VAL);
    mAttributes |= kNumRangesDone | kNumPosInfinity;
}

void Variant::setNegInfinity()
{
    setDouble(-HUGE_VAL);
    mAttributes |= kNumRangesDone | kNumNegInfinity;
}

void Variant::setMinus0()
{
    setDouble(-0.0);
    mAttributes |= kNumRangesDone | kNumMinusZero;
}

void Variant::setString(const String& text)
{
    clearForSetter();
    textHolder() = text;
    mType = kString;
}

void Variant::setString(const char* text)
{
    setString(String(text ? text : ""));
}

void Variant::setString(const char16_t* text)
{
    setString(text ? String(text) : String());
}

void Variant::setString(const char* text, Encoder* encoder)
{
    String s;
    StringFormat::decode(s, text ? text : "", -1, encoder);
    setString(s);
}

void Variant::setObject(int id, const String& className, Root* data)
{
    clearForSetter();
    textHolder() = className;
    mType = kScriptObject;
    mPayload.pointer = data;
    mPayload.id = id;
}

void Variant::setLiveObject(LiveObject& object, int id)
{
    QzAtomicInc(&object.mRefCount);
    clearForSetter();
    mType = kLiveObject;
    mPayload.pointer = &object;
    mPayload.id = id;
}

void Variant::setLiveObject(LiveObject* object, int id)
{
    if (object)
        setLiveObject(*object, id);
    else
        setNull();
}

void Variant::setPoint(const Point& point)
{
    Point* copy = heapCopy(point);
    clearForSetter();
    mType = kPoint;
    mPayload.pointer = copy;
}

void Variant::setRect(const Rect& rect)
{
    Rect* copy = heapCopy(rect);
    clearForSetter();
    mType = kRect;
    mPayload.pointer = copy;
}

void Variant::setArray(const Array& array)
{
    Array* copy = heapCopy(array);
    clearForSetter();
    mType = kArray;
    mPayload.pointer = copy;
}

void Variant::setFileSpec(const FileSpec& spec)
{
    FileSpec* copy = detail::fileSpecCopy(spec);
    clearForSetter();
    mType = kFileSpec;
    mPayload.pointer = copy;
}

void Variant::setRegExp(const RegExp& regexp)
{
    RegExp* copy = heapCopy(regexp);
    clearForSetter();
    mType = kRegExp;
    mPayload.pointer = copy;
}

void Variant::setUnitValue(const UnitValue& unit)
{
    UnitValue* copy = heapCopy(unit);
    clearForSetter();
    mType = kUnitValue;
    mPayload.pointer = copy;
}

// ---- assignment ------------------------------------------------------------------------------

Variant& Variant::operator=(const Variant& other)
{
    if (this == &other)
        return *this;
    const uint16_t low = uint16_t(other.mAttributes & 0xFF);
    if (mType <= kString && other.mType <= kString) {
        mType = other.mType;
        mAttributes = uint16_t((mAttributes & ~kLowAttributes) | low);
        if (other.mType == kString)
            textHolder() = *other.mText;
        else
            mPayload = other.mPayload;
        return *this;
    }
    // Hold the source's object before our old payload goes: both may be the same object.
    if (other.mType == kScriptObject && other.mObject)
        addReference(other.mObject);
    else if (other.mType == kLiveObject && other.mPayload.pointer)
        QzAtomicInc(&static_cast<LiveObject*>(other.mPayload.pointer)->mRefCount);
    // The owned copies are made before anything is released, so a failure leaves us intact.
    void* copy = nullptr;
    try {
        switch (other.mType) {
        case kPoint: copy = heapCopy(*static_cast<const Point*>(other.mPayload.pointer)); break;
        case kRect: copy = heapCopy(*static_cast<const Rect*>(other.mPayload.pointer)); break;
        case kArray: copy = heapCopy(*static_cast<const Array*>(other.mPayload.pointer)); break;
        case kRegExp: copy = heapCopy(*static_cast<const RegExp*>(other.mPayload.pointer)); break;
        case kUnitValue: copy = heapCopy(*static_cast<const UnitValue*>(other.mPayload.pointer)); break;
        case kFileSpec: copy = detail::fileSpecCopy(*static_cast<const FileSpec*>(other.mPayload.pointer)); break;
        default: break;
        }
    } catch (...) {
        if (other.mType == kScriptObject && other.mObject)
            dropReference(other.mObject, false);
        else if (other.mType == kLiveObject && other.mPayload.pointer)
            static_cast<LiveObject*>(other.mPayload.pointer)->release();
        throw;
    }
    if (mType > kString)
        releasePayload();
    mType = other.mType;
    mAttributes = uint16_t((mAttributes & ~kLowAttributes) | low);
    switch (other.mType) {
    case kUndefined:
    case kNull:
    case kBool:
    case kNumber: mPayload = other.mPayload; break;
    case kString: textHolder() = *other.mText; break;
    case kScriptObject:
        if (other.mObject) {
            mObject = other.mObject;
            if (mAttributes & kScriptReference)
                addScriptReference(mObject);
        } else {
            mPayload = other.mPayload;
            textHolder() = other.mText ? *other.mText : String();
        }
        break;
    case kLiveObject: mPayload.pointer = other.mPayload.pointer; break;
    default: mPayload.pointer = copy; break;
    }
    return *this;
}

// ---- numbers ---------------------------------------------------------------------------------

void Variant::doSetNumAttrs() const
{
    mAttributes = uint16_t((mAttributes & ~kLowAttributes) | OSSpecific::getNumClass(mPayload.number));
}

void Variant::setNumAttrs() const
{
    if (mType != kNumber || (mAttributes & kNumRangesDone))
        return;
    const double v = mPayload.number;
    uint16_t a = uint16_t(OSSpecific::getNumClass(v));
    if (a & kNumMinusZero)
        a |= kNumFinite;
    a |= kNumRangesDone;
    if (a & kNumFinite) {
        if (v >= -2147483648.0 && v <= 2147483647.0) {
            if (v == std::trunc(v)) {
                a |= kNumFinite | kNumInt32;
                if (v >= 0)
                    a |= kNumUInt32;
            }
        } else if (v >= 0 && v <= 4294967295.0 && v == std::trunc(v)) {
            a |= kNumFinite | kNumUInt32;
        }
    }
    mAttributes = uint16_t((mAttributes & ~(kNumClass | kNumInt32 | kNumUInt32)) | a);
}

bool Variant::isNaN() const
{
    if (mType != kNumber)
        return doIsNaN();
    if (!(mAttributes & 0x7F))
        doSetNumAttrs();
    return mAttributes & kNumNaN;
}

bool Variant::isFinite() const
{
    if (mType != kNumber)
        return doIsFinite();
    if (!(mAttributes & 0x7F))
        doSetNumAttrs();
    return mAttributes & (kNumFinite | kNumInt32 | kNumUInt32 | kNumMinusZero);
}

bool Variant::doIsNaN() const
{
    return std::isnan(doGetDouble());
}

bool Variant::doIsFinite() const
{
    return std::isfinite(doGetDouble());
}

bool Variant::doIsMinus0() const
{
    const double d = doGetDouble();
    return d == 0 && std::signbit(d);
}

// ---- payload access --------------------------------------------------------------------------

const Point* Variant::getPoint() const
{
    return mType == kPoint ? static_cast<const Point*>(mPayload.pointer) : nullptr;
}

const Rect* Variant::getRect() const
{
    return mType == kRect ? static_cast<const Rect*>(mPayload.pointer) : nullptr;
}

const UnitValue* Variant::getUnitValue() const
{
    if (mType == kUnitValue)
        return static_cast<const UnitValue*>(mPayload.pointer);
    if (mType == kLiveObject && mPayload.pointer)
        return static_cast<const UnitValue*>(static_cast<const LiveObject*>(mPayload.pointer)->getAs(kUnitValueTag));
    return nullptr;
}

const Array* Variant::getArray() const
{
    if (mType == kArray)
        return static_cast<const Array*>(mPayload.pointer);
    if (LiveObject* object = (mType == kLiveObject || mType == kScriptObject) ? getLiveObject() : nullptr)
        return static_cast<const Array*>(static_cast<const LiveObject*>(object)->getAs(kLiveArrayDataTag));
    return nullptr;
}

bool Variant::getArray(Array& out) const
{
    if (mType == kScriptObject && mObject)
        return mObject->getArray(out);
    if (const Array* a = getArray()) {
        out = *a;
        return true;
    }
    return false;
}

LiveObject* Variant::getLiveObject() const
{
    if (mType == kLiveObject)
        return static_cast<LiveObject*>(mPayload.pointer);
    if (mType == kScriptObject && mObject)
        return mObject->getLiveObject();
    return nullptr;
}

LiveCollection* Variant::getLiveCollection() const
{
    LiveObject* object = getLiveObject();
    return object ? static_cast<LiveCollection*>(object->getAs(kLiveCollectionTag)) : nullptr;
}

const FileSpec* Variant::getFileSpec() const
{
    if (mType == kFileSpec)
        return static_cast<const FileSpec*>(mPayload.pointer);
    if (mType == kScriptObject && mObject)
        return detail::fileSpecOfData(mObject->mData);
    return nullptr;
}

const RegExp* Variant::getRegExp() const
{
    if (mType == kRegExp)
        return static_cast<const RegExp*>(mPayload.pointer);
    if (mType == kScriptObject && mObject) {
        String name;
        mObject->getClassName(name);
        if (name.cmp("RegExp") == 0)
            return detail::regExpOfData(mObject->mData);
    }
    return nullptr;
}

Root* Variant::getObjectData() const
{
    if (mType == kScriptObject)
        return mObject ? mObject->mData : static_cast<Root*>(mPayload.pointer);
    if (mType == kLiveObject && mPayload.pointer)
        return static_cast<LiveObject*>(mPayload.pointer)->getData();
    return nullptr;
}

void Variant::setObjectData(Root* data)
{
    if (mType == kScriptObject) {
        if (mObject)
            mObject->setData(data);
        else
            mPayload.pointer = data;
    } else if (mType == kLiveObject && mPayload.pointer) {
        static_cast<LiveObject*>(mPayload.pointer)->setData(data);
    }
}

void Variant::setObjectID(int id)
{
    if (mType != kScriptObject || (id >= -10 && id <= -1))
        return;
    if (mObject)
        mObject->setID(id);
    else
        mPayload.id = id;
}

bool Variant::hasUnassignedObjectData() const
{
    return mType == kScriptObject && !mObject && mPayload.pointer;
}

bool Variant::isValidObject() const
{
    if (mType == kScriptObject)
        return mObject && mObject->isValid();
    if (mType == kLiveObject && mPayload.pointer)
        return static_cast<LiveObject*>(mPayload.pointer)->isValid();
    return false;
}

QzScript::Engine* Variant::getJorvexEngine() const
{
    return mType == kScriptObject && mObject ? mObject->getJorvexEngine() : nullptr;
}

void Variant::addJSRef()
{
    if (mType != kScriptObject || !mObject)
        return;
    addReference(mObject);
    if (mAttributes & kScriptReference)
        addScriptReference(mObject);
}

double Variant::scanDouble(const String& text, int flags, String* rest)
{
    return NumberText::scanDouble(text, flags, rest);
}

double Variant::scanInteger(const String& text, int radix, int flags, String* rest)
{
    return NumberText::scanInteger(text, radix, flags, rest);
}

}  // namespace QzCore
