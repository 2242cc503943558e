#include "scriptcore/Localizer.h"

#include "scriptcore/Array.h"
#include "scriptcore/CoreInternal.h"
#include "scriptcore/InitTerm.h"
#include "scriptcore/LocalContext.h"
#include "scriptcore/Lock.h"
#include "scriptcore/OSSpecific.h"
#include "scriptcore/Variant.h"

namespace QzCore {

namespace {

constexpr int kLocaleLock = 7;

Localizer* gDefaultLocalizer;
String* gSystemLocale;
Callbacks* gCallbacks;

// Asks the current localizer, then the stack from its top; true when one handled it.
template <typename Ask>
bool askChain(Ask ask)
{
    if (isStartingUp())
        return false;
    LocalContext* context = Context::get();
    if (const Localizer* current = context->mLocalizer; current && current != gDefaultLocalizer)
        if (ask(*current))
            return true;
    context->mLocalizerStack.unique();
    for (int i = context->mLocalizerStack.count() - 1; i >= 0; --i)
        if (ask(*context->mLocalizerStack.get(i)))
            return true;
    return false;
}

bool startsWithDollars(const String& text)
{
    return text.ncmp("$$$", 3) == 0;
}

char16_t caretEscape(char16_t c) {
    switch (c) {
        case u'!': return 0x00AC;
        case u'#': return 0x2318;
        case u'A': return 0x0027;
        case u'B': return 0x2022;
        case u'C': return 0x00A9;
        case u'D': return 0x00B0;
        case u'E': return 0x00EA;
        case u'F': return 0x002F;
        case u'I': return 0x2206;
        case u'Q': return 0x0022;
        case u'R': return 0x00AE;
        case u'S': return 0x2211;
        case u'T': return 0x2122;
        case u'V': return 0x005C;
        case u'b': return 0x007C;
        case u'e': return 0x00E9;
        case u'l': return 0x005C;
        case u'n': return 0x000A;
        case u'r': return 0x000D;
        case u't': return 0x0009;
        case u'^': return 0x005E;
        case u'[': return 0x201C;
        case u']': return 0x201D;
        case u'{': return 0x2018;
        case u'}': return 0x2019;
        default: return 0;
    }
}

char16_t backslashEscape(char16_t c) {
    switch (c) {
        case u'n': return 0x000A;
        case u'r': return 0x000D;
        case u't': return 0x0009;
        case u'b': return 0x0008;
        default: return c;
    }
}

void unescape(String& text)
{
    String out;
    const int n = text.length();
    for (int i = 0; i < n; ++i) {
        char16_t c = text[i];
        if ((c == u'\\' || c == u'^') && i + 1 < n) {
            char16_t next = text[++i];
            if (c == u'\\') {
                out += backslashEscape(next);
            } else if (char16_t mapped = caretEscape(next)) {
                out += mapped;
            } else {
                out += c;
                out += next;
            }
        } else {
            out += c;
        }
    }
    text = out;
}

String normalisedSystemLocale()
{
    String name = OSSpecific::getLocale();
    char16_t* u = name.writableUnits();
    const int n = name.length();
    if (n >= 2)
        for (int i = 0; i < 2; ++i)
            if (u[i] >= u'A' && u[i] <= u'Z')
                u[i] = char16_t(u[i] + 32);
    if (n >= 5)
        for (int i = 3; i < 5; ++i)
            if (u[i] >= u'a' && u[i] <= u'z')
                u[i] = char16_t(u[i] - 32);
    if (n == 2) {
        static const char* const kMap[][2] = {{"da", "da_DK"}, {"en", "en_US"}, {"ja", "ja_JP"},
                                              {"ko", "ko_KR"}, {"fa", "ar_AR"}, {"zh", "zh_CN"}};
        for (const auto& m : kMap)
            if (name.cmp(m[0]) == 0)
                return String(m[1]);
        String upper = name;
        upper.toUpper();
        return name + "_" + upper;
    }
    if (n == 5) {
        if (name.ncmp("ar_", 3) == 0)
            return String("ar_AE");
        if (name.ncmp("zh_", 3) == 0 && name.cmp("zh_CN") != 0)
            return String("zh_TW");
        if (name.ncmp("fr_", 3) == 0)
            return String("fr_FR");
        if (name.ncmp("de_", 3) == 0)
            return String("de_DE");
        if (name.ncmp("es_", 3) == 0)
            return String("es_ES");
    }
    return name;
}

}  // namespace

Localizer::~Localizer() = default;

bool Localizer::localizeText(String&) const { return false; }
bool Localizer::localizedCaseConvert(String&, bool) const { return false; }
int Localizer::localizedCompare(const String&, const String&) const { return kNotHandled; }
bool Localizer::getErrorMsg(int, String&) const { return false; }
bool Localizer::getDollarkey(String&, const String&, const String&) const { return false; }
bool Localizer::getLocale(String&) const { return false; }

const Localizer* Localizer::getDefault() {
    if (gDefaultLocalizer) return gDefaultLocalizer;
    // Before the set-up ran: no state and no behaviour, so it never needs the heap.
    static Localizer builtIn;
    return &builtIn;
}

const Localizer* Localizer::get() {
    if (isStartingUp()) return getDefault();
    Localizer* current = Context::get()->mLocalizer;
    return current ? current : getDefault();
}

void Localizer::set(const Localizer* localizer) {
    Context::get()->mLocalizer = const_cast<Localizer*>(localizer ? localizer : getDefault());
}

void Localizer::push(const Localizer& localizer)
{
    Context::get()->mLocalizerStack.append(const_cast<Localizer*>(&localizer));
}

const Localizer* Localizer::pop()
{
    TSimpleArray<Localizer>& stack = Context::get()->mLocalizerStack;
    if (stack.count() == 0)
        return nullptr;
    return stack.removeAt(stack.count() - 1);
}

bool Localizer::remove(const Localizer& localizer)
{
    TSimpleArray<Localizer>& stack = Context::get()->mLocalizerStack;
    const int i = stack.indexOf(const_cast<Localizer*>(&localizer));
    if (i < 0)
        return false;
    stack.removeAt(i);
    return true;
}

String Localizer::localize(const String& text, const Array* args)
{
    String work = text;
    if (startsWithDollars(work))
        getDollarkey(work);
    else
        askChain([&](const Localizer& l) { return l.localizeText(work); });
    const uint32_t count = args ? args->length() : 0;
    String out;
    const int n = work.length();
    for (int i = 0; i < n; ++i) {
        const char16_t c = work[i];
        if (c != u'%' || i + 1 >= n) {
            out += c;
            continue;
        }
        const char16_t next = work[i + 1];
        if (next == u'%') {
            out += u'%';
            ++i;
        } else if (next >= u'0' && next <= u'9') {
            uint64_t number = 0;
            int j = i + 1;
            for (; j < n && work[j] >= u'0' && work[j] <= u'9'; ++j)
                if (number <= 0xFFFFFFFFu)
                    number = number * 10 + uint64_t(work[j] - u'0');
            if (number >= 1 && number <= count)
                out += (*args)[uint32_t(number - 1)].toString();
            i = j - 1;
        } else {
            out += c;
            out += next;
            ++i;
        }
    }
    return out;
}

void Localizer::getDollarkey(String& text) {
    if (startsWithDollars(text)) {
        String work;
        for (int i = 0; i < text.length(); ++i) {
            if (text[i] == u'\n') work += "\\n";
            else work += text[i];
        }
        String locale, info;
        if (gCallbacks) gCallbacks->getLocaleInfo(locale, info);
        if (locale.isEmpty()) locale = getLocale();
        if (!askChain([&](const Localizer& l) { return l.getDollarkey(work, locale, info); })) {
            int eq = work.find(u'=');
            work = eq < 0 ? String() : work.substr(eq + 1);
        }
        text = work;
    }
    unescape(text);
}

String Localizer::caseConvert(const String& text, bool lower)
{
    String copy = text;
    if (!askChain([&](const Localizer& l) { return l.localizedCaseConvert(copy, lower); })) {
        if (lower)
            copy.toLower();
        else
            copy.toUpper();
    }
    return copy;
}

int Localizer::compare(const String& a, const String& b)
{
    int result = kNotHandled;
    if (askChain([&](const Localizer& l) { return (result = l.localizedCompare(a, b)) != kNotHandled; }))
        return result;
    // Ordinal comparison of the UTF-16 code units.
    const int n = a.length() < b.length() ? a.length() : b.length();
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i])
            return int(a[i]) - int(b[i]);
    return a.length() - b.length();
}

