#include "installer/foundation/XmlDocument.h"

#include "installer/foundation/FileSystemPath.h"
#include "installer/foundation/FileSystemUtils.h"

// The library is built with DTD support; this exposes its entity-amplification limits.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


// ---------------------------------------------------------------------------------------------
// Node records

class XmlNode::XmlNodeImpl {
public:
    std::string name;
    std::string value;
    // Ascending by name, each name once: the order in which they are saved.
    std::vector<std::pair<std::string, std::string>> attributes;

    auto FindAttribute(const std::string& key) {
        return std::lower_bound(attributes.begin(), attributes.end(), key,
                                [](const auto& entry, const std::string& k) { return entry.first < k; });
    }
    // Document order: the order of the file, then the order of appending.
    std::vector<std::shared_ptr<XmlNodeImpl>> children;
    // Weak, so a tree is freed by reference counts alone; the document still empties its
    // records when it ends, as handles that outlive it expect.
    std::weak_ptr<XmlNodeImpl> parent;
    // The document element is never anyone's child.
    bool isDocumentElement = false;

    ~XmlNodeImpl() { Release(); }

    // Empties this record and every record below it, without recursion (trees may be deep).
    // Records that no handle holds are freed on the way.
    void Release() {
        std::vector<std::shared_ptr<XmlNodeImpl>> pending;
        Empty(pending);
        while (!pending.empty()) {
            std::shared_ptr<XmlNodeImpl> record = std::move(pending.back());
            pending.pop_back();
            record->Empty(pending);
        }
    }

private:
    void Empty(std::vector<std::shared_ptr<XmlNodeImpl>>& pending) {
        name.clear();
        value.clear();
        attributes.clear();
        for (auto& child : children) pending.push_back(std::move(child));
        children.clear();
        parent.reset();
        isDocumentElement = false;
    }
};

namespace {

// Records of a loaded tree come from one arena: a load makes hundreds of thousands of them and
// they mostly end together. Each record's control block keeps the arena alive.
class RecordArena {
public:
    void* Allocate(size_t size, size_t alignment) {
        size_t offset = (mUsed + alignment - 1) & ~(alignment - 1);
        if (!mBlock || offset + size > kBlockSize) {
            if (size > kBlockSize / 4) {
                mBlocks.emplace_back(new char[size + alignment]);
                return Align(mBlocks.back().get(), alignment);
            }
            mBlocks.emplace_back(new char[kBlockSize]);
            mBlock = mBlocks.back().get();
            offset = 0;
        }
        mUsed = offset + size;
        return mBlock + offset;
    }

private:
    static void* Align(char* p, size_t alignment) {
        return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(p) + alignment - 1) & ~(uintptr_t(alignment) - 1));
    }
    static constexpr size_t kBlockSize = 256 * 1024;
    std::vector<std::unique_ptr<char[]>> mBlocks;
    char* mBlock = nullptr;
    size_t mUsed = 0;
};

template <typename T> struct ArenaAllocator {
    using value_type = T;
    std::shared_ptr<RecordArena> arena;
    explicit ArenaAllocator(std::shared_ptr<RecordArena> a) : arena(std::move(a)) {}
    template <typename U> ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena) {}
    T* allocate(size_t n) { return static_cast<T*>(arena->Allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T*, size_t) {}
    template <typename U> bool operator==(const ArenaAllocator<U>& other) const { return arena == other.arena; }
};

}  // namespace

class XmlDocument::XmlDocumentImpl {
public:
    std::shared_ptr<XmlNode::XmlNodeImpl> root;
    ~XmlDocumentImpl() {
        if (root) root->Release();
    }
};

// ---------------------------------------------------------------------------------------------
// XmlNode

XmlNode::XmlNode(XmlDocument const* document)
    : mDocument(document), mImpl(std::make_shared<XmlNodeImpl>()) {}

XmlNode::XmlNode(XmlDocument const* document, std::shared_ptr<XmlNodeImpl> impl)
    : mDocument(document), mImpl(std::move(impl)) {}

XmlNode::~XmlNode() = default;

