#pragma once
// XML property lists: the value tree, the reader and the writer.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace PropertyList {

struct Value {
    enum class Type { Dictionary, Array, String, Boolean, Integer, Real, Date, Data };
    Type type = Type::String;
    std::string text;  // string, integer, real, date and (Base64) data as written
    bool boolean = false;
    std::vector<Value> items;                           // array
    std::vector<std::pair<std::string, Value>> entries;  // dictionary, in order

    static Value MakeDictionary() { return Value{Type::Dictionary, {}, false, {}, {}}; }
    static Value MakeArray() { return Value{Type::Array, {}, false, {}, {}}; }
    static Value MakeString(const std::string& s) { return Value{Type::String, s, false, {}, {}}; }
    static Value MakeBoolean(bool b) { return Value{Type::Boolean, {}, b, {}, {}}; }

    Value* Find(const std::string& key);
    const Value* Find(const std::string& key) const;
    void Set(const std::string& key, Value value);
    bool Remove(const std::string& key);
};

// False when the bytes are not an XML property list.
bool Parse(const std::string& bytes, Value& root);
std::string Write(const Value& root);

}  // namespace PropertyList
