#include "installer/foundation/XmlBinding.h"

#include "installer/foundation/VRKUtils.h"

namespace {

// Attribute and element texts convert as the installer's typed conversions read them.
bool TextToInt(const std::string& text, int& out) {
    return VRK::ChangeDiffTypeImpl<std::string, int>::ChangeType(text, out);
}

bool TextToBool(const std::string& text, bool& out) {
    return VRK::ChangeDiffTypeImpl<std::string, bool>::ChangeType(text, out);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

XmlBackedObject::XmlBackedObject(std::string const& name, XmlBackedObject* parent, XmlDocument* document)
    : mName(name), mParent(parent), mDocument(document), mAttached(false) {}

XmlBackedObject::XmlBackedObject(XmlNode node)
    : mParent(nullptr), mDocument(node.GetDocument()), mAttached(false), mNode(std::make_shared<XmlNode>(node)) {}

XmlBackedObject::~XmlBackedObject() = default;

XmlNode XmlBackedObject::Node() {
    if (mNode) return *mNode;
    if (mParent) {
        for (const XmlNode& child : mParent->Node().ChildNodes()) {
            if (child.NodeName() == mName) {
                mNode = std::make_shared<XmlNode>(child);
                mAttached = true;
                return *mNode;
            }
        }
    }
    mNode = std::make_shared<XmlNode>(mDocument ? mDocument->CreateNode(mName) : XmlNode(nullptr));
    mAttached = false;
    return *mNode;
}

bool XmlBackedObject::AttachNodePath() {
    if (mAttached || !mParent) return false;
    XmlNode node = Node();
    mParent->AttachNodePath();
    mParent->Node().AppendChild(node);
    mAttached = true;
    return true;
}

std::string XmlBackedObject::NodeName() const { return mNode ? mNode->NodeName() : mName; }

// ---------------------------------------------------------------------------------------------

XmlObjectDataStore::XmlObjectDataStore(std::string const& rootElementName) : mRootElementName(rootElementName) {}

bool XmlObjectDataStore::Load(std::string const& path) {
    Release();
    std::shared_ptr<XmlDocument> document;
    if (!XmlDocument::Load(path, document)) return false;
    mDocument = document;
    mRoot = std::make_shared<XmlBackedObject>(mDocument->DocumentElement());
    return true;
}

bool XmlObjectDataStore::CreateDocument() {
    Release();
    std::shared_ptr<XmlDocument> document;
    XmlDocument::CreateDocument(mRootElementName, document);
    mDocument = document;
    mRoot = std::make_shared<XmlBackedObject>(mDocument->DocumentElement());
    return true;
}

bool XmlObjectDataStore::Save(std::string const& path, bool overwrite) {
    return mDocument ? mDocument->Save(path, overwrite) : false;
}

void XmlObjectDataStore::Release() {
    mDocument.reset();
    mRoot.reset();
}

XmlBackedObject* XmlObjectDataStore::GetRootBackingObject() { return mDocument ? mRoot.get() : nullptr; }

// ---------------------------------------------------------------------------------------------

template <> bool XmlAttributeValue::Get<std::string>(std::string& out) {
    out = mOwner->Node().GetAttribute(mName);
    return true;
}

template <> bool XmlAttributeValue::Get<bool>(bool& out) { return TextToBool(mOwner->Node().GetAttribute(mName), out); }

template <> bool XmlAttributeValue::Get<int>(int& out) { return TextToInt(mOwner->Node().GetAttribute(mName), out); }

template <> bool XmlAttributeValue::Set<std::string>(std::string const& value) {
    mOwner->Node().SetAttribute(mName, value);
    mOwner->AttachNodePath();
    return true;
}

template <> bool XmlProperty::Get<std::string>(std::string& out) {
    out = Node().GetNodeValue();
    return true;
}

template <> bool XmlProperty::Get<int>(int& out) { return TextToInt(Node().GetNodeValue(), out); }

XmlPropertyMap::XmlPropertyMap(std::string const& itemName, std::string const& keyName, XmlBackedObject* parent,
                               XmlDocument*)
    : XmlBackedObject(*parent), mItemName(itemName), mKeyName(keyName) {}

bool XmlPropertyMap::Get(std::map<std::string, std::string>& out) {
    out.clear();
    for (const XmlNode& child : Children()) {
        if (child.NodeName() != mItemName) continue;
        std::string key = child.GetAttribute(mKeyName);
        if (!key.empty()) out.emplace(key, child.GetNodeValue());
    }
    return true;
}

bool XmlPropertyMap::Get(std::map<std::string, bool>& out) {
    out.clear();
    for (const XmlNode& child : Children()) {
        if (child.NodeName() != mItemName) continue;
        std::string key = child.GetAttribute(mKeyName);
        if (key.empty()) continue;
        bool value;
        if (!TextToBool(child.GetNodeValue(), value)) return false;
        out.emplace(key, value);
    }
    return true;
}