std::string XmlNode::NodeName() const { return mImpl->name; }

std::string XmlNode::GetNodeValue() const { return mImpl->value; }

void XmlNode::SetNodeValue(std::string const& value) { mImpl->value = value; }

std::string XmlNode::GetAttribute(std::string const& name) const {
    auto found = mImpl->FindAttribute(name);
    return found == mImpl->attributes.end() || found->first != name ? std::string() : found->second;
}

void XmlNode::SetAttribute(std::string const& name, std::string const& value) {
    if (name.empty()) return;
    auto found = mImpl->FindAttribute(name);
    if (found != mImpl->attributes.end() && found->first == name) found->second = value;
    else mImpl->attributes.emplace(found, name, value);
}

void XmlNode::RemoveAttribute(std::string const& name) {
    auto found = mImpl->FindAttribute(name);
    if (found != mImpl->attributes.end() && found->first == name) mImpl->attributes.erase(found);
}

void XmlNode::GetAllAttributes(std::map<std::string, std::string>& out) const {
    out = std::map<std::string, std::string>(mImpl->attributes.begin(), mImpl->attributes.end());
}

std::vector<XmlNode> XmlNode::ChildNodes() const {
    std::vector<XmlNode> result;
    result.reserve(mImpl->children.size());
    for (const auto& child : mImpl->children) result.emplace_back(mDocument, child);
    return result;
}

XmlNode XmlNode::ParentNode() const {
    auto parent = mImpl->parent.lock();
    if (!parent) throw XmlException("Attempt to get parent of node without parent");
    return XmlNode(mDocument, parent);
}

XmlNode XmlNode::AppendChild(XmlNode child) {
    if (!child.mImpl->parent.expired() || child.mImpl->isDocumentElement)
        throw XmlException("Attempt to append child node already in DOM");
    // A node appended below itself would make a cycle that nothing could free or walk.
    for (auto ancestor = mImpl; ancestor; ancestor = ancestor->parent.lock()) {
        if (ancestor == child.mImpl) throw XmlException("Attempt to append node below itself");
    }
    mImpl->children.push_back(child.mImpl);
    child.mImpl->parent = mImpl;
    return XmlNode(mDocument, child.mImpl);
}

XmlNode XmlNode::RemoveChild(XmlNode child) {
    auto parent = child.mImpl->parent.lock();
    if (!parent) throw XmlException("Attempt to remove child node not in DOM");
    if (parent != mImpl) throw XmlException("Attempt to remove child node from non-parent");
    auto& list = mImpl->children;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == child.mImpl) {
            list.erase(it);
            break;
        }
    }
    child.mImpl->parent.reset();
    return XmlNode(mDocument, child.mImpl);
}

// ---------------------------------------------------------------------------------------------
// Loading

struct XmlNodeAccess {
    static const std::shared_ptr<XmlNode::XmlNodeImpl>& Impl(const XmlNode& node) { return node.mImpl; }
};

namespace {

bool IsXmlWhitespace(const std::string& text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    }
    return true;
}

// Turns expat's events into the tree. Whitespace-only text runs are skipped; every other run,
// CDATA section and predefined entity is joined into the value of the element holding it.
// References to any other entity are dropped, external entities are never read.
struct XmlDocumentBuilder {
    std::shared_ptr<XmlDocument> document;
    std::shared_ptr<XmlNode::XmlNodeImpl> root;
    std::shared_ptr<RecordArena> arena = std::make_shared<RecordArena>();
    std::vector<std::shared_ptr<XmlNode::XmlNodeImpl>> open;
    std::string run;
    bool inCdata = false;
    std::string cdata;

    void FlushRun() {
        if (!run.empty() && !open.empty() && !IsXmlWhitespace(run)) open.back()->value += run;
        run.clear();
    }

