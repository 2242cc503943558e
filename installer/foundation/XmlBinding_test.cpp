#include "installer/foundation/XmlBinding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/testing/temp_root.h"

namespace {

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool PassesXmllint(const std::string& path) {
    return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

// A deployment file: <Deployment><Payloads><Payload velmorCode="..."><Action>install</Action>...
class PayloadData : public XmlBackedObject {
public:
    explicit PayloadData(XmlNode node) : XmlBackedObject(node) {}
    XmlAttributeValue VelmorCode() { return XmlAttributeValue("velmorCode", this); }
    XmlProperty Action() { return XmlProperty("Action", this, GetDocument()); }
};

// A payload description: names, languages, properties and options below the root.
class PayloadInfo {
public:
    explicit PayloadInfo(XmlBackedObject* root) : mRoot(root) {}
    XmlAttributeValue Version() { return XmlAttributeValue("version", mRoot); }
    XmlProperty Name() { return XmlProperty("Name", mRoot, mRoot->GetDocument()); }
    XmlProperty Size() { return XmlProperty("InstallSize", mRoot, mRoot->GetDocument()); }
    XmlPropertyList Languages() { return XmlPropertyList("Languages", "Language", mRoot, mRoot->GetDocument()); }
    XmlPropertyMap Properties() { return XmlPropertyMap("Properties", "Property", "name", mRoot, mRoot->GetDocument()); }
    XmlPropertyMap Options() { return XmlPropertyMap("Option", "id", mRoot, mRoot->GetDocument()); }
    XmlComplexTypeList<PayloadData> Payloads() {
        return XmlComplexTypeList<PayloadData>("Payloads", "Payload", mRoot, mRoot->GetDocument());
    }

private:
    XmlBackedObject* mRoot;
};

const char* kDescription = R"(<?xml version="1.0" encoding="utf-8"?>
<!-- a payload description -->
<PayloadInfo version="3" bad="4x" flag="1">
  <Name>Lumbrix Core</Name>
  <InstallSize> 12</InstallSize>
  <Languages><Language>fr_FR</Language><Other>x</Other><Language>en_US</Language><Language>de_DE</Language></Languages>
  <Properties>
    <Property name="zeta">last</Property>
    <Property name="alpha">first</Property>
    <Property name="alpha">second</Property>
    <Property>no key</Property>
    <Item name="other">skipped</Item>
  </Properties>
  <Option id="b">1</Option>
  <Option id="a">0</Option>
  <Option id="c">yes</Option>
  <Option id="d">1</Option>
  <Payloads>
    <Payload velmorCode="{B}"><Action>install</Action></Payload>
    <Payload velmorCode="{A}"><Action>remove</Action></Payload>
  </Payloads>
</PayloadInfo>
)";

}  // namespace

TEST(XmlBinding, ReadsEveryKindOfBinding) {
    velmor::testing::TempDir dir;
    WriteFile(dir.file("payload.xml"), kDescription);
    XmlObjectDataStore store("PayloadInfo");
    ASSERT_TRUE(store.Load(dir.file("payload.xml")));
    PayloadInfo info(store.GetRootBackingObject());

    int version = 0;
    EXPECT_TRUE(info.Version().Get(version));
    EXPECT_EQ(version, 3);
    int unchanged = 7;
    EXPECT_FALSE(XmlAttributeValue("bad", store.GetRootBackingObject()).Get(unchanged));
    EXPECT_FALSE(XmlAttributeValue("missing", store.GetRootBackingObject()).Get(unchanged));
    EXPECT_EQ(unchanged, 7);
    bool flag = false;
    EXPECT_TRUE(XmlAttributeValue("flag", store.GetRootBackingObject()).Get(flag));
    EXPECT_TRUE(flag);

    std::string name;
    EXPECT_TRUE(info.Name().Get(name));
    EXPECT_EQ(name, "Lumbrix Core");
    int size = -1;
    EXPECT_FALSE(info.Size().Get(size));  // surrounding blanks do not convert
    EXPECT_EQ(size, -1);

    std::vector<std::string> languages;
    EXPECT_TRUE(info.Languages().Get(std::back_inserter(languages)));
    EXPECT_EQ(languages, (std::vector<std::string>{"fr_FR", "en_US", "de_DE"}));
    std::set<std::string> languageSet;
    EXPECT_TRUE(info.Languages().Get(std::inserter(languageSet, languageSet.end())));
    EXPECT_EQ(languageSet.size(), 3u);

    std::map<std::string, std::string> properties{{"stale", "x"}};
    EXPECT_TRUE(info.Properties().Get(properties));
    EXPECT_EQ(properties, (std::map<std::string, std::string>{{"alpha", "first"}, {"zeta", "last"}}));

    std::map<std::string, bool> options;
    EXPECT_FALSE(info.Options().Get(options));
    EXPECT_EQ(options, (std::map<std::string, bool>{{"a", false}, {"b", true}}));

    std::vector<PayloadData> payloads;
    EXPECT_TRUE(info.Payloads().Get(std::back_inserter(payloads)));
    ASSERT_EQ(payloads.size(), 2u);
    std::string code, action;
    payloads[0].VelmorCode().Get(code);
    payloads[0].Action().Get(action);
    EXPECT_EQ(code, "{B}");
    EXPECT_EQ(action, "install");
    payloads[1].Action().Get(action);
    EXPECT_EQ(action, "remove");
}

