// Reading a Variant as text, boolean and number; equality, ordering, conversion, validation,
// live views and property tables.
#include <climits>
#include <cmath>

#include "scriptcore/Array.h"
#include "scriptcore/Error.h"
#include "scriptcore/HashTable.h"
#include "scriptcore/NumberText.h"
#include "scriptcore/OSSpecific.h"
#include "scriptcore/Rect.h"
#include "scriptcore/RegExp.h"
#include "scriptcore/StringFormat.h"
#include "scriptcore/Variant.h"
#include "scriptcore/VariantFileSpec.h"
#include "scriptcore/live/LiveObject.h"
#include "scriptcore/live/UnitValue.h"
#include "scriptengine/StubObject.h"

namespace QzCore {

namespace {

constexpr int kNotAnObject = 21;
constexpr int kOutOfRange = 41;
constexpr int kTypeMismatch = 47;
constexpr int kUnordered = 2147483647;
constexpr int kParseFlags = 0x10000;

class ObjectLock {
public:
    explicit ObjectLock(const LiveObject* object) : mLock(object ? object->getLock() : nullptr)
    {
        if (mLock)
            mLock->acquire();
    }
    ~ObjectLock()
    {
        if (mLock)
            mLock->release();
    }
    ObjectLock(const ObjectLock&) = delete;
    ObjectLock& operator=(const ObjectLock&) = delete;

private:
    Lock* mLock;
};

double numberOf(const Variant& v)
{
    return v.getType() == kNumber ? v.getDouble() : v.doGetDouble();
}

int32_t moduloInt32(double d)
{
    if (std::isnan(d) || std::isinf(d) || std::fabs(d) >= 9223372036854775808.0)
        return 0;
    return int32_t(uint32_t(uint64_t(int64_t(std::trunc(d)))));
}

void writeDecimal(String& out, int32_t v)
{
    char16_t buf[12];
    int n = 0;
    uint32_t u = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
    do {
        buf[n++] = char16_t(u'0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0)
        buf[n++] = u'-';
    out.clear();
    while (n)
        out += buf[--n];
}

int32_t truncated(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return INT32_MAX;
    if (d <= -2147483648.0)
        return INT32_MIN;
    return int32_t(std::trunc(d));
}

struct Side {
    double value;
    bool isNaN;
    bool isFinite;
};

Side numericSide(const Variant& v)
{
    double d;
    switch (v.getType()) {
    case kNull: d = 0; break;
    case kBool: d = v.getBool() ? 1 : 0; break;
    default: d = numberOf(v); break;
    }
    return {d, std::isnan(d), std::isfinite(d)};
}

}  // namespace

// ---- text ------------------------------------------------------------------------------------

void Variant::doToString(int radix) const
{
    String& text = textHolder();
    switch (mType) {
    case kUndefined: text = "undefined"; break;
    case kNull: text = "null"; break;
    case kBool: text = mPayload.boolean ? "true" : "false"; break;
    case kNumber: {
        const bool decimal = radix == 10 || radix == 0;
        if (decimal && (mAttributes & kTextCurrent))
            break;
        setNumAttrs();
        if (decimal && (mAttributes & kNumInt32))
            writeDecimal(text, int32_t(mPayload.number));
        else
            printDouble(text, mPayload.number, decimal ? 10 : radix, 15, NumberText::kFormatGeneral);
        if (decimal)
            mAttributes |= kTextCurrent;
        else
            mAttributes &= uint16_t(~kTextCurrent);
        break;
    }
    case kString: break;
    case kScriptObject:
        if (mObject)
            mObject->getClassName(text);
        break;
    case kLiveObject:
        if (auto* object = static_cast<const LiveObject*>(mPayload.pointer)) {
            text.clear();
            ObjectLock lock(object);
            object->toString(text);
        }
        break;
    case kPoint: {
        const Point* p = getPoint();
        StringFormat::print(text, "%ld:%ld", truncated(p->x), truncated(p->y));
        break;
    }
    case kRect: {
        const Rect* r = getRect();
        StringFormat::print(text, "%ld:%ld-%ld:%ld", truncated(r->left), truncated(r->top), truncated(r->right),
                            truncated(r->bottom));
        break;
    }
    case kArray: {
        String inner;
        static_cast<const Array*>(mPayload.pointer)->toString(inner);
        text = "[";
        text += inner;
        text += "]";
        break;
    }
    case kFileSpec: text = "[object File]"; break;
    case kRegExp: text = static_cast<const RegExp*>(mPayload.pointer)->getPattern(); break;
    case kUnitValue: static_cast<const UnitValue*>(mPayload.pointer)->toString(text); break;
    default: break;
    }
}

const String& Variant::getString(int mode, int digits) const
{
    if (mType != kNumber) {
        doToString(10);
        return *mText;
    }
    mode = mode < 0 ? 0 : (mode > 2 ? 2 : mode);
    digits = digits < 0 ? 0 : (digits > 100 ? 100 : digits);
    printDouble(textHolder(), mPayload.number, 10, digits, mode);
    mAttributes &= uint16_t(~kTextCurrent);
    return *mText;
}

void Variant::toString(String& out) const
{
    if (mType == kString) {
        out = *mText;
        return;
    }
    if (mType == kScriptObject && mObject) {
        Variant value;
        out.clear();
        if (mObject->getDefaultValue(value, true))
            value.toString(out);
        return;
    }
    doToString(10);
    out = *mText;
}

String Variant::toString() const
{
    String out;
    toString(out);
    if (mType == kScriptObject && mObject)
        textHolder() = out;
    return out;
}

// ---- boolean, number, integer ----------------------------------------------------------------

bool Variant::getBool() const
{
    switch (mType) {
    case kBool: return mPayload.boolean;
    case kNumber: return !(std::isnan(mPayload.number) || mPayload.number == 0);
    case kString: return !mText->isEmpty();
    case kScriptObject:
    case kLiveObject: return true;
    case kUnitValue: return static_cast<const UnitValue*>(mPayload.pointer)->mValue != 0;
    case kArray: {
        // The elements' text without the brackets, so that an array of the one value true is true.
        String joined;
        static_cast<const Array*>(mPayload.pointer)->toString(joined);
        return joined.cmp("true") == 0;
    }
    default:
        doToString(10);
        return mText->cmp("true") == 0;
    }
}

double Variant::doGetDouble() const
{
    switch (mType) {
    case kUndefined: return std::nan("");
    case kNull: return 0;
    case kBool: return mPayload.boolean ? 1 : 0;
    case kNumber: return mPayload.number;
    case kString:
        return NumberText::scanDouble(*mText, NumberText::kScanTrailingSpace | NumberText::kScanNoOctal, nullptr);
    case kScriptObject:
        if (mObject) {
            Variant value;
            if (mObject->getDefaultValue(value, false))
                return numberOf(value);
            return mObject->mID;
        }
        return mPayload.id;
    case kLiveObject: {
        const auto* object = static_cast<const LiveObject*>(mPayload.pointer);
        if (!object)
            return std::nan("");
        Variant value;
        {
            ObjectLock lock(object);
            object->valueOf(value);
        }
        return numberOf(value);
    }
    case kFileSpec:
    case kRegExp:
        doToString(10);
        return NumberText::scanDouble(*mText, NumberText::kScanTrailingSpace | NumberText::kScanNoOctal, nullptr);
    case kUnitValue: return static_cast<const UnitValue*>(mPayload.pointer)->mValue;
    default: return std::nan("");
    }
}

int Variant::getInteger() const
{
    switch (mType) {
    case kScriptObject: return mObject ? mObject->mID : mPayload.id;
    case kLiveObject: {
        const auto* object = static_cast<const LiveObject*>(mPayload.pointer);
        if (!object)
            return 0;
        Variant value;
        {
            ObjectLock lock(object);
            object->valueOf(value);
        }
        return value.getInteger();
    }
    case kNumber: return moduloInt32(mPayload.number);
    default: return moduloInt32(doGetDouble());
    }
}

int Variant::getInteger(int min, int max) const
{
    int32_t v;
    if (mType == kScriptObject) {
        v = mObject ? mObject->mID : mPayload.id;
    } else if (mType == kLiveObject) {
        v = mPayload.id;
    } else {
        double d;
        if (mType == kNumber) {
            d = mPayload.number;
        } else {
            Variant copy(*this);
            copy.convert(kNumber);
            d = copy.mPayload.number;
        }
        v = truncated(d);
    }
    if (v > max)
        v = max;
    if (v < min)
        v = min;
    return v;
}

// ---- kinds -----------------------------------------------------------------------------------

VariantType Variant::getDataType() const
{
    if (mType != kScriptObject && mType != kLiveObject)
        return mType;
    if (getRegExp())
        return kRegExp;
    if (getUnitValue())
        return kUnitValue;
    if (getArray())
        return kArray;
    if (getFileSpec())
        return kFileSpec;
    if (getLiveObject())
        return kLiveObject;
    return mType;
}

int Variant::validate(VariantType type) const
{
    return getDataType() == type ? 0 : kTypeMismatch;
}

int Variant::validate(double min, double max) const
{
    if (mType != kNumber)
        return kTypeMismatch;
    const double v = mPayload.number;
    return (min <= v && v <= max) ? 0 : kOutOfRange;
}

int Variant::validate(int min, int max) const
{
    if (mType != kNumber)
        return kTypeMismatch;
    setNumAttrs();
    if (!(mAttributes & kNumInt32))
        return kTypeMismatch;
    const auto v = int32_t(mPayload.number);
    return (v < min || v > max) ? kOutOfRange : 0;
}

int Variant::validate(unsigned int min, unsigned int max) const
{
    if (mType != kNumber)
        return kTypeMismatch;
    setNumAttrs();
    if (!(mAttributes & kNumUInt32))
        return kTypeMismatch;
    const auto v = uint32_t(mPayload.number);
    return (v < min || v > max) ? kOutOfRange : 0;
}

// ---- equality and ordering -------------------------------------------------------------------

bool Variant::operator==(const Variant& other) const
{
    if (mType != other.mType)
        return false;
    switch (mType) {
    case kBool: return mPayload.boolean == other.mPayload.boolean;
    case kNumber: return !isNaN() && !other.isNaN() && mPayload.number == other.mPayload.number;
    case kString: return *mText == *other.mText;
    case kScriptObject: {
        if (mObject && other.mObject)
            return mObject == other.mObject;
        const int a = mObject ? mObject->mID : mPayload.id;
        const int b = other.mObject ? other.mObject->mID : other.mPayload.id;
        if (a != b)
            return false;
        String na, nb;
        if (mObject)
            mObject->getClassName(na);
        else if (mText)
            na = *mText;
        if (other.mObject)
            other.mObject->getClassName(nb);
        else if (other.mText)
            nb = *other.mText;
        return na == nb;
    }
    case kLiveObject: {
        const auto* a = static_cast<const LiveObject*>(mPayload.pointer);
        const auto* b = static_cast<const LiveObject*>(other.mPayload.pointer);
        if (!a || !b)
            return a == b;
        return *a == *b;
    }
    case kPoint: {
        const Point *a = getPoint(), *b = other.getPoint();
        return a->x == b->x && a->y == b->y;
    }
    case kRect: return *getRect() == *other.getRect();
    case kArray: return mPayload.pointer == other.mPayload.pointer;
    case kFileSpec:
        return mPayload.pointer && other.mPayload.pointer &&
               detail::fileSpecEqual(*static_cast<const FileSpec*>(mPayload.pointer),
                                     *static_cast<const FileSpec*>(other.mPayload.pointer));
    case kRegExp: return getRegExp()->getPattern() == other.getRegExp()->getPattern();
    case kUnitValue: return getUnitValue()->cmp(*other.getUnitValue()) == 0;
    default: return true;
    }
}

int Variant::compare(const Variant& other) const
{
    if (mType == other.mType) {
        switch (mType) {
        case kUndefined:
        case kNull: return 0;
        case kBool: return int(mPayload.boolean) - int(other.mPayload.boolean);
        case kString: return mText->cmp(*other.mText);
        case kPoint: return getPoint()->cmp(*other.getPoint());
        case kRect: return getRect()->cmp(*other.getRect());
        case kFileSpec: {
            const auto* a = static_cast<const FileSpec*>(mPayload.pointer);
            const auto* b = static_cast<const FileSpec*>(other.mPayload.pointer);
            return (a == b || (a && b && detail::fileSpecSameFile(*a, *b))) ? 0 : 1;
        }
        case kRegExp: return getRegExp()->getPattern().cmp(other.getRegExp()->getPattern());
        case kUnitValue: return getUnitValue()->cmp(*other.getUnitValue());
        default: break;
        }
    }
    if (mType == kUndefined)
        return -1;
    if (mType > kNumber && other.mType >= kString) {
        String a, b;
        if (mType == kString) {
            a = *mText;
        } else {
            doToString(10);
            a = *mText;
        }
        if (other.mType == kString) {
            b = *other.mText;
        } else {
            other.doToString(10);
            b = *other.mText;
        }
        return a.cmp(b);
    }
    if (other.mType == kUndefined)
        return 1;
    const Side l = numericSide(*this);
    const Side r = numericSide(other);
    if (l.isNaN || r.isNaN)
        return kUnordered;
    if (l.isFinite || r.isFinite) {
        const double d = l.value - r.value;
        return d < 0 ? -1 : (d > 0 ? 1 : 0);
    }
    if (l.value == r.value)
        return 0;
    return l.value < 0 ? -1 : 1;
}

// ---- conversion ------------------------------------------------------------------------------

void Variant::convert(VariantType type)
{
    if (mType == type)
        return;
    Variant made;
    switch (type) {
    case kUndefined:
    case kNull:
    case kScriptObject:
        made.mType = type == kUndefined ? kUndefined : kNull;
        break;
    case kBool: made.setBool(getBool()); break;
    case kNumber: made.setDouble(doGetDouble()); break;
    case kString: {
        doToString(10);
        made.setString(*mText);
        break;
    }
    case kLiveObject: {
        if (mType == kArray) {
            auto* object = new LiveArray(*getArray(), nullptr, 0, false);
            made.setLiveObject(object, 0);
            object->release();
        } else if (mType == kPoint || mType == kRect) {
            Variant array(*this);
            array.convert(kArray);
            auto* object = new LiveArray(*array.getArray(), nullptr, 0, false);
            made.setLiveObject(object, 0);
            object->release();
        } else if (mType == kUnitValue) {
            auto* object = new UnitValueObject(getUnitValue());
            made.setLiveObject(object, 0);
            object->release();
        } else {
            made.setNull();
        }
        break;
    }
    case kPoint: {
        Point p;
        if (const Array* a = mType == kArray ? getArray() : nullptr) {
            p.x = (*a)[0].getInteger();
            p.y = (*a)[1].getInteger();
        }
        made.setPoint(p);
        break;
    }
    case kRect: {
        Rect r;
        if (const Array* a = mType == kArray ? getArray() : nullptr) {
            r.left = (*a)[0].getInteger();
            r.top = (*a)[1].getInteger();
            r.right = (*a)[2].getInteger();
            r.bottom = (*a)[3].getInteger();
        }
        made.setRect(r);
        break;
    }
    case kArray: {
        Array a;
        if (mType == kLiveObject) {
            const Array* items = getArray();
            if (!items) {
                made.setNull();
                break;
            }
            a = *items;
        } else if (mType == kPoint) {
            a += Variant(getPoint()->x);
            a += Variant(getPoint()->y);
        } else if (mType == kRect) {
            const Rect* r = getRect();
            for (double c : {r->left, r->top, r->right, r->bottom})
                a += Variant(c);
        } else if (mType != kUndefined) {
            doToString(10);
            a.parse(*mText, kParseFlags);
        }
        made.setArray(a);
        break;
    }
    case kFileSpec: {
        if (const FileSpec* spec = getFileSpec()) {
            made.setFileSpec(*spec);
        } else {
            doToString(10);
            FileSpec* fromText = detail::fileSpecFromText(*mText);
            made.mType = kFileSpec;
            made.mPayload.pointer = fromText;
        }
        break;
    }
    case kRegExp: {
        if (const RegExp* r = getRegExp()) {
            made.setRegExp(*r);
        } else {
            doToString(10);
            made.setRegExp(RegExp(*mText, 0));
        }
        break;
    }
    case kUnitValue: {
        if (mType == kString) {
            made.setUnitValue(UnitValue(*mText));
        } else if (const UnitValue* u = mType == kLiveObject ? getUnitValue() : nullptr) {
            made.setUnitValue(*u);
        } else {
            made.setUnitValue(UnitValue(kUnitNoType, doGetDouble()));
        }
        break;
    }
    default:
        // Kinds the library does not know: only the kind changes.
        if (mType > kString)
            releasePayload();
        mType = type;
        mAttributes &= uint16_t(~kLowAttributes);
        return;
    }
    // Keep our engine bits; take the new payload; the old one is released exactly once.
    const uint16_t high = uint16_t(mAttributes & ~kLowAttributes);
    if (mType > kString)
        releasePayload();
    if (made.mType == kString) {
        textHolder() = *made.mText;
        mPayload = {};
    } else {
        mPayload = made.mPayload;
        mObject = made.mObject;
    }
    mType = made.mType;
    mAttributes = uint16_t(high | (made.mAttributes & kLowAttributes & ~kTextCurrent));
    // The payload now belongs to us.
    made.mType = kUndefined;
    made.mObject = nullptr;
    made.mPayload = {};
}

// ---- live views and property tables ----------------------------------------------------------

bool Variant::getAsLiveObject(InterfacePtr<LiveObject>& out) const
{
    switch (mType) {
    case kScriptObject: {
        LiveObject* object = mObject ? mObject->getLiveObject() : nullptr;
        if (!object)
            return false;
        out = object;
        return true;
    }
    case kLiveObject:
        if (!mPayload.pointer)
            return false;
        out = static_cast<LiveObject*>(mPayload.pointer);
        return true;
    case kArray: {
        auto* object = new LiveArray(*getArray(), "Collection", 0, false);
        out = object;
        object->release();
        return true;
    }
    case kUnitValue: {
        auto* object = new UnitValueObject(getUnitValue());
        out = object;
        object->release();
        return true;
    }
    default: return false;
    }
}

bool Variant::getAsLiveCollection(InterfacePtr<LiveCollection>& out) const
{
    InterfacePtr<LiveObject> object;
    if (!getAsLiveObject(object))
        return false;
    auto* collection = static_cast<LiveCollection*>(object->getAs(kLiveCollectionTag));
    if (!collection)
        return false;
    out = collection;
    return true;
}

int Variant::getObjectProperties(THashTable<Variant>& table, int flags, Error* error) const
{
    if (mType == kScriptObject && mObject)
        return mObject->getObjectProperties(table, flags, error);
    LiveObject* object = mType == kLiveObject ? static_cast<LiveObject*>(mPayload.pointer) : nullptr;
    if (!object) {
        if (error)
            error->push(kNotAnObject, toString(), nullptr, true);
        return kNotAnObject;
    }
    SimpleArray ids;
    if (int code = object->enumerate(ids, flags)) {
        if (error)
            error->push(code);
        return code;
    }
    for (int i = 0; i < ids.count(); ++i) {
        const auto id = int(ids[i]);
        String name;
        if (int code = object->getNameForID(id, name, flags)) {
            if (error)
                error->push(code);
            return code;
        }
        Variant value;
        if (int code = object->get(id, value, error))
            return code;
        Variant* copy = new Variant(value);
        delete table.find(name);
        table.set(name, copy);
    }
    return 0;
}

int Variant::setObjectProperties(const THashTable<Variant>& table, Error* error) const
{
    if (mType == kScriptObject && mObject)
        return mObject->setObjectProperties(table, error);
    LiveObject* object = mType == kLiveObject ? static_cast<LiveObject*>(mPayload.pointer) : nullptr;
    if (!object) {
        if (error)
            error->push(kNotAnObject, toString(), nullptr, true);
        return kNotAnObject;
    }
    struct Walk {
        LiveObject* object;
        Error* error;
        int code;
    } walk{object, error, 0};
    HashTable copy(table);
    copy.forEach(
        [](const String& name, intptr_t* slot, intptr_t data) {
            auto* w = reinterpret_cast<Walk*>(data);
            if (*slot)
                w->code = w->object->put(name, *reinterpret_cast<Variant*>(*slot), 0, w->error);
            return true;
        },
        reinterpret_cast<intptr_t>(&walk));
    return walk.code;
}

}  // namespace QzCore