    static void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto* self = static_cast<XmlDocumentBuilder*>(data);
        self->FlushRun();
        std::shared_ptr<XmlNode::XmlNodeImpl> record;
        if (!self->document) {
            XmlDocument::CreateDocument(name, self->document);
            record = XmlNodeAccess::Impl(self->document->DocumentElement());
        } else {
            // A fresh record below the open element: no checks for cycles needed.
            record = std::allocate_shared<XmlNode::XmlNodeImpl>(ArenaAllocator<XmlNode::XmlNodeImpl>(self->arena));
            record->name = name;
            record->parent = self->open.back();
            self->open.back()->children.push_back(record);
        }
        // Only the attributes the element states; defaults from a DTD are not implied.
        XML_Parser parser = static_cast<XML_Parser>(self->parserHandle);
        int specified = XML_GetSpecifiedAttributeCount(parser);
        for (int i = 0; i + 1 < specified && attributes[i]; i += 2) {
            auto found = record->FindAttribute(attributes[i]);
            if (found != record->attributes.end() && found->first == attributes[i]) found->second = attributes[i + 1];
            else record->attributes.emplace(found, attributes[i], attributes[i + 1]);
        }
        if (!self->root) self->root = record;
        self->open.push_back(std::move(record));
    }

    static void OnEnd(void* data, const XML_Char*) {
        auto* self = static_cast<XmlDocumentBuilder*>(data);
        self->FlushRun();
        if (!self->open.empty()) self->open.pop_back();
    }

    static void OnText(void* data, const XML_Char* text, int length) {
        auto* self = static_cast<XmlDocumentBuilder*>(data);
        if (self->open.empty()) return;
        (self->inCdata ? self->cdata : self->run).append(text, size_t(length));
    }

    static void OnCdataStart(void* data) {
        auto* self = static_cast<XmlDocumentBuilder*>(data);
        self->FlushRun();
        self->inCdata = true;
        self->cdata.clear();
    }

    static void OnCdataEnd(void* data) {
        auto* self = static_cast<XmlDocumentBuilder*>(data);
        self->inCdata = false;
        if (!self->open.empty()) self->open.back()->value += self->cdata;
        self->cdata.clear();
    }

    // Comments, processing instructions and unexpanded entity references end a text run.
    static void OnBoundary(void* data, const XML_Char*, int) { static_cast<XmlDocumentBuilder*>(data)->FlushRun(); }
    static void OnComment(void* data, const XML_Char*) { static_cast<XmlDocumentBuilder*>(data)->FlushRun(); }
    static void OnInstruction(void* data, const XML_Char*, const XML_Char*) {
        static_cast<XmlDocumentBuilder*>(data)->FlushRun();
    }

    void* parserHandle = nullptr;
};

}  // namespace

namespace {
class ExpatParser {
public:
    explicit ExpatParser(XmlDocumentBuilder& builder) : mParser(XML_ParserCreate(nullptr)) {
        if (!mParser) return;
        builder.parserHandle = mParser;
        XML_SetUserData(mParser, &builder);
        XML_SetElementHandler(mParser, XmlDocumentBuilder::OnStart, XmlDocumentBuilder::OnEnd);
        XML_SetCharacterDataHandler(mParser, XmlDocumentBuilder::OnText);
        XML_SetCdataSectionHandler(mParser, XmlDocumentBuilder::OnCdataStart, XmlDocumentBuilder::OnCdataEnd);
        XML_SetCommentHandler(mParser, XmlDocumentBuilder::OnComment);
        XML_SetProcessingInstructionHandler(mParser, XmlDocumentBuilder::OnInstruction);
        // A default handler keeps internal general entities unexpanded in text: their references
        // reach it and are dropped, so they cannot multiply the document.
        XML_SetDefaultHandler(mParser, XmlDocumentBuilder::OnBoundary);
        XML_SetParamEntityParsing(mParser, XML_PARAM_ENTITY_PARSING_NEVER);
        // As if an external DTD stood behind every document (it is never read): a reference to
        // an entity declared nowhere is then dropped like any other, not a reason to refuse the file.
        XML_UseForeignDTD(mParser, XML_TRUE);
        // Attribute values still expand entities: refuse amplification beyond a small factor.
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(mParser, 10.0f);
        XML_SetBillionLaughsAttackProtectionActivationThreshold(mParser, 64 * 1024);
    }
    ~ExpatParser() {
        if (mParser) XML_ParserFree(mParser);
    }
    ExpatParser(const ExpatParser&) = delete;
    ExpatParser& operator=(const ExpatParser&) = delete;

