#pragma once
// Declarative access to the installer's XML files: a data class derives from XmlBackedObject and
// hands out small binding objects for its attributes, child texts, lists, maps and nested
// elements. Missing pieces read as empty and are only made part of the document when written.
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "installer/foundation/XmlDocument.h"

class XmlBackedObject {
public:
    XmlBackedObject(std::string const& name, XmlBackedObject* parent, XmlDocument* document);
    explicit XmlBackedObject(XmlNode node);
    XmlBackedObject(const XmlBackedObject&) = default;
    XmlBackedObject& operator=(const XmlBackedObject&) = default;
    virtual ~XmlBackedObject();

    XmlNode Node();
    bool AttachNodePath();
    std::string NodeName() const;
    XmlDocument* GetDocument() const { return mDocument; }

protected:
    // Children of the resolved node, in document order.
    std::vector<XmlNode> Children() { return Node().ChildNodes(); }

private:
    std::string mName;
    XmlBackedObject* mParent;
    XmlDocument* mDocument;
    bool mAttached;
    std::shared_ptr<XmlNode> mNode;
};

class XmlObjectDataStore {
public:
    explicit XmlObjectDataStore(std::string const& rootElementName);

    bool Load(std::string const& path);
    bool CreateDocument();
    bool Save(std::string const& path, bool overwrite);
    void Release();
    XmlBackedObject* GetRootBackingObject();

private:
    std::string mRootElementName;
    std::shared_ptr<XmlDocument> mDocument;
    std::shared_ptr<XmlBackedObject> mRoot;
};

class XmlAttributeValue {
public:
    XmlAttributeValue(std::string const& name, XmlBackedObject* owner) : mName(name), mOwner(owner) {}

    template <typename T> bool Get(T& out);
    template <typename T> bool Set(T const& value);

private:
    std::string mName;
    XmlBackedObject* mOwner;
};

class XmlProperty : public XmlBackedObject {
public:
    XmlProperty(std::string const& name, XmlBackedObject* parent, XmlDocument* document)
        : XmlBackedObject(name, parent, document) {}
    template <typename T> bool Get(T& out);
};

class XmlPropertyList : public XmlBackedObject {
public:
    XmlPropertyList(std::string const& listName, std::string const& itemName, XmlBackedObject* parent,
                    XmlDocument* document)
        : XmlBackedObject(listName, parent, document), mItemName(itemName) {}

    template <typename OutputIterator> bool Get(OutputIterator out) {
        for (const XmlNode& child : Children()) {
            if (child.NodeName() == mItemName) *out++ = child.GetNodeValue();
        }
        return true;
    }

private:
    std::string mItemName;
};

class XmlPropertyMap : public XmlBackedObject {
public:
    XmlPropertyMap(std::string const& mapName, std::string const& itemName, std::string const& keyName,
                   XmlBackedObject* parent, XmlDocument* document)
        : XmlBackedObject(mapName, parent, document), mItemName(itemName), mKeyName(keyName) {}
    // Entries straight below the parent's own element.
    XmlPropertyMap(std::string const& itemName, std::string const& keyName, XmlBackedObject* parent,
                   XmlDocument* document);

    bool Get(std::map<std::string, std::string>& out);
    bool Get(std::map<std::string, bool>& out);

private:
    std::string mItemName;
    std::string mKeyName;
};

class XmlComplexTypeChild : public XmlBackedObject {
public:
    XmlComplexTypeChild(std::string const& name, XmlBackedObject* parent, XmlDocument* document)
        : XmlBackedObject(name, parent, document) {}
    explicit XmlComplexTypeChild(XmlNode node) : XmlBackedObject(std::move(node)) {}
};

template <typename T> class XmlComplexTypeList : public XmlBackedObject {
public:
    XmlComplexTypeList(std::string const& listName, std::string const& itemName, XmlBackedObject* parent,
                       XmlDocument* document)
        : XmlBackedObject(listName, parent, document), mItemName(itemName) {}

    template <typename OutputIterator> bool Get(OutputIterator out) {
        for (const XmlNode& child : Children()) {
            if (child.NodeName() == mItemName) *out++ = T(child);
        }
        return true;
    }

private:
    std::string mItemName;
};

template <> bool XmlAttributeValue::Get<std::string>(std::string& out);
template <> bool XmlAttributeValue::Get<bool>(bool& out);
template <> bool XmlAttributeValue::Get<int>(int& out);
template <> bool XmlAttributeValue::Set<std::string>(std::string const& value);
template <> bool XmlProperty::Get<std::string>(std::string& out);
template <> bool XmlProperty::Get<int>(int& out);
