#include "scriptcore/Error.h"

#include <gtest/gtest.h>

#include <string>

#include "scriptcore/Localizer.h"
#include "scriptcore/Variant.h"
#include "scriptcore/testing/LibraryEnvironment.h"
#include "scriptcore/testing/TextOf.h"

using namespace QzCore;

namespace {

std::string text(const String& s)
{
    return QzCore::testing::textOf(s);
}

std::string fullText(const Error& e)
{
    String s;
    e.getFullText(s);
    return text(s);
}

struct Row {
    int code;
    const char* className;
    const char* message;
};

const Row kRows[] = {
    {0, "", ""},
    {1, "Error", "%1"},
    {2, "ReferenceError", "%1 is undefined"},
    {3, "ReferenceError", "Cannot assign value"},
    {4, "SyntaxError", "Unterminated string constant"},
    {5, "SyntaxError", "Unterminated comment"},
    {6, "SyntaxError", "Bad digit in number"},
    {7, "SyntaxError", "Language feature '%1' is not supported"},
    {8, "SyntaxError", "Syntax error"},
    {9, "SyntaxError", "Illegal use of reserved word '%1'"},
    {10, "SyntaxError", "Illegal break or continue outside a loop"},
    {11, "SyntaxError", "Label not found"},
    {12, "SyntaxError", "Expression is not constant"},
    {13, "SyntaxError", "Too many closing braces"},
    {14, "SyntaxError", "No matching closing brace found"},
    {15, "SyntaxError", "Try without catch or finally"},
    {16, "SyntaxError", "catch/finally without try"},
    {17, "TypeError", "Variable name expected"},
    {18, "TypeError", "Variable or value expected"},
    {19, "TypeError", "Bad argument %1"},
    {20, "TypeError", "Bad argument list"},
    {21, "TypeError", "%1 is not an object"},
    {22, "ReferenceError", "%1 does not have a constructor"},
    {23, "ReferenceError", "%1 does not have a value"},
    {24, "ReferenceError", "%1 is not a function"},
    {25, "SyntaxError", "Expected: %1"},
    {26, "Error", "%1 cannot work with instances of this class"},
    {27, "InternalError", "Stack overrun"},
    {-28, "FatalError", "Out of memory"},
    {-29, "FatalError", "Uncaught exception %1"},
    {30, "SyntaxError", "Illegal 'return' outside of a function body"},
    {31, "URIError", "Bad or invalid URI: %1"},
    {32, "Error", "Cannot execute"},
    {-33, "InternalError", "Internal error"},
    {-34, "FatalError", "Execution halted"},
    {-35, "FatalError", "Timeout while waiting for the engine"},
    {-36, "FatalError", "Not implemented"},
    {37, "SyntaxError", "Character conversion error"},
    {38, "SyntaxError", "Partial multibyte character found"},
    {39, "SyntaxError", "More than one switch default"},
    {40, "TypeError", "%1 redeclared"},
    {41, "RangeError", "%1 is out of range"},
    {42, "SyntaxError", "Catch after unconditional catch"},
    {43, "EvalError", "Evaluation error"},
    {44, "TypeError", "Cannot convert"},
    {45, "ReferenceError", "Object is invalid"},
    {46, "ReferenceError", "%1 is read only"},
    {47, "TypeError", "Data type mismatch"},
    {48, "IOError", "File or folder does not exist"},
    {49, "IOError", "File or folder already exists"},
    {50, "IOError", "I/O device is not open"},
    {51, "IOError", "Read past EOF"},
    {52, "IOError", "I/O error"},
    {53, "ReferenceError", "Permission denied"},
    {54, "Error", "Uncaught JavaScript exception: %1"},
    {55, "Error", "Object does not support the property or method '%1'"},
    {56, "IOError", "Cannot connect to %1"},
    {57, "IOError", "Cannot resolve reference"},
    {58, "IOError", "I/O Timeout"},
    {59, "IOError", "No response"},
    {60, "SyntaxError", "Not well-formed (invalid token)"},
    {61, "SyntaxError", "Unclosed token"},
    {62, "SyntaxError", "Mismatched tag"},
    {63, "TypeError", "Duplicate attribute"},
    {64, "TypeError", "Junk after document element"},
    {65, "TypeError", "Entity parsing error"},
    {66, "TypeError", "XML declaration not at start of external entity"},
    {67, "TypeError", "Unknown encoding"},
    {68, "TypeError", "Encoding specified in XML declaration is incorrect"},
    {69, "TypeError", "Unclosed CDATA section"},
    {70, "TypeError", "Requested feature requires DTD support"},
    {71, "TypeError", "Unexpected DOCTYPE name"},
    {72, "TypeError", "Unbound namespace prefix"},
    {73, "SyntaxError", "Unknown axis name: %1"},
    {74, "ReferenceError", "Unsupported axis"},
    {75, "SyntaxError", "Operand expected, but found %1"},
    {76, "ReferenceError", "Node set expected"},
    {77, "SyntaxError", "Node test expected, but found %1"},
    {78, "TypeError", "Cannot set property %1"},
};

class Translator : public Localizer {
public:
    bool getDollarkey(String& text, const String&, const String&) const override
    {
        if (text.cmp("$$$/QG/Jorvex/Errors/Err19=Bad argument %1") != 0)
            return false;
        text = "Falsches Argument %1";
        return true;
    }
};

class Attachment : public Cloneable {
public:
    explicit Attachment(int& copies) : mCopies(copies) {}
    void clone(Cloneable** copy, bool) const override
    {
        ++mCopies;
        *copy = new Attachment(mCopies);
    }
    int& mCopies;
};

}  // namespace

