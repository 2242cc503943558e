#pragma once
// A write-only JSON builder: objects, typed properties, string arrays and arrays of objects,
// serialized compactly with every value written as a JSON string. The texts go into the wizard
// page, so every name and every value is escaped whatever its type.
#include <charconv>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace JSONUtilities {

class JSONBase {
public:
    virtual ~JSONBase() = default;
    virtual void Serialize(std::ostream& out) const = 0;
    // Quote, backslash, apostrophe, line feed and carriage return get a backslash; every other
    // control character becomes \u00XX.
    std::string EscapeValue(std::string const& text) const;

protected:
    // A quoted, escaped name followed by a colon.
    void WriteName(std::ostream& out, std::string const& name) const;
    // The name when there is one, then the members between the two brackets, comma-separated.
    void WriteMembers(std::ostream& out, std::string const& name, char open,
                      std::vector<std::unique_ptr<JSONBase>> const& members, char close) const;
};

// The text written for a property value of type T.
template <typename T>
std::string ValueText(T const& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "1" : "0";
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<long long>(value));
    } else if constexpr (std::is_integral_v<T>) {
        char buffer[32];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        return std::string(buffer, end);
    } else if constexpr (std::is_pointer_v<T>) {
        return value ? std::string(value) : std::string();
    } else {
        return std::string(value);
    }
}

template <typename T>
class JSONProperty : public JSONBase {
public:
    JSONProperty(std::string const& name, T const& value) : mValue(value), mName(name) {}
    void Serialize(std::ostream& out) const override {
        WriteName(out, mName);
        out << '"' << EscapeValue(ValueText(mValue)) << '"';
    }

private:
    T mValue;
    std::string mName;
};

template <typename Container>
class JSONArray : public JSONBase {
public:
    JSONArray(std::string const& name, Container const& values) : mValues(values), mName(name) {}
    void Serialize(std::ostream& out) const override {
        WriteName(out, mName);
        out << '[';
        bool first = true;
        for (auto const& value : mValues) {
            if (!first) out << ',';
            first = false;
            out << '"' << EscapeValue(value) << '"';
        }
        out << ']';
    }

private:
    Container mValues;
    std::string mName;
};

class JSONObjectArray;

class JSONObject : public JSONBase {
public:
    JSONObject() = default;
    explicit JSONObject(std::string const& name) : mName(name) {}
    JSONObject(const JSONObject&) = delete;
    JSONObject& operator=(const JSONObject&) = delete;

    template <typename T>
    JSONProperty<T>* AddProperty(std::string const& name, T const& value) {
        return Append(std::make_unique<JSONProperty<T>>(name, value));
    }
    // A string literal is kept as text.
    JSONProperty<std::string>* AddProperty(std::string const& name, char const* value) {
        return Append(std::make_unique<JSONProperty<std::string>>(name, value ? value : ""));
    }
    JSONObject* AddObject(std::string const& name) { return Append(std::make_unique<JSONObject>(name)); }
    JSONObjectArray* AddObjectArray(std::string const& name);
    template <typename Container>
    JSONArray<Container>* AddArray(std::string const& name, Container const& values) {
        return Append(std::make_unique<JSONArray<Container>>(name, values));
    }
    unsigned long AddPropertyMap(std::map<std::string, std::string> entries);

    void Serialize(std::ostream& out) const override;

private:
    template <typename M>
    M* Append(std::unique_ptr<M> member) {
        M* raw = member.get();
        mMembers.push_back(std::move(member));
        return raw;
    }

    std::string mName;
    std::vector<std::unique_ptr<JSONBase>> mMembers;
};

class JSONObjectArray : public JSONBase {
public:
    JSONObjectArray() = default;
    explicit JSONObjectArray(std::string const& name) : mName(name) {}
    JSONObjectArray(const JSONObjectArray&) = delete;
    JSONObjectArray& operator=(const JSONObjectArray&) = delete;

    JSONObject* AddObject();
    void Serialize(std::ostream& out) const override;

private:
    std::string mName;
    std::vector<std::unique_ptr<JSONBase>> mObjects;
};

}  // namespace JSONUtilities
