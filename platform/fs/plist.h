#pragma once
// Property lists in the XML format: the value model, a reader (expat) and a writer.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::plist {

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;

class Value {
public:
    enum class Kind { String, Integer, Real, Boolean, Date, Data, Array, Dictionary };

    Value() : Value(std::string()) {}
    Value(std::string s) : mKind(Kind::String), mText(std::move(s)) {}
    Value(const char* s) : Value(std::string(s)) {}
    Value(int64_t i) : mKind(Kind::Integer), mInteger(i) {}
    Value(int i) : Value(int64_t(i)) {}
    Value(double d) : mKind(Kind::Real), mReal(d) {}
    Value(bool b) : mKind(Kind::Boolean), mBool(b) {}
    Value(std::vector<uint8_t> data) : mKind(Kind::Data), mData(std::move(data)) {}
    Value(Array a) : mKind(Kind::Array), mArray(std::make_shared<plist::Array>(std::move(a))) {}
    Value(Dictionary d) : mKind(Kind::Dictionary), mDict(std::make_shared<plist::Dictionary>(std::move(d))) {}
    // Seconds since 2001-01-01 00:00:00 UTC.
    static Value date(double secondsSince2001);

    Value(const Value& other);
    Value& operator=(const Value& other);
    Value(Value&&) noexcept = default;
    Value& operator=(Value&&) noexcept = default;

    Kind kind() const { return mKind; }
    const std::string& string() const { return mText; }
    int64_t integer() const { return mInteger; }
    double real() const { return mReal; }
    bool boolean() const { return mBool; }
    double dateValue() const { return mReal; }
    const std::vector<uint8_t>& data() const { return mData; }
    const plist::Array& array() const { return *mArray; }
    plist::Array& array() { return *mArray; }
    const plist::Dictionary& dictionary() const { return *mDict; }
    plist::Dictionary& dictionary() { return *mDict; }

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    Kind mKind;
    std::string mText;
    int64_t mInteger = 0;
    double mReal = 0;
    bool mBool = false;
    std::vector<uint8_t> mData;
    std::shared_ptr<plist::Array> mArray;
    std::shared_ptr<plist::Dictionary> mDict;
};

// Parses an XML property list; no value when the text is not one.
std::optional<Value> parseXML(const std::string& text);
// Serialises a value as an XML property list document.
std::optional<std::string> toXML(const Value& value);  // no value for text XML cannot carry

// Whole-file helpers; readFile gives no value for a missing, unreadable or malformed file.
std::optional<Value> readFile(const std::string& path);
// Replaces the file atomically (written beside it, then renamed over it).
bool writeFile(const std::string& path, const Value& value);

// The package type and creator of a bundle folder, from Contents/PkgInfo or the Info.plist.
bool packageInfo(const std::string& folder, uint32_t& type, uint32_t& creator);

}  // namespace platform::plist
