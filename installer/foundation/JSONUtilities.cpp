#include "installer/foundation/JSONUtilities.h"

namespace JSONUtilities {

std::string JSONBase::EscapeValue(std::string const& text) const {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\'': out += "\\'"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xf];
            } else {
                out += c;
            }
        }
    }
    return out;
}

void JSONBase::WriteName(std::ostream& out, std::string const& name) const {
    out << '"' << EscapeValue(name) << "\":";
}

void JSONBase::WriteMembers(std::ostream& out, std::string const& name, char open,
                            std::vector<std::unique_ptr<JSONBase>> const& members, char close) const {
    if (!name.empty()) WriteName(out, name);
    out << open;
    for (size_t i = 0; i < members.size(); ++i) {
        if (i) out << ',';
        members[i]->Serialize(out);
    }
    out << close;
}

JSONObjectArray* JSONObject::AddObjectArray(std::string const& name) {
    return Append(std::make_unique<JSONObjectArray>(name));
}

unsigned long JSONObject::AddPropertyMap(std::map<std::string, std::string> entries) {
    for (auto const& [key, value] : entries) AddProperty(key, value);
    return entries.size();
}

void JSONObject::Serialize(std::ostream& out) const { WriteMembers(out, mName, '{', mMembers, '}'); }

JSONObject* JSONObjectArray::AddObject() {
    auto object = std::make_unique<JSONObject>();
    JSONObject* raw = object.get();
    mObjects.push_back(std::move(object));
    return raw;
}

void JSONObjectArray::Serialize(std::ostream& out) const { WriteMembers(out, mName, '[', mObjects, ']'); }

}  // namespace JSONUtilities
