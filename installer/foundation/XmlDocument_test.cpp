#include "installer/foundation/XmlDocument.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/testing/temp_root.h"

namespace {

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::shared_ptr<XmlDocument> Parse(const std::string& text) {
    std::shared_ptr<XmlDocument> document;
    if (!XmlDocument::LoadFromBytes(text.data(), text.size(), document)) return nullptr;
    return document;
}

std::vector<std::string> ChildNames(const XmlNode& node) {
    std::vector<std::string> names;
    for (const auto& child : node.ChildNodes()) names.push_back(child.NodeName());
    return names;
}

int Xmllint(const std::string& path) {
    std::string command = "xmllint --noout '" + path + "' 2>/dev/null";
    return std::system(command.c_str());
}

}  // namespace

TEST(XmlDocumentLoad, ValuesOfTheTable) {
    struct Case {
        const char* text;
        const char* value;
    } cases[] = {
        {"<r>text</r>", "text"},
        {"<r>a<c/>b</r>", "ab"},
        {"<r>   </r>", ""},
        {"<r> word </r>", " word "},
        {"<r>x &lt; y &gt; z &amp; w</r>", "x < y > z & w"},
        {"<r>&quot;&apos;</r>", "\"'"},
        {"<r><![CDATA[<raw> & ]]>tail</r>", "<raw> & tail"},
        {"<r><![CDATA[  ]]></r>", "  "},
        {"<!DOCTYPE r [<!ENTITY foo \"bar\">]><r>a&foo;b</r>", "ab"},
        {"<r>a&undeclared;b</r>", "ab"},
        {"<!DOCTYPE r [<!ENTITY foo \"bar\">]><r>a&nbsp;b&foo;c</r>", "abc"},
        {"<r>a<!-- note -->b<?pi data?>c</r>", "abc"},
        {"<r>&#65;&#x42;</r>", "AB"},
        {"<r>\xc3\xa9t\xc3\xa9</r>", "\xc3\xa9t\xc3\xa9"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xe9</r>", "\xc3\xa9"},
    };
    for (const auto& c : cases) {
        auto document = Parse(c.text);
        ASSERT_TRUE(document) << c.text;
        EXPECT_EQ(document->DocumentElement().GetNodeValue(), c.value) << c.text;
    }
}

TEST(XmlDocumentLoad, RefusesWhatIsNotAWellFormedDocument) {
    for (const char* text : {"", "just text", "<r>", "<r></s>", "<r a='1' a='2'/>", "<r>a & b</r>", "<r>&;</r>",
                             "<a/><b/>"}) {
        EXPECT_FALSE(Parse(text)) << text;
    }
    std::shared_ptr<XmlDocument> untouched;
    EXPECT_FALSE(XmlDocument::Load("/nonexistent/file.xml", untouched));
    EXPECT_FALSE(untouched);
    EXPECT_THROW(XmlDocument::Load("\xff\xfe.xml", untouched), std::runtime_error);
}

TEST(XmlDocumentLoad, ChildrenAndAttributesInDocumentOrder) {
    auto document = Parse("<r z='1' a='2' m=''><zeta/><alpha>1</alpha><mid/><alpha>2</alpha></r>");
    ASSERT_TRUE(document);
    XmlNode root = document->DocumentElement();
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"zeta", "alpha", "mid", "alpha"}));
    std::map<std::string, std::string> attributes;
    root.GetAllAttributes(attributes);
    EXPECT_EQ(attributes, (std::map<std::string, std::string>{{"a", "2"}, {"m", ""}, {"z", "1"}}));
    EXPECT_EQ(root.ChildNodes()[3].GetNodeValue(), "2");
    EXPECT_EQ(root.ChildNodes()[1].ParentNode().NodeName(), "r");
}

TEST(XmlDocumentLoad, DefaultedAttributesAreNotImplied) {
    auto document = Parse("<!DOCTYPE r [<!ATTLIST r implied CDATA 'yes'>]><r given='1'/>");
    ASSERT_TRUE(document);
    std::map<std::string, std::string> attributes;
    document->DocumentElement().GetAllAttributes(attributes);
    EXPECT_EQ(attributes, (std::map<std::string, std::string>{{"given", "1"}}));
}

