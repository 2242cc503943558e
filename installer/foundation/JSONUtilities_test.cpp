#include "installer/foundation/JSONUtilities.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "installer/foundation/TestPeers.h"

namespace {

using JSONUtilities::JSONObject;

std::string text(const JSONUtilities::JSONBase& object) {
    std::ostringstream out;
    object.Serialize(out);
    return out.str();
}

TEST(JSONObject, EmptyRootIsBraces) {
    JSONObject root;
    EXPECT_EQ(text(root), "{}");
}

TEST(JSONObject, EveryValueIsAQuotedString) {
    enum Colour { red = 3 };
    JSONObject root;
    root.AddProperty("s", std::string("text"));
    root.AddProperty("t", true);
    root.AddProperty("f", false);
    root.AddProperty("i", -42);
    root.AddProperty("l", -7L);
    root.AddProperty("us", static_cast<unsigned short>(65535));
    root.AddProperty("ui", 4294967295u);
    root.AddProperty("ul", 18446744073709551615ul);
    root.AddProperty("ull", 18446744073709551615ull);
    root.AddProperty("e", red);
    root.AddProperty("c", "literal");
    EXPECT_EQ(text(root),
              "{\"s\":\"text\",\"t\":\"1\",\"f\":\"0\",\"i\":\"-42\",\"l\":\"-7\",\"us\":\"65535\","
              "\"ui\":\"4294967295\",\"ul\":\"18446744073709551615\",\"ull\":\"18446744073709551615\","
              "\"e\":\"3\",\"c\":\"literal\"}");
}

TEST(JSONObject, NestedObjectsAndArraysOfObjects) {
    JSONObject root;
    JSONObject* inner = root.AddObject("inner");
    inner->AddProperty("a", 1);
    auto* list = root.AddObjectArray("list");
    list->AddObject()->AddProperty("x", std::string("1"));
    list->AddObject();
    root.AddObjectArray("none");
    EXPECT_EQ(text(root), "{\"inner\":{\"a\":\"1\"},\"list\":[{\"x\":\"1\"},{}],\"none\":[]}");
}

TEST(JSONObject, StringArraysKeepTheirContainersOrder) {
    JSONObject root;
    root.AddArray("set", std::set<std::string>{"b", "a", "c"});
    root.AddArray("vector", std::vector<std::string>{"b", "a", "c"});
    root.AddArray("empty", std::vector<std::string>{});
    root.AddArray("", std::vector<std::string>{"x"});
    EXPECT_EQ(text(root),
              "{\"set\":[\"a\",\"b\",\"c\"],\"vector\":[\"b\",\"a\",\"c\"],\"empty\":[],\"\":[\"x\"]}");
}

TEST(JSONObject, PropertyMapAddsInKeyOrder) {
    JSONObject root;
    EXPECT_EQ(root.AddPropertyMap({{"c", "3"}, {"a", "1"}, {"b", "2"}}), 3u);
    EXPECT_EQ(text(root), "{\"a\":\"1\",\"b\":\"2\",\"c\":\"3\"}");
}

struct EscapeCase {
    std::string in, out;
};

TEST(JSONBase, EscapeValue) {
    const EscapeCase cases[] = {
        {"line\nbreak", "line\\nbreak"},
        {"cr\r", "cr\\r"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"it's", "it\\'s"},
        {"back\\slash", "back\\\\slash"},
        {"tab\t", "tab\\u0009"},
        {std::string("nul\0x", 5), "nul\\u0000x"},
        {"\x1f\x7f", "\\u001f\\u007f"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"\\n", "\\\\n"},
    };
    JSONObject root;
    for (const EscapeCase& c : cases) EXPECT_EQ(root.EscapeValue(c.in), c.out) << c.in;
}

TEST(JSONObject, NamesAndEveryValueTypeAreEscaped) {
    const char* hostile = "\"}, {\"evil\":\"1";
    char buffer[] = "it's\n";
    JSONObject root;
    root.AddProperty(hostile, std::string(hostile));
    root.AddProperty("pointer", hostile);
    root.AddProperty("mutable", static_cast<char*>(buffer));
    root.AddProperty("null", static_cast<const char*>(nullptr));
    root.AddObject(std::string(hostile) + "o");
    root.AddArray(std::string(hostile) + "a", std::vector<std::string>{hostile});
    std::string json = text(root);
    EXPECT_EQ(json.find("\"evil\":"), std::string::npos) << json;

    int code = -1;
    EXPECT_EQ(testpeers::pythonReadBack(json, &code),
              "{\"\\\"}, {\\\"evil\\\":\\\"1\":\"\\\"}, {\\\"evil\\\":\\\"1\",\"pointer\":\"\\\"}, "
              "{\\\"evil\\\":\\\"1\",\"mutable\":\"it's\\n\",\"null\":\"\",\"\\\"}, {\\\"evil\\\":\\\"1o\":{},"
              "\"\\\"}, {\\\"evil\\\":\\\"1a\":[\"\\\"}, {\\\"evil\\\":\\\"1\"]}");
    EXPECT_EQ(code, 0);
}

TEST(JSONObject, PythonReadsBackEscapedValuesUnchanged) {
    std::string all;
    for (int c = 1; c < 128; ++c) all += static_cast<char>(c);
    all += "\xe2\x82\xac";
    JSONObject root;
    root.AddProperty("all", all);
    std::string readBack = testpeers::pythonReadBack(text(root));
    // Compare what python decoded, re-encoded by our own escaping of the JSON kind.
    std::string expected = "{\"all\":\"";
    for (int c = 1; c < 128; ++c) {
        if (c == '"') expected += "\\\"";
        else if (c == '\\') expected += "\\\\";
        else if (c == '\n') expected += "\\n";
        else if (c == '\r') expected += "\\r";
        else if (c == '\t') expected += "\\t";
        else if (c == '\b') expected += "\\b";
        else if (c == '\f') expected += "\\f";
        else if (c < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            expected += hex;
        } else expected += static_cast<char>(c);
    }
    expected += "\xe2\x82\xac\"}";
    EXPECT_EQ(readBack, expected);
}

}  // namespace