    bool Ok() const { return mParser != nullptr; }
    bool Feed(const char* data, size_t length, bool last) {
        while (length > 0 || last) {
            int chunk = int(std::min<size_t>(length, 1 << 30));
            bool final = last && size_t(chunk) == length;
            if (XML_Parse(mParser, data, chunk, final) != XML_STATUS_OK) return false;
            data += chunk;
            length -= size_t(chunk);
            if (final) break;
        }
        return true;
    }

private:
    XML_Parser mParser;
};

bool FinishLoad(XmlDocumentBuilder& builder, bool parsed, std::shared_ptr<XmlDocument>& out) {
    if (!parsed || !builder.document) return false;
    out = builder.document;
    return true;
}

}  // namespace


// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// Well-formed UTF-8 without overlong forms, surrogates or values past U+10FFFF.
bool IsValidUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned minimum;
        if ((c & 0xE0) == 0xC0) extra = 1, minimum = 0x80, c &= 0x1F;
        else if ((c & 0xF0) == 0xE0) extra = 2, minimum = 0x800, c &= 0x0F;
        else if ((c & 0xF8) == 0xF0) extra = 3, minimum = 0x10000, c &= 0x07;
        else return false;
        if (end - p <= extra) return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            c = (c << 6) | (p[i] & 0x3F);
        }
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        p += extra + 1;
    }
    return true;
}

// XML 1.0 has no way to carry the other control characters, so such text cannot be saved.
bool IsWritableText(const std::string& text) {
    bool ascii = true;
    for (unsigned char c : text) {
        if (c >= 0x80) ascii = false;
        else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    }
    return ascii || IsValidUtf8(text);
}

bool IsWritableName(const std::string& name) {
    if (name.empty() || !IsValidUtf8(name)) return false;
    unsigned char first = static_cast<unsigned char>(name[0]);
    if (first == '-' || first == '.' || (first >= '0' && first <= '9')) return false;
    for (unsigned char c : name) {
        if (c <= ' ' || std::strchr("<>&\"'=/!?;,()[]{}|\\^`~@#$%*+", c)) return false;
    }
    return true;
}

void AppendEscaped(std::string& out, const std::string& text, bool attribute) {
    const char* run = text.data();
    const char* end = run + text.size();
    for (const char* p = run; p != end; ++p) {
        const char* replacement;
        switch (*p) {
        case '&': replacement = "&amp;"; break;
        case '<': replacement = "&lt;"; break;
        case '>': replacement = "&gt;"; break;
        case '\r': replacement = "&#13;"; break;
        case '"': replacement = attribute ? "&quot;" : nullptr; break;
        case '\t': replacement = attribute ? "&#9;" : nullptr; break;
        case '\n': replacement = attribute ? "&#10;" : nullptr; break;
        default: replacement = nullptr;
        }
        if (!replacement) continue;
        out.append(run, p);
        out += replacement;
        run = p + 1;
    }
    out.append(run, end);
}

// Whitespace goes only inside elements without a value, where loading skips it again. Indents
// stop growing past a few levels so a deep tree does not grow quadratically.
constexpr size_t kMaxIndent = 16;

