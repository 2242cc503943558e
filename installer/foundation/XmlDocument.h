#pragma once
// The installer's XML model: element nodes with a name, a text value, attributes and child
// elements, loaded from and saved to files. Children keep document order, so lists and maps read
// from a file come out, and are saved back, in the order the file had.
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class XmlDocument;

class XmlException : public std::runtime_error {
public:
    explicit XmlException(const std::string& message) : std::runtime_error(message) {}
};

class XmlNode {
public:
    class XmlNodeImpl;

    explicit XmlNode(XmlDocument const* document);
    XmlNode(XmlDocument const* document, std::shared_ptr<XmlNodeImpl> impl);
    XmlNode(const XmlNode&) = default;
    XmlNode& operator=(const XmlNode&) = default;
    virtual ~XmlNode();

    std::string NodeName() const;
    std::string GetNodeValue() const;
    void SetNodeValue(std::string const& value);

    std::string GetAttribute(std::string const& name) const;
    void SetAttribute(std::string const& name, std::string const& value);
    void RemoveAttribute(std::string const& name);
    void GetAllAttributes(std::map<std::string, std::string>& out) const;

    std::vector<XmlNode> ChildNodes() const;
    XmlNode ParentNode() const;
    XmlNode AppendChild(XmlNode child);
    XmlNode RemoveChild(XmlNode child);

    // The document whose handle made this node; the binding makes missing elements in it.
    XmlDocument* GetDocument() const { return const_cast<XmlDocument*>(mDocument); }

private:
    friend class XmlDocument;
    friend struct XmlNodeAccess;
    XmlDocument const* mDocument;
    std::shared_ptr<XmlNodeImpl> mImpl;
};

class XmlDocument {
public:
    class XmlDocumentImpl;

    XmlDocument();
    XmlDocument(const XmlDocument&) = default;
    XmlDocument& operator=(const XmlDocument&) = default;
    virtual ~XmlDocument();

    static bool CreateDocument(std::string const& rootName, std::shared_ptr<XmlDocument>& out);
    static bool Load(std::string const& path, std::shared_ptr<XmlDocument>& out);
    // The same parse over bytes already in memory (a tool's property-list output, for example).
    static bool LoadFromBytes(const char* data, size_t length, std::shared_ptr<XmlDocument>& out);

    XmlNode CreateNode(std::string const& name) const;
    XmlNode DocumentElement() const;
    bool Save(std::string const& path, bool overwrite) const;
    // The text Save writes; false without a document element.
    bool Serialize(std::string& out) const;

private:
    std::shared_ptr<XmlDocumentImpl> mImpl;
};
