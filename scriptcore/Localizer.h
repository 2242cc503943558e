#pragma once
// Localizers turn plain and Dollarkey texts ("$$$/path/key=default") into the user's language.
// Each thread asks its current localizer, then its stack of localizers from the top down, and
// falls back to built-in behaviour when nobody answers.
#include "scriptcore/Heap.h"
#include "scriptcore/String.h"

namespace QzCore {

class Array;

class Localizer : public Root {
public:
    ~Localizer() override;

    // Hooks a host overrides; each answers whether it handled the request.
    virtual bool localizeText(String& text) const;
    virtual bool localizedCaseConvert(String& text, bool lower) const;
    // 0x7FFFFFFF: not handled.
    virtual int localizedCompare(const String& a, const String& b) const;
    virtual bool getErrorMsg(int code, String& message) const;
    virtual bool getDollarkey(String& text, const String& locale, const String& info) const;
    virtual bool getLocale(String& locale) const;

    static constexpr int kNotHandled = 0x7FFFFFFF;

    static const Localizer* getDefault();
    // The calling thread's current localizer.
    static const Localizer* get();
    static void set(const Localizer* localizer);
    static void push(const Localizer& localizer);
    // The top localizer, removed; null when the stack is empty.
    static const Localizer* pop();
    static bool remove(const Localizer& localizer);

    // Localizes text and fills in "%n" placeholders from args (string forms).
    static String localize(const String& text, const Array* args);
    // Resolves a Dollarkey text in place: the localizers' answer, else the default text after
    // the first "="; then the "\" and "^" escapes are processed.
    static void getDollarkey(String& text);
    static String caseConvert(const String& text, bool lower);
    static int compare(const String& a, const String& b);
    static bool getErrorMessage(int code, String& message);
    // "ll_RR".
    static String getLocale();
};

// What the script engine tells the library about the running script.
class Callbacks {
public:
    virtual ~Callbacks();
    virtual void getLocaleInfo(String& locale, String& info) = 0;
    virtual void* getDispatcherDictionary() = 0;
    virtual void getCurrentScriptFileName(String& name) = 0;

    // The object stays owned by the caller; null removes it.
    static void set(Callbacks* callbacks);
    static Callbacks* get();
};

}  // namespace QzCore

void QzLocalizerSetup(bool start);
