#include "platform/fs/plist.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/fs/fs.h"

namespace platform::plist {

Value Value::date(double secondsSince2001) {
    Value v;
    v.mKind = Kind::Date;
    v.mReal = secondsSince2001;
    return v;
}

Value::Value(const Value& other)
    : mKind(other.mKind), mText(other.mText), mInteger(other.mInteger), mReal(other.mReal),
      mBool(other.mBool), mData(other.mData) {
    // Containers are values: a copy owns its own elements.
    if (other.mArray) mArray = std::make_shared<plist::Array>(*other.mArray);
    if (other.mDict) mDict = std::make_shared<plist::Dictionary>(*other.mDict);
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

bool Value::operator==(const Value& o) const {
    if (mKind != o.mKind) return false;
    switch (mKind) {
        case Kind::String: return mText == o.mText;
        case Kind::Integer: return mInteger == o.mInteger;
        case Kind::Real: return mReal == o.mReal || (std::isnan(mReal) && std::isnan(o.mReal));
        case Kind::Date: return mReal == o.mReal;
        case Kind::Boolean: return mBool == o.mBool;
        case Kind::Data: return mData == o.mData;
        case Kind::Array: return *mArray == *o.mArray;
        case Kind::Dictionary: return *mDict == *o.mDict;
    }
    return false;
}

namespace {

constexpr int64_t kSecondsFrom1970To2001 = 978307200;

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string encodeBase64(const std::vector<uint8_t>& in) {
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        uint32_t n = uint32_t(in[i]) << 16;
        if (i + 1 < in.size()) n |= uint32_t(in[i + 1]) << 8;
        if (i + 2 < in.size()) n |= in[i + 2];
        out.push_back(kBase64[(n >> 18) & 63]);
        out.push_back(kBase64[(n >> 12) & 63]);
        out.push_back(i + 1 < in.size() ? kBase64[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < in.size() ? kBase64[n & 63] : '=');
    }
    return out;
}

std::optional<std::vector<uint8_t>> decodeBase64(const std::string& in) {
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (char c : in) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const char* p = std::strchr(kBase64, c);
        if (p == nullptr || c == '\0' || padding) return std::nullopt;
        acc = (acc << 6) | uint32_t(p - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
        }
    }
    return out;
}

// "YYYY-MM-DDTHH:MM:SSZ" in UTC.
std::optional<double> parseDate(const std::string& s) {
    int y, mo, d, h, mi, se;
    char z;
    if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &se, &z) != 7 || z != 'Z')
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = se;
    return double(timegm(&tm) - kSecondsFrom1970To2001);
}