bool Localizer::getErrorMessage(int code, String& message)
{
    if (startsWithDollars(message))
        getDollarkey(message);
    if (askChain([&](const Localizer& l) { return l.getErrorMsg(code, message); })) {
        if (startsWithDollars(message))
            getDollarkey(message);
        return true;
    }
    if (startsWithDollars(message))
        getDollarkey(message);
    return false;
}

String Localizer::getLocale()
{
    String answer;
    if (askChain([&](const Localizer& l) { return l.getLocale(answer); }))
        return answer;
    CoreCritical guard(kLocaleLock);
    if (!gSystemLocale) {
        String computed = normalisedSystemLocale();
        gSystemLocale = new (Heap::operator new(sizeof(String))) String(computed);
    }
    return *gSystemLocale;
}

Callbacks::~Callbacks() = default;

void Callbacks::set(Callbacks* callbacks)
{
    gCallbacks = callbacks;
}

Callbacks* Callbacks::get()
{
    return gCallbacks;
}

}  // namespace QzCore

void QzLocalizerSetup(bool start)
{
    using namespace QzCore;
    if (start) {
        if (!gDefaultLocalizer)
            gDefaultLocalizer = new Localizer;
        Context::get()->mLocalizer = gDefaultLocalizer;
        return;
    }
    if (LocalContext* context = heapContext(); context && context->mLocalizer == gDefaultLocalizer)
        context->mLocalizer = nullptr;
    delete gDefaultLocalizer;
    gDefaultLocalizer = nullptr;
    if (gSystemLocale) {
        gSystemLocale->~String();
        Heap::operator delete(gSystemLocale);
        gSystemLocale = nullptr;
    }
}
