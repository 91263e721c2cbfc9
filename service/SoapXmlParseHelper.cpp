/*
 * Reads a portal reply into SOAPXMLData with libxml2, which is resolved from the system library on
 * first use. The parse refuses any document type or entity declaration. It then walks down from
 * the root while each level holds a single node, and reads the first level holding exactly four
 * nodes, in order, as key, code, message and server time. There is no reply when the library is
 * missing, the bytes are empty or the XML is not well formed, and a record with no field set when
 * no such level exists. The text overload tells the parser its bytes are UTF-8; the byte overload
 * lets the document say.
 */
#include "service/SoapXmlParseHelper.h"

#include "platform/threads/SystemLibrary.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlversion.h>
#include <memory>

namespace {

// The XML reader comes from the system's libxml2, loaded the first time a
// reply is read: a start reads no reply before its first screen is shown.
struct XmlLibrary
{
    decltype(&xmlInitParser) initParser = nullptr;
    decltype(&xmlSetGenericErrorFunc) setGenericErrorFunc = nullptr;
    decltype(&xmlSetStructuredErrorFunc) setStructuredErrorFunc = nullptr;
    decltype(&xmlNewParserCtxt) newParserCtxt = nullptr;
    decltype(&xmlStopParser) stopParser = nullptr;
    decltype(&xmlFreeParserCtxt) freeParserCtxt = nullptr;
    decltype(&xmlCtxtReadMemory) ctxtReadMemory = nullptr;
    decltype(&xmlFreeDoc) freeDoc = nullptr;
    decltype(&xmlDocGetRootElement) docGetRootElement = nullptr;
    decltype(&xmlNodeGetContent) nodeGetContent = nullptr;
    // The library's deallocator is a variable holding the function.
    xmlFreeFunc *freeMemory = nullptr;
    bool loaded = false;
};

const XmlLibrary &xml()
{
    // Initialised once, on the first call from any thread, as C++ guarantees for function-local
    // statics.
    static const XmlLibrary loaded = [] {
        XmlLibrary x;
        // The library the program was built against ("libxml2.so.2").
        tide::SystemLibrary library("XML", QStringLiteral("xml2"), 2);
        library.resolve(x.initParser, "xmlInitParser");
        library.resolve(x.setGenericErrorFunc, "xmlSetGenericErrorFunc");
        library.resolve(x.setStructuredErrorFunc, "xmlSetStructuredErrorFunc");
        library.resolve(x.newParserCtxt, "xmlNewParserCtxt");
        library.resolve(x.stopParser, "xmlStopParser");
        library.resolve(x.freeParserCtxt, "xmlFreeParserCtxt");
        library.resolve(x.ctxtReadMemory, "xmlCtxtReadMemory");
        library.resolve(x.freeDoc, "xmlFreeDoc");
        library.resolve(x.docGetRootElement, "xmlDocGetRootElement");
        library.resolve(x.nodeGetContent, "xmlNodeGetContent");
        library.resolve(x.freeMemory, "xmlFree");
        // Every symbol must resolve and the xmlFree variable must hold a function; only then is
        // the parser initialised.
        x.loaded = library.complete() && *x.freeMemory;
        if (x.loaded)
            x.initParser();
        return x;
    }();
    return loaded;
}

struct ParseState
{
    bool sawDoctype = false;
};

// A document type declaration is where entity definitions and external
// subsets come from; replies never need one, so the parse stops at it.
void refuseDoctype(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    // _private points at the ParseState of the parse running on this context, set just before the
    // read.
    static_cast<ParseState *>(ctxt->_private)->sawDoctype = true;
    xml().stopParser(ctxt);
}

void refuseEntity(void *ctx, const xmlChar *, int, const xmlChar *, const xmlChar *, xmlChar *)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    static_cast<ParseState *>(ctxt->_private)->sawDoctype = true;
    xml().stopParser(ctxt);
}