std::string formatDate(double seconds) {
    const time_t t = time_t(std::floor(seconds)) + kSecondsFrom1970To2001;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

bool isBlank(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

struct Frame {
    std::string element;
    std::string text;
    Value value;            // the container being filled
    std::string pendingKey;
    bool haveKey = false;
};

struct Reader {
    XML_Parser parser = nullptr;
    std::vector<Frame> stack;
    std::optional<Value> result;
    bool failed = false;
    bool sawPlist = false;

    void fail() {
        failed = true;
        XML_StopParser(parser, XML_FALSE);
    }

    // Adds a finished value to the enclosing container, or makes it the result.
    void deliver(Value v) {
        if (stack.empty() || stack.back().element == "plist") {
            if (result || !sawPlist) return fail();
            result = std::move(v);
            return;
        }
        Frame& f = stack.back();
        if (f.element == "array") {
            f.value.array().push_back(std::move(v));
        } else if (f.element == "dict") {
            if (!f.haveKey) return fail();
            f.value.dictionary()[f.pendingKey] = std::move(v);
            f.haveKey = false;
        } else {
            fail();
        }
    }

    void start(const char* name) {
        std::string el(name);
        if (!stack.empty()) {
            const std::string& parent = stack.back().element;
            if (parent != "plist" && parent != "array" && parent != "dict") return fail();
            if (parent == "dict" && (el == "key") == stack.back().haveKey) return fail();
            if (parent != "dict" && el == "key") return fail();
        } else if (el == "key") {
            return fail();
        } else if (el != "plist") {
            // A bare value without the plist element is accepted as the document.
            sawPlist = true;
        }
        if (el == "plist") {
            if (!stack.empty()) return fail();
            sawPlist = true;
        }
        static const char* const known[] = {"plist", "dict", "array", "key", "string", "integer",
                                            "real", "true", "false", "date", "data"};
        bool ok = false;
        for (const char* k : known) ok = ok || el == k;
        if (!ok) return fail();
        Frame f;
        f.element = el;
        if (el == "dict") f.value = Value(Dictionary{});
        if (el == "array") f.value = Value(Array{});
        stack.push_back(std::move(f));
    }

    void end() {
        Frame f = std::move(stack.back());
        stack.pop_back();
        const std::string& el = f.element;
        if (el == "plist") return;
        if (el == "dict" || el == "array") {
            if (!isBlank(f.text) || (el == "dict" && f.haveKey)) return fail();
            return deliver(std::move(f.value));
        }
        if (el == "key") {
            Frame& parent = stack.back();
            parent.pendingKey = f.text;
            parent.haveKey = true;
            return;
        }
        if (el == "string") return deliver(Value(f.text));
        if (el == "true" || el == "false") {
            if (!f.text.empty()) return fail();
            return deliver(Value(el == "true"));
        }
        if (el == "integer") {
            std::string t = f.text;
            size_t b = t.find_first_not_of(" \t\r\n"), e = t.find_last_not_of(" \t\r\n");
            if (b == std::string::npos) return fail();
            t = t.substr(b, e - b + 1);
            int64_t v = 0;
            const char* first = t.data();
            const char* last = t.data() + t.size();
            int base = 10;
            bool negative = false;
            if (first < last && (*first == '-' || *first == '+')) negative = *first++ == '-';
            if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
                base = 16;
                first += 2;
            }
            uint64_t magnitude = 0;
            auto r = std::from_chars(first, last, magnitude, base);
            if (r.ec != std::errc() || r.ptr != last || first == last) return fail();
            if (negative) {
                if (magnitude > uint64_t(INT64_MAX) + 1) return fail();
                v = int64_t(0 - magnitude);
            } else {
                if (magnitude > uint64_t(INT64_MAX)) return fail();
                v = int64_t(magnitude);
            }
            return deliver(Value(v));
        }
        if (el == "real") {
            std::string t = f.text;
            size_t b = t.find_first_not_of(" \t\r\n"), e = t.find_last_not_of(" \t\r\n");
            if (b == std::string::npos) return fail();
            t = t.substr(b, e - b + 1);
            double d = 0;
            auto r = std::from_chars(t.data(), t.data() + t.size(), d);
            if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return fail();
            return deliver(Value(d));
        }
        if (el == "date") {
            auto d = parseDate(f.text);
            if (!d) return fail();
            return deliver(Value::date(*d));
        }
        if (el == "data") {
            auto d = decodeBase64(f.text);
            if (!d) return fail();
            return deliver(Value(std::move(*d)));
        }
        fail();
    }
};

void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char**) {
    auto* r = static_cast<Reader*>(user);
    if (!r->failed) r->start(name);
}
void XMLCALL onEnd(void* user, const XML_Char*) {
    auto* r = static_cast<Reader*>(user);
    if (!r->failed) r->end();
}
void XMLCALL onText(void* user, const XML_Char* s, int len) {
    auto* r = static_cast<Reader*>(user);
    if (r->stack.empty()) return;
    r->stack.back().text.append(s, size_t(len));
}

bool escapeInto(std::string& out, const std::string& text) {
    for (unsigned char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\r': out += "&#13;"; break;  // kept through the parser's line-end normalisation
            default:
                if (c < 0x20 && c != '\t' && c != '\n') return false;  // XML 1.0 cannot carry it
                out.push_back(char(c));
        }
    }
    return true;
}