TEST(XmlDocumentLoad, ExternalEntitiesAreNeverRead) {
    velmor::testing::TempDir dir;
    WriteFile(dir.file("secret.txt"), "SECRET");
    std::string text = "<!DOCTYPE r [<!ENTITY ext SYSTEM \"file://" + dir.file("secret.txt") +
                       "\"> <!ENTITY % p SYSTEM \"file://" + dir.file("secret.txt") + "\"> %p;]><r>a&ext;b</r>";
    WriteFile(dir.file("doc.xml"), text);
    std::shared_ptr<XmlDocument> document;
    if (XmlDocument::Load(dir.file("doc.xml"), document)) {
        EXPECT_EQ(document->DocumentElement().GetNodeValue(), "ab");
    }
    std::string serialized;
    if (document) {
        ASSERT_TRUE(document->Serialize(serialized));
        EXPECT_EQ(serialized.find("SECRET"), std::string::npos);
    }
}

TEST(XmlDocumentLoad, EntityAmplificationIsRefused) {
    std::string text = "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    std::string previous = "a";
    for (int level = 0; level < 9; ++level) {
        std::string name = "e" + std::to_string(level);
        text += "<!ENTITY " + name + " \"";
        for (int i = 0; i < 10; ++i) text += "&" + previous + ";";
        text += "\">";
        previous = name;
    }
    // In text the reference is dropped; in an attribute value the parser would expand it.
    auto inText = Parse(text + "]><r>x&" + previous + ";y</r>");
    ASSERT_TRUE(inText);
    EXPECT_EQ(inText->DocumentElement().GetNodeValue(), "xy");
    EXPECT_FALSE(Parse(text + "]><r a=\"&" + previous + ";\"/>"));
}

TEST(XmlDocumentSave, RoundTripPassesXmllint) {
    velmor::testing::TempDir dir;
    std::shared_ptr<XmlDocument> document;
    ASSERT_TRUE(XmlDocument::CreateDocument("Payload", document));
    XmlNode root = document->DocumentElement();
    root.SetAttribute("z", "last");
    root.SetAttribute("a", "quote\" amp& lt< tab\t nl\n cr\r");
    XmlNode text = root.AppendChild(document->CreateNode("Text"));
    text.SetNodeValue("  <b>bold</b> & \"more\"\r\n\xe2\x82\xac  ");
    XmlNode mixed = root.AppendChild(document->CreateNode("Mixed"));
    mixed.SetNodeValue("value");
    mixed.AppendChild(document->CreateNode("Inner")).AppendChild(document->CreateNode("Deep"));
    root.AppendChild(document->CreateNode("Empty"));
    root.AppendChild(document->CreateNode("Beta"));
    root.AppendChild(document->CreateNode("Alpha"));

    std::string path = dir.file("payload.xml");
    ASSERT_TRUE(document->Save(path, false));
    EXPECT_EQ(Xmllint(path), 0) << ReadFile(path);
    std::string saved = ReadFile(path);
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
    EXPECT_NE(saved.find("<Empty/>"), std::string::npos);
    EXPECT_LT(saved.find(" a=\""), saved.find(" z=\""));

    std::shared_ptr<XmlDocument> loaded;
    ASSERT_TRUE(XmlDocument::Load(path, loaded));
    XmlNode back = loaded->DocumentElement();
    EXPECT_EQ(back.GetAttribute("a"), root.GetAttribute("a"));
    EXPECT_EQ(ChildNames(back), (std::vector<std::string>{"Text", "Mixed", "Empty", "Beta", "Alpha"}));
    EXPECT_EQ(back.ChildNodes()[0].GetNodeValue(), text.GetNodeValue());
    EXPECT_EQ(back.ChildNodes()[1].GetNodeValue(), "value");
    EXPECT_EQ(ChildNames(back.ChildNodes()[1].ChildNodes()[0]), std::vector<std::string>{"Deep"});
    std::string again;
    ASSERT_TRUE(loaded->Serialize(again));
    EXPECT_EQ(again, saved);
}

TEST(XmlDocumentSave, OverwriteRulesAndModes) {
    velmor::testing::TempDir dir;
    std::shared_ptr<XmlDocument> document;
    XmlDocument::CreateDocument("r", document);
    std::string path = dir.file("existing.xml");
    WriteFile(path, "keep");
    ::chmod(path.c_str(), 0640);
    EXPECT_FALSE(document->Save(path, false));
    EXPECT_EQ(ReadFile(path), "keep");
    EXPECT_TRUE(document->Save(path, true));
    EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r/>\n");
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_FALSE(document->Save(dir.file("missing/folder.xml"), true));
    EXPECT_FALSE(XmlDocument().Save(dir.file("none.xml"), true));
    EXPECT_THROW(document->Save("relative.xml", true), std::runtime_error);
    EXPECT_NE(::access(dir.file("none.xml").c_str(), F_OK), 0);
}