bool WriteTree(const XmlNode::XmlNodeImpl& root, std::string& out) {
    struct Frame {
        const XmlNode::XmlNodeImpl* node;
        size_t next;
        bool indent;
    };
    auto openTag = [&out](const XmlNode::XmlNodeImpl& node) {
        if (!IsWritableName(node.name) || !IsWritableText(node.value)) return false;
        out += '<';
        out += node.name;
        for (const auto& [name, value] : node.attributes) {
            if (!IsWritableName(name) || !IsWritableText(value)) return false;
            out += ' ';
            out += name;
            out += "=\"";
            AppendEscaped(out, value, true);
            out += '"';
        }
        if (node.children.empty() && node.value.empty()) {
            out += "/>";
            return true;
        }
        out += '>';
        AppendEscaped(out, node.value, false);
        return true;
    };
    std::vector<Frame> stack;
    if (!openTag(root)) return false;
    if (!root.children.empty() || !root.value.empty()) stack.push_back({&root, 0, root.value.empty()});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.node->children.size()) {
            const XmlNode::XmlNodeImpl& child = *frame.node->children[frame.next++];
            if (frame.indent) {
                out += '\n';
                out.append(std::min<size_t>(stack.size(), kMaxIndent), '\t');
            }
            if (!openTag(child)) return false;
            if (!child.children.empty() || !child.value.empty()) stack.push_back({&child, 0, child.value.empty()});
            continue;
        }
        if (frame.indent && !frame.node->children.empty()) {
            out += '\n';
            out.append(std::min<size_t>(stack.size() - 1, kMaxIndent), '\t');
        }
        out += "</";
        out += frame.node->name;
        out += '>';
        stack.pop_back();
    }
    out += '\n';
    return true;
}

void RequireUtf8Path(const std::string& path) {
    if (!IsValidUtf8(path.substr(0, path.find('\0')))) throw std::runtime_error("Unable to convert std::string to CFString.");
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// XmlDocument

XmlDocument::XmlDocument() : mImpl(std::make_shared<XmlDocumentImpl>()) {}

XmlDocument::~XmlDocument() = default;

bool XmlDocument::CreateDocument(std::string const& rootName, std::shared_ptr<XmlDocument>& out) {
    if (rootName.empty()) throw XmlException("Invalid root element name");
    auto document = std::make_shared<XmlDocument>();
    auto root = std::make_shared<XmlNode::XmlNodeImpl>();
    root->name = rootName;
    root->isDocumentElement = true;
    document->mImpl->root = root;
    out = document;
    return true;
}

bool XmlDocument::Load(std::string const& path, std::shared_ptr<XmlDocument>& out) {
    RequireUtf8Path(path);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    XmlDocumentBuilder builder;
    ExpatParser parser(builder);
    bool ok = parser.Ok();
    std::vector<char> buffer(1 << 16);
    while (ok) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        ok = parser.Feed(buffer.data(), size_t(n), n == 0);
        if (n == 0) break;
    }
    ::close(fd);
    return FinishLoad(builder, ok, out);
}

bool XmlDocument::LoadFromBytes(const char* data, size_t length, std::shared_ptr<XmlDocument>& out) {
    XmlDocumentBuilder builder;
    ExpatParser parser(builder);
    bool ok = parser.Ok() && parser.Feed(data, length, true);
    return FinishLoad(builder, ok, out);
}

XmlNode XmlDocument::CreateNode(std::string const& name) const {
    XmlNode node(this);
    node.mImpl->name = name;
    return node;
}

XmlNode XmlDocument::DocumentElement() const {
    // Without a document element, a fresh detached record: reading it gives nothing.
    if (!mImpl->root) return XmlNode(this);
    return XmlNode(this, mImpl->root);
}

bool XmlDocument::Serialize(std::string& out) const {
    if (!mImpl->root) return false;
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    if (!WriteTree(*mImpl->root, text)) return false;
    out.swap(text);
    return true;
}

bool XmlDocument::Save(std::string const& path, bool overwrite) const {
    RequireUtf8Path(path);
    // The path must be one the installer's path type accepts; it throws for any other.
    FileSystemPath checked(path);
    struct stat info;
    bool exists = FileSystemUtils::Exists(checked) && ::lstat(path.c_str(), &info) == 0;
    if (exists && !overwrite) return false;
    std::string text;
    if (!Serialize(text)) return false;
    // Written beside the target and renamed over it, so a failed save never leaves the old
    // file cut short.
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    // A replaced file keeps its mode and, where this process may set them, its owner and group.
    bool replacing = exists && S_ISREG(info.st_mode);
    if (replacing && ::fchown(fd, info.st_uid, info.st_gid) != 0 && errno != EPERM) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    bool ok = (!replacing || ::fchmod(fd, info.st_mode & 07777) == 0) && WriteAll(fd, text);
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}