bool write(std::string& out, const Value& v, int depth) {
    const std::string indent(size_t(depth), '\t');
    out += indent;
    switch (v.kind()) {
        case Value::Kind::String:
            out += "<string>";
            if (!escapeInto(out, v.string())) return false;
            out += "</string>\n";
            return true;
        case Value::Kind::Integer:
            out += "<integer>" + std::to_string(v.integer()) + "</integer>\n";
            return true;
        case Value::Kind::Real: {
            char buf[64];
            const double d = v.real();
            if (std::isnan(d)) {
                out += "<real>nan</real>\n";
            } else if (std::isinf(d)) {
                out += d > 0 ? "<real>inf</real>\n" : "<real>-inf</real>\n";
            } else {
                auto r = std::to_chars(buf, buf + sizeof buf, d);
                out += "<real>" + std::string(buf, r.ptr) + "</real>\n";
            }
            return true;
        }
        case Value::Kind::Boolean:
            out += v.boolean() ? "<true/>\n" : "<false/>\n";
            return true;
        case Value::Kind::Date:
            out += "<date>" + formatDate(v.dateValue()) + "</date>\n";
            return true;
        case Value::Kind::Data:
            out += "<data>" + encodeBase64(v.data()) + "</data>\n";
            return true;
        case Value::Kind::Array:
            if (v.array().empty()) {
                out += "<array/>\n";
                return true;
            }
            out += "<array>\n";
            for (const Value& e : v.array())
                if (!write(out, e, depth + 1)) return false;
            out += indent + "</array>\n";
            return true;
        case Value::Kind::Dictionary:
            if (v.dictionary().empty()) {
                out += "<dict/>\n";
                return true;
            }
            out += "<dict>\n";
            for (const auto& [key, e] : v.dictionary()) {
                out += indent + "\t<key>";
                if (!escapeInto(out, key)) return false;
                out += "</key>\n";
                if (!write(out, e, depth + 1)) return false;
            }
            out += indent + "</dict>\n";
            return true;
    }
    return false;
}

std::optional<std::string> readAll(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buf, size_t(n));
    }
    ::close(fd);
    return data;
}

}  // namespace

std::optional<Value> parseXML(const std::string& text) {
    Reader reader;
    reader.parser = XML_ParserCreate("UTF-8");
    if (reader.parser == nullptr) return std::nullopt;
    XML_SetUserData(reader.parser, &reader);
    XML_SetElementHandler(reader.parser, onStart, onEnd);
    XML_SetCharacterDataHandler(reader.parser, onText);
    const bool parsed = XML_Parse(reader.parser, text.data(), int(text.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(reader.parser);
    if (!parsed || reader.failed) return std::nullopt;
    return reader.result;
}

std::optional<std::string> toXML(const Value& value) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    if (!write(out, value, 0)) return std::nullopt;
    out += "</plist>\n";
    return out;
}

std::optional<Value> readFile(const std::string& path) {
    auto data = readAll(path);
    if (!data) return std::nullopt;
    return parseXML(*data);
}

bool writeFile(const std::string& path, const Value& value) {
    auto xml = toXML(value);
    if (!xml) return false;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    auto temp = fs::createTempFile(folder + "/.plist");
    if (!temp) return false;
    const int fd = ::open(temp->c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = fd >= 0;
    size_t done = 0;
    while (ok && done < xml->size()) {
        const ssize_t n = ::write(fd, xml->data() + done, xml->size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    if (ok) {
        // A replaced file keeps its mode; a new one gets the usual mode under the creation mask.
        struct stat st {};
        mode_t mode;
        if (::stat(path.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ok = ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    }
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp->c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp->c_str());
    return ok;
}

namespace {
uint32_t codeFrom(const std::string& s) {
    if (s.size() != 4) return 0x3F3F3F3F;  // '????'
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}
}  // namespace

bool packageInfo(const std::string& folder, uint32_t& type, uint32_t& creator) {
    for (const char* where : {"/Contents/Info.plist", "/Info.plist"}) {
        auto info = readFile(folder + where);
        if (!info || info->kind() != Value::Kind::Dictionary) continue;
        const Dictionary& d = info->dictionary();
        auto t = d.find("CFBundlePackageType");
        auto c = d.find("CFBundleSignature");
        const bool hasType = t != d.end() && t->second.kind() == Value::Kind::String;
        const bool hasCreator = c != d.end() && c->second.kind() == Value::Kind::String;
        if (!hasType && !hasCreator) continue;
        type = hasType ? codeFrom(t->second.string()) : 0x3F3F3F3F;
        creator = hasCreator ? codeFrom(c->second.string()) : 0x3F3F3F3F;
        return true;
    }
    for (const char* where : {"/Contents/PkgInfo", "/PkgInfo"}) {
        auto data = readAll(folder + where);
        if (!data || data->size() < 8) continue;
        type = codeFrom(data->substr(0, 4));
        creator = codeFrom(data->substr(4, 4));
        return true;
    }
    return false;
}

}  // namespace platform::plist