TEST(ErrorTable, EveryRowByCode)
{
    ASSERT_EQ(sizeof(kRows) / sizeof(kRows[0]), 79u);
    for (const Row& row : kRows) {
        String message, className;
        EXPECT_TRUE(Error::getErrorDefinition(row.code, message, className)) << row.code;
        EXPECT_EQ(text(message), row.message) << row.code;
        EXPECT_EQ(text(className), row.className) << row.code;
        // The message that records get: the default text of the row's Dollarkey.
        String localized;
        QzGetErrorMsg(row.code, localized);
        EXPECT_EQ(text(localized), row.message) << row.code;
    }
}

TEST(ErrorTable, SignsUnknownCodesAndClasses)
{
    String message, className;
    EXPECT_TRUE(Error::getErrorDefinition(-5, message, className));
    EXPECT_EQ(text(message), "Unterminated comment");
    EXPECT_EQ(text(className), "SyntaxError");
    EXPECT_FALSE(Error::getErrorDefinition(79, message, className));
    EXPECT_EQ(text(message), "Error #%1");
    EXPECT_EQ(text(className), "Error");

    String unknown;
    QzGetErrorMsg(500, unknown);
    EXPECT_EQ(text(unknown), "Error #%1");
    String kept("my own words");
    QzGetErrorMsg(500, kept);
    EXPECT_EQ(text(kept), "my own words");

    EXPECT_TRUE(Error::isErrorClass(String("IOError")));
    EXPECT_FALSE(Error::isErrorClass(String("ioerror")));
    Error::defineError(1000, String("Widget %1 broke"), "");
    EXPECT_TRUE(Error::isErrorClass(String("Error")));
    Error::defineError(-1001, String("Gadget failed"), "GadgetError");
    EXPECT_TRUE(Error::isErrorClass(String("GadgetError")));
    EXPECT_TRUE(Error::getErrorDefinition(1001, message, className));
    EXPECT_EQ(text(message), "Gadget failed");
    EXPECT_EQ(text(Error(1000, String("W1"), true).getTop()->mMessage), "Widget W1 broke");
    Error::undefineError(1001);
    EXPECT_FALSE(Error::isErrorClass(String("GadgetError")));
    EXPECT_FALSE(Error::getErrorDefinition(1001, message, className));
    Error::undefineError(1000);
    Error::undefineError(4242);
}

TEST(ErrorStack, MessagesExpansionAndFullText)
{
    EXPECT_EQ(text(Error(19, String("x"), true).getTop()->mMessage), "Bad argument x");
    EXPECT_EQ(text(Error(19, String("x"), false).getTop()->mMessage), "x");

    Error e;
    EXPECT_EQ(fullText(e), "");
    e.push(48);
    e.push(2, String("foo"), nullptr, true);
    e.push(41, Variant(12), nullptr);
    EXPECT_EQ(fullText(e), "12 is out of range\n- foo is undefined\n- File or folder does not exist");
    EXPECT_EQ(e.getTop()->getErrorData().getDouble(), 12);
    EXPECT_EQ(e.getCode(), 41);

    Error other(8, String(), true);
    other.push(e);
    EXPECT_EQ(fullText(other),
              "12 is out of range\n- foo is undefined\n- File or folder does not exist\n- Syntax error");
}

TEST(ErrorStack, CopiesShareUntilChanged)
{
    int copies = 0;
    Attachment attachment(copies);
    Error a(5, String(), true);
    a.push(6, &attachment);
    EXPECT_EQ(copies, 1);
    Error b = a;
    EXPECT_EQ(b.getTop(), a.getTop());
    b.push(7);
    EXPECT_EQ(copies, 2) << "unsharing cloned the attached object";
    EXPECT_EQ(fullText(a), "Bad digit in number\n- Unterminated comment");
    EXPECT_EQ(fullText(b), "Language feature '' is not supported\n- Bad digit in number\n- Unterminated comment");
    b = b;
    b.setMoreInfo(String("src"), 3, 10, 4, 2);
    EXPECT_EQ(b.getTop()->mLine, 3);
    EXPECT_EQ(b.getTop()->mLength, 2);
    EXPECT_EQ(a.getTop()->mLine, -1);
    b.erase();
    EXPECT_TRUE(b.isEmpty());
}

TEST(ErrorStack, LocalizersTranslateMessages)
{
    Translator translator;
    Localizer::push(translator);
    EXPECT_EQ(text(Error(19, String("y"), true).getTop()->mMessage), "Falsches Argument y");
    EXPECT_EQ(Localizer::pop(), &translator);
    EXPECT_EQ(text(Error(19, String("y"), true).getTop()->mMessage), "Bad argument y");
}

namespace {
class Exploding : public Cloneable {
public:
    explicit Exploding(bool badAlloc) : mBadAlloc(badAlloc) {}
    void clone(Cloneable**, bool) const override
    {
        if (mBadAlloc)
            throw std::bad_alloc();
        throw 42;
    }
    bool mBadAlloc;
};
}  // namespace

TEST(ErrorStack, FailuresBecomePresets)
{
    Exploding noMemory(true), other(false);
    Error e(3, String(), true);
    e.push(4, &noMemory);
    EXPECT_EQ(fullText(e), "Out of memory");
    EXPECT_EQ(e.getCode(), -28);
    e.push(5);
    e.setMoreInfo(String("s"), 1, 1, 1, 1);
    EXPECT_EQ(fullText(e), "Out of memory");
    EXPECT_EQ(e.getTop()->mLine, -1);
    e.erase();
    e.push(5);
    EXPECT_EQ(fullText(e), "Unterminated comment");
    e.push(6, &other);
    EXPECT_EQ(fullText(e), "Uncaught Exception");
    EXPECT_EQ(e.getCode(), -29);
}