// libxml2 reports some errors (undecodable bytes, I/O) outside the parser
// context, quoting bytes of the reply; replies are never echoed anywhere.
void ignoreError(void *, const char *, ...) {}
void ignoreStructuredError(void *, xmlErrorPtr) {}

struct CtxtFree
{
    void operator()(xmlParserCtxt *c) const { xml().freeParserCtxt(c); }
};

struct DocFree
{
    void operator()(xmlDoc *d) const { xml().freeDoc(d); }
};

tide::Text contentOf(xmlNodePtr node)
{
    // The content is the node's text together with its descendants' text, copied out before
    // libxml2's buffer is freed.
    xmlChar *content = xml().nodeGetContent(node);
    if (!content)
        return std::nullopt;
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(content));
    (*xml().freeMemory)(content);
    return text;
}

int countNodes(xmlNodePtr first)
{
    int n = 0;
    for (xmlNodePtr node = first; node; node = node->next)
        ++n;
    return n;
}

std::optional<SOAPXMLData> parseReply(const QByteArray &bytes, const char *encoding)
{
    const XmlLibrary &x = xml();
    if (!x.loaded)
        return std::nullopt;
    // Per thread in libxml2, so set for every parse.
    x.setGenericErrorFunc(nullptr, ignoreError);
    x.setStructuredErrorFunc(nullptr, ignoreStructuredError);
    if (bytes.isEmpty())
        return std::nullopt;

    std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(x.newParserCtxt());
    // The SAX handler table is needed to replace the declaration handlers below.
    if (!ctxt || !ctxt->sax)
        return std::nullopt;
    ParseState state;
    ctxt->_private = &state;
    ctxt->sax->internalSubset = refuseDoctype;
    ctxt->sax->externalSubset = refuseDoctype;
    ctxt->sax->entityDecl = refuseEntity;

    // NOBLANKS drops whitespace-only text, so the line feeds between elements do not count as
    // nodes in the walk below. NONET forbids network fetches during the parse.
    int options = XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA | XML_PARSE_NONET | XML_PARSE_NOERROR
        | XML_PARSE_NOWARNING;
    if (encoding)
        options |= XML_PARSE_IGNORE_ENC;
    std::unique_ptr<xmlDoc, DocFree> doc(
        x.ctxtReadMemory(ctxt.get(), bytes.constData(), int(bytes.size()), nullptr, encoding, options));
    // A stopped parse may still leave a document, so the flag and well-formedness are checked as
    // well as the pointer.
    if (!doc || state.sawDoctype || !ctxt->wellFormed || doc->intSubset || doc->extSubset)
        return std::nullopt;
    xmlNodePtr root = x.docGetRootElement(doc.get());
    if (!root)
        return std::nullopt;

    SOAPXMLData record;
    xmlNodePtr level = root->children;
    for (;;) {
        // Take a root whose only child holds one element with four children: two descents, then
        // the four are read. Zero nodes (no children left), or any count other than 1 and 4, ends
        // the walk with the empty record.
        const int n = countNodes(level);
        if (n == 1) {
            level = level->children;
            continue;
        }
        if (n == 4) {
            xmlNodePtr node = level;
            record.setSOAPXMLDataKey(contentOf(node));
            node = node->next;
            record.setSOAPXMLDataCode(contentOf(node));
            node = node->next;
            record.setSOAPXMLDataMessage(contentOf(node));
            node = node->next;
            record.setSOAPXMLDataServertime(contentOf(node));
        }
        break;
    }
    return record;
}

} // namespace

std::optional<SOAPXMLData> SoapXmlParseHelper::SoapMessageResultXml(const QString &xml, const tide::Text &)
{
    return parseReply(xml.toUtf8(), "UTF-8");
}

std::optional<SOAPXMLData> SoapXmlParseHelper::SoapMessageResultXml(const QByteArray &xml, const tide::Text &)
{
    return parseReply(xml, nullptr);
}