TEST(XmlDocumentSave, TextXmlCannotCarryIsRefusedAndTheFileKept) {
    velmor::testing::TempDir dir;
    std::string path = dir.file("kept.xml");
    WriteFile(path, "old");
    for (auto change : std::vector<std::function<void(XmlNode&)>>{
             [](XmlNode& n) { n.SetNodeValue(std::string("bell\x07")); },
             [](XmlNode& n) { n.SetNodeValue("bad \xff utf-8"); },
             [](XmlNode& n) { n.SetAttribute("bad name", "x"); },
             [](XmlNode& n) { n.SetAttribute("ok", "\x01"); },
         }) {
        std::shared_ptr<XmlDocument> document;
        XmlDocument::CreateDocument("r", document);
        XmlNode root = document->DocumentElement();
        change(root);
        EXPECT_FALSE(document->Save(path, true));
        EXPECT_EQ(ReadFile(path), "old");
    }
}

TEST(XmlNodeTree, AppendRemoveAndErrors) {
    std::shared_ptr<XmlDocument> document;
    EXPECT_THROW(XmlDocument::CreateDocument("", document), XmlException);
    ASSERT_TRUE(XmlDocument::CreateDocument("r", document));
    XmlNode root = document->DocumentElement();
    XmlNode child = document->CreateNode("c");
    EXPECT_THROW(child.ParentNode(), XmlException);
    root.AppendChild(child);
    try {
        root.AppendChild(child);
        FAIL();
    } catch (const XmlException& e) {
        EXPECT_STREQ(e.what(), "Attempt to append child node already in DOM");
    }
    EXPECT_THROW(child.AppendChild(root), XmlException);
    XmlNode grandchild = child.AppendChild(document->CreateNode("g"));
    XmlNode detached = document->CreateNode("d");
    detached.AppendChild(document->CreateNode("inside"));
    EXPECT_THROW(detached.AppendChild(detached), XmlException);
    try {
        root.RemoveChild(detached);
        FAIL();
    } catch (const XmlException& e) {
        EXPECT_STREQ(e.what(), "Attempt to remove child node not in DOM");
    }
    try {
        root.RemoveChild(grandchild);
        FAIL();
    } catch (const XmlException& e) {
        EXPECT_STREQ(e.what(), "Attempt to remove child node from non-parent");
    }
    XmlNode removed = root.RemoveChild(child);
    EXPECT_TRUE(root.ChildNodes().empty());
    EXPECT_EQ(ChildNames(removed), std::vector<std::string>{"g"});
    EXPECT_THROW(removed.ParentNode(), XmlException);

    root.SetAttribute("", "ignored");
    root.SetAttribute("k", "v");
    root.SetAttribute("k", "w");
    EXPECT_EQ(root.GetAttribute("k"), "w");
    EXPECT_EQ(root.GetAttribute("missing"), "");
    root.RemoveAttribute("k");
    std::map<std::string, std::string> attributes{{"stale", "1"}};
    root.GetAllAttributes(attributes);
    EXPECT_TRUE(attributes.empty());
}

TEST(XmlNodeTree, HandlesOutliveTheirDocument) {
    XmlNode survivor(nullptr);
    {
        auto document = Parse("<r><c a='1'>text<d/></c></r>");
        ASSERT_TRUE(document);
        survivor = document->DocumentElement().ChildNodes()[0];
        XmlDocument copy = *document;
    }
    EXPECT_EQ(survivor.NodeName(), "");
    EXPECT_EQ(survivor.GetNodeValue(), "");
    EXPECT_EQ(survivor.GetAttribute("a"), "");
    EXPECT_TRUE(survivor.ChildNodes().empty());
}

TEST(XmlNodeTree, DeepDocumentsLoadSaveAndFree) {
    std::string text;
    const int depth = 100000;
    for (int i = 0; i < depth; ++i) text += "<n>";
    text += "x";
    for (int i = 0; i < depth; ++i) text += "</n>";
    auto document = Parse(text);
    ASSERT_TRUE(document);
    std::string saved;
    ASSERT_TRUE(document->Serialize(saved));
    auto again = Parse(saved);
    ASSERT_TRUE(again);
    XmlNode node = again->DocumentElement();
    for (int i = 1; i < depth; ++i) node = node.ChildNodes().at(0);
    EXPECT_EQ(node.GetNodeValue(), "x");
}