TEST(XmlBinding, MissingPiecesReadEmptyAndAreNotSaved) {
    velmor::testing::TempDir dir;
    XmlObjectDataStore store("Configuration");
    ASSERT_TRUE(store.CreateDocument());
    XmlBackedObject* root = store.GetRootBackingObject();
    XmlComplexTypeChild session("Session", root, root->GetDocument());
    XmlProperty missing("Missing", &session, root->GetDocument());
    std::string text = "stale";
    EXPECT_TRUE(missing.Get(text));
    EXPECT_EQ(text, "");
    std::vector<std::string> items;
    EXPECT_TRUE(XmlPropertyList("List", "Item", root, root->GetDocument()).Get(std::back_inserter(items)));
    EXPECT_TRUE(items.empty());
    ASSERT_TRUE(store.Save(dir.file("config.xml"), false));
    EXPECT_EQ(ReadFile(dir.file("config.xml")), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Configuration/>\n");
}

TEST(XmlBinding, SetAttachesTheMissingPathOnceAndRoundTrips) {
    velmor::testing::TempDir dir;
    XmlObjectDataStore store("Deployment");
    ASSERT_TRUE(store.CreateDocument());
    XmlBackedObject* root = store.GetRootBackingObject();
    XmlComplexTypeChild upper("Upper", root, root->GetDocument());
    XmlComplexTypeChild lower("Lower", &upper, root->GetDocument());
    XmlAttributeValue mode("mode", &lower);
    EXPECT_TRUE(mode.Set(std::string("first")));
    EXPECT_TRUE(mode.Set(std::string("second")));
    XmlAttributeValue("other", &lower).Set(std::string("x"));
    XmlAttributeValue("rootAttribute", root).Set(std::string("r"));

    std::string path = dir.file("deployment.xml");
    ASSERT_TRUE(store.Save(path, false));
    EXPECT_TRUE(PassesXmllint(path));
    EXPECT_FALSE(store.Save(path, false));

    XmlObjectDataStore reread("Deployment");
    ASSERT_TRUE(reread.Load(path));
    XmlBackedObject* back = reread.GetRootBackingObject();
    ASSERT_EQ(back->Node().ChildNodes().size(), 1u);
    XmlComplexTypeChild upperBack("Upper", back, back->GetDocument());
    ASSERT_EQ(upperBack.Node().ChildNodes().size(), 1u);
    XmlComplexTypeChild lowerBack("Lower", &upperBack, back->GetDocument());
    std::string value;
    XmlAttributeValue("mode", &lowerBack).Get(value);
    EXPECT_EQ(value, "second");
    XmlAttributeValue("rootAttribute", back).Get(value);
    EXPECT_EQ(value, "r");
}

TEST(XmlBinding, ReadChangeSaveReadBackEqual) {
    velmor::testing::TempDir dir;
    WriteFile(dir.file("in.xml"), kDescription);
    XmlObjectDataStore store("PayloadInfo");
    ASSERT_TRUE(store.Load(dir.file("in.xml")));
    PayloadInfo info(store.GetRootBackingObject());
    std::vector<PayloadData> payloads;
    info.Payloads().Get(std::back_inserter(payloads));
    payloads[1].VelmorCode().Set(std::string("{C}"));
    info.Version().Set(std::string("4"));
    ASSERT_TRUE(store.Save(dir.file("out.xml"), false));
    EXPECT_TRUE(PassesXmllint(dir.file("out.xml")));

    XmlObjectDataStore reread("PayloadInfo");
    ASSERT_TRUE(reread.Load(dir.file("out.xml")));
    PayloadInfo back(reread.GetRootBackingObject());
    int version = 0;
    back.Version().Get(version);
    EXPECT_EQ(version, 4);
    std::vector<PayloadData> again;
    back.Payloads().Get(std::back_inserter(again));
    ASSERT_EQ(again.size(), 2u);
    std::string first, second;
    again[0].VelmorCode().Get(first);
    again[1].VelmorCode().Get(second);
    EXPECT_EQ(first, "{B}");
    EXPECT_EQ(second, "{C}");
    std::vector<std::string> languages;
    back.Languages().Get(std::back_inserter(languages));
    EXPECT_EQ(languages, (std::vector<std::string>{"fr_FR", "en_US", "de_DE"}));
    std::string a, b;
    ASSERT_TRUE(store.GetRootBackingObject()->GetDocument()->Serialize(a));
    ASSERT_TRUE(reread.GetRootBackingObject()->GetDocument()->Serialize(b));
    EXPECT_EQ(a, b);
}

TEST(XmlBinding, StoreStates) {
    velmor::testing::TempDir dir;
    XmlObjectDataStore store("Expected");
    EXPECT_EQ(store.GetRootBackingObject(), nullptr);
    EXPECT_FALSE(store.Save(dir.file("x.xml"), true));
    WriteFile(dir.file("other.xml"), "<Other a='1'/>");
    ASSERT_TRUE(store.Load(dir.file("other.xml")));
    EXPECT_EQ(store.GetRootBackingObject()->NodeName(), "Other");
    WriteFile(dir.file("broken.xml"), "<Other>");
    EXPECT_FALSE(store.Load(dir.file("broken.xml")));
    EXPECT_EQ(store.GetRootBackingObject(), nullptr);
    XmlObjectDataStore unnamed("");
    EXPECT_THROW(unnamed.CreateDocument(), XmlException);
    store.Load(dir.file("other.xml"));
    store.Release();
    EXPECT_EQ(store.GetRootBackingObject(), nullptr);
}

TEST(XmlBinding, AttributeTextsConvertAsTheTypedConversions) {
    std::shared_ptr<XmlDocument> document;
    ASSERT_TRUE(XmlDocument::CreateDocument("r", document));
    XmlBackedObject root(document->DocumentElement());
    struct Case {
        const char* text;
        bool isInt;
        int intValue;
        bool isBool;
        bool boolValue;
    } cases[] = {
        {"42", true, 42, false, false},         {"+7", true, 7, false, false},   {"-3", true, -3, false, false},
        {"1", true, 1, true, true},             {"0", true, 0, true, false},     {"2", true, 2, false, false},
        {" 42", false, 0, false, false},        {"42 ", false, 0, false, false}, {"4x", false, 0, false, false},
        {"", false, 0, false, false},           {"true", false, 0, false, false}, {"+-1", false, 0, false, false},
        {"2147483648", false, 0, false, false}, {"-2147483648", true, -2147483647 - 1, false, false},
    };
    for (const auto& c : cases) {
        XmlAttributeValue attribute("a", &root);
        ASSERT_TRUE(attribute.Set<std::string>(c.text));
        int number = 99;
        EXPECT_EQ(attribute.Get(number), c.isInt) << c.text;
        EXPECT_EQ(number, c.isInt ? c.intValue : 99) << c.text;
        bool flag = !c.boolValue;
        EXPECT_EQ(attribute.Get(flag), c.isBool) << c.text;
        if (c.isBool) {
            EXPECT_EQ(flag, c.boolValue) << c.text;
        }
    }
}
