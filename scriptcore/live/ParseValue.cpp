#include <cmath>

#include "scriptcore/NumberText.h"
#include "scriptcore/StringFormat.h"
#include "scriptcore/Variant.h"
#include "scriptcore/live/LiveObject.h"

namespace QzCore {

namespace {

constexpr int kSyntaxError = 8;
constexpr int kMaxDepth = 256;

bool isBlank(char16_t c)
{
    return c <= u' ';
}

struct Reader {
    const String& text;
    int pos = 0;
    int flags;

    char16_t peek() const { return pos < text.length() ? text[pos] : 0; }
    void skipBlanks()
    {
        while (pos < text.length() && isBlank(text[pos]))
            ++pos;
    }
    bool word(const char* w)
    {
        int n = 0;
        while (w[n])
            ++n;
        if (text.length() - pos < n || text.substr(pos, n).cmp(w) != 0)
            return false;
        const char16_t after = pos + n < text.length() ? text[pos + n] : 0;
        if ((after >= u'a' && after <= u'z') || (after >= u'A' && after <= u'Z') || (after >= u'0' && after <= u'9') ||
            after == u'_')
            return false;
        pos += n;
        return true;
    }

    int value(Variant& out, int depth);
    int list(Variant& out, int depth);
    int object(Variant& out, int depth);
    bool name(String& out);
};

int Reader::value(Variant& out, int depth)
{
    if (depth > kMaxDepth)
        return kSyntaxError;
    skipBlanks();
    const char16_t c = peek();
    if (c == u'[')
        return list(out, depth);
    if (c == u'{')
        return object(out, depth);
    if (c == u'"' || c == u'\'') {
        String s;
        int p = pos;
        if (!StringFormat::parse(text, s, p))
            return kSyntaxError;
        pos = p;
        out.setString(s);
        return 0;
    }
    if (word("null")) {
        out.setNull();
        return 0;
    }
    if (word("undefined")) {
        out.doErase();
        return 0;
    }
    if (word("true")) {
        out.setBool(true);
        return 0;
    }
    if (word("false")) {
        out.setBool(false);
        return 0;
    }
    String rest;
    const double d = NumberText::scanDouble(text.substr(pos), NumberText::kScanPrefix, &rest);
    const int used = text.length() - pos - rest.length();
    if (std::isnan(d) || used <= 0)
        return kSyntaxError;
    pos += used;
    out.setDouble(d);
    return 0;
}

int Reader::list(Variant& out, int depth)
{
    ++pos;
    Array items;
    skipBlanks();
    if (peek() == u']') {
        ++pos;
        out.setArray(items);
        return 0;
    }
    for (;;) {
        Variant element;
        if (int code = value(element, depth + 1))
            return code;
        items += element;
        skipBlanks();
        if (peek() == u',') {
            ++pos;
            continue;
        }
        if (peek() == u']') {
            ++pos;
            out.setArray(items);
            return 0;
        }
        return kSyntaxError;
    }
}

bool Reader::name(String& out)
{
    skipBlanks();
    if (peek() == u'"' || peek() == u'\'') {
        int p = pos;
        if (!StringFormat::parse(text, out, p))
            return false;
        pos = p;
        return true;
    }
    const int start = pos;
    while (pos < text.length()) {
        const char16_t c = text[pos];
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
              c == u'$'))
            break;
        ++pos;
    }
    out = text.substr(start, pos - start);
    return pos > start;
}

int Reader::object(Variant& out, int depth)
{
    ++pos;
    InterfacePtr<LiveObject> holder;
    {
        auto* created = new LiveObject("Object", true);
        holder = created;
        created->release();
    }
    skipBlanks();
    if (peek() == u'}') {
        ++pos;
        out.setLiveObject(holder.get(), 0);
        return 0;
    }
    for (;;) {
        String key;
        if (!name(key))
            return kSyntaxError;
        skipBlanks();
        if (peek() != u':')
            return kSyntaxError;
        ++pos;
        Variant element;
        if (int code = value(element, depth + 1))
            return code;
        if (int code = holder->put(key, element, 0, nullptr))
            return code;
        skipBlanks();
        if (peek() == u',') {
            ++pos;
            continue;
        }
        if (peek() == u'}') {
            ++pos;
            out.setLiveObject(holder.get(), 0);
            return 0;
        }
        return kSyntaxError;
    }
}

}  // namespace

}  // namespace QzCore

int QzLiveObjectParseValue(QzCore::String& text, QzCore::Variant& out, int flags)
{
    using namespace QzCore;
    Reader reader{text, 0, flags};
    Variant value;
    if (int code = reader.value(value, 0))
        return code;
    reader.skipBlanks();
    if (reader.peek() == u',')
        ++reader.pos;
    out = value;
    text = text.substr(reader.pos);
    return 0;
}
