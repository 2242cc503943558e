#include "uploadagent/utils/PropertyList.h"

#include "uploadagent/utils/FolderFinder.h"

#include <cstdlib>
#include <cstring>

namespace PropertyList {

Value* Value::Find(const std::string& key) {
    for (auto& [k, v] : entries)
        if (k == key) return &v;
    return nullptr;
}

const Value* Value::Find(const std::string& key) const { return const_cast<Value*>(this)->Find(key); }

void Value::Set(const std::string& key, Value value) {
    if (Value* v = Find(key)) *v = std::move(value);
    else entries.emplace_back(key, std::move(value));
}

bool Value::Remove(const std::string& key) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->first == key) {
            entries.erase(it);
            return true;
        }
    }
    return false;
}

namespace {

class Reader {
public:
    explicit Reader(const std::string& text) : mText(text) {}

    bool document(Value& root) {
        if (!skipProlog()) return false;
        std::string name;
        bool empty = false;
        if (!openTag(name, empty) || name != "plist") return false;
        if (empty) return false;
        if (!value(root)) return false;
        skipMisc();
        if (!closeTag("plist")) return false;
        skipMisc();
        return mPos == mText.size();
    }

private:
    void skipSpace() {
        while (mPos < mText.size() && std::strchr(" \t\r\n", mText[mPos]) && mText[mPos] != '\0') ++mPos;
    }

    bool startsWith(const char* s) const { return mText.compare(mPos, std::strlen(s), s) == 0; }

    bool skipUntil(const char* end) {
        size_t found = mText.find(end, mPos);
        if (found == std::string::npos) return false;
        mPos = found + std::strlen(end);
        return true;
    }

    // Comments, processing instructions and the document type, with the space between them.
    bool skipMisc() {
        for (;;) {
            skipSpace();
            if (startsWith("<?")) {
                if (!skipUntil("?>")) return false;
            } else if (startsWith("<!--")) {
                if (!skipUntil("-->")) return false;
            } else if (startsWith("<!DOCTYPE")) {
                if (!skipUntil(">")) return false;
            } else {
                return true;
            }
        }
    }

    bool skipProlog() {
        if (startsWith("\xEF\xBB\xBF")) mPos += 3;
        return skipMisc();
    }

    bool openTag(std::string& name, bool& empty) {
        skipMisc();
        if (mPos >= mText.size() || mText[mPos] != '<' || startsWith("</")) return false;
        size_t end = mText.find('>', mPos);
        if (end == std::string::npos) return false;
        std::string inner = mText.substr(mPos + 1, end - mPos - 1);
        mPos = end + 1;
        empty = !inner.empty() && inner.back() == '/';
        if (empty) inner.pop_back();
        size_t space = inner.find_first_of(" \t\r\n");
        name = inner.substr(0, space);
        return !name.empty();
    }

    bool closeTag(const std::string& name) {
        skipMisc();
        std::string tag = "</" + name;
        if (!startsWith(tag.c_str())) return false;
        mPos += tag.size();
        skipSpace();
        if (mPos >= mText.size() || mText[mPos] != '>') return false;
        ++mPos;
        return true;
    }

    bool characters(std::string& out) {
        out.clear();
        while (mPos < mText.size() && mText[mPos] != '<') {
            char c = mText[mPos];
            if (c != '&') {
                out += c;
                ++mPos;
                continue;
            }
            size_t semi = mText.find(';', mPos);
            if (semi == std::string::npos) return false;
            std::string entity = mText.substr(mPos + 1, semi - mPos - 1);
            mPos = semi + 1;
            if (entity == "lt") out += '<';
            else if (entity == "gt") out += '>';
            else if (entity == "amp") out += '&';
            else if (entity == "quot") out += '"';
            else if (entity == "apos") out += '\'';
            else if (!entity.empty() && entity[0] == '#') {
                unsigned long code = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X')
                                         ? std::strtoul(entity.c_str() + 2, nullptr, 16)
                                         : std::strtoul(entity.c_str() + 1, nullptr, 10);
                if (code == 0 || code > 0x10FFFF) return false;
                AppendUTF8(out, uint32_t(code));
            } else {
                return false;
            }
        }
        return mPos < mText.size();
    }

    bool value(Value& v) {
        std::string name;
        bool empty = false;
        if (!openTag(name, empty)) return false;
        if (name == "true" || name == "false") {
            v = Value::MakeBoolean(name == "true");
            return empty || closeTag(name);
        }
        if (name == "dict") {
            v = Value::MakeDictionary();
            if (empty) return true;
            for (;;) {
                skipMisc();
                if (startsWith("</")) return closeTag("dict");
                std::string keyTag;
                bool keyEmpty = false;
                if (!openTag(keyTag, keyEmpty) || keyTag != "key") return false;
                std::string key;
                if (!keyEmpty && (!characters(key) || !closeTag("key"))) return false;
                Value item;
                if (!value(item)) return false;
                v.entries.emplace_back(key, std::move(item));
            }
        }
        if (name == "array") {
            v = Value::MakeArray();
            if (empty) return true;
            for (;;) {
                skipMisc();
                if (startsWith("</")) return closeTag("array");
                Value item;
                if (!value(item)) return false;
                v.items.push_back(std::move(item));
            }
        }
        Value::Type type;
        if (name == "string") type = Value::Type::String;
        else if (name == "integer") type = Value::Type::Integer;
        else if (name == "real") type = Value::Type::Real;
        else if (name == "date") type = Value::Type::Date;
        else if (name == "data") type = Value::Type::Data;
        else return false;
        v = Value{type, {}, false, {}, {}};
        if (empty) return true;
        return characters(v.text) && closeTag(name);
    }

    const std::string& mText;
    size_t mPos = 0;
};

std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

void write(const Value& v, int depth, std::string& out) {
    std::string indent(size_t(depth), '\t');
    switch (v.type) {
    case Value::Type::Dictionary:
        if (v.entries.empty()) {
            out += indent + "<dict/>\n";
            break;
        }
        out += indent + "<dict>\n";
        for (const auto& [k, item] : v.entries) {
            out += indent + "\t<key>" + escaped(k) + "</key>\n";
            write(item, depth + 1, out);
        }
        out += indent + "</dict>\n";
        break;
    case Value::Type::Array:
        if (v.items.empty()) {
            out += indent + "<array/>\n";
            break;
        }
        out += indent + "<array>\n";
        for (const Value& item : v.items) write(item, depth + 1, out);
        out += indent + "</array>\n";
        break;
    case Value::Type::Boolean: out += indent + (v.boolean ? "<true/>\n" : "<false/>\n"); break;
    case Value::Type::String: out += indent + "<string>" + escaped(v.text) + "</string>\n"; break;
    case Value::Type::Integer: out += indent + "<integer>" + escaped(v.text) + "</integer>\n"; break;
    case Value::Type::Real: out += indent + "<real>" + escaped(v.text) + "</real>\n"; break;
    case Value::Type::Date: out += indent + "<date>" + escaped(v.text) + "</date>\n"; break;
    case Value::Type::Data: out += indent + "<data>" + escaped(v.text) + "</data>\n"; break;
    }
}

}  // namespace

bool Parse(const std::string& bytes, Value& root) {
    Reader reader(bytes);
    Value parsed;
    if (!reader.document(parsed)) return false;
    root = std::move(parsed);
    return true;
}

std::string Write(const Value& root) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    write(root, 0, out);
    out += "</plist>\n";
    return out;
}

}  // namespace PropertyList
