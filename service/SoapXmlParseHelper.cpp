#include "service/SoapXmlParseHelper.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>

namespace {

struct ParseState
{
    bool sawDoctype = false;
};

// A document type declaration is where entity definitions and external
// subsets come from; replies never need one, so the parse stops at it.
void refuseDoctype(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    static_cast<ParseState *>(ctxt->_private)->sawDoctype = true;
    xmlStopParser(ctxt);
}

void refuseEntity(void *ctx, const xmlChar *, int, const xmlChar *, const xmlChar *, xmlChar *)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    static_cast<ParseState *>(ctxt->_private)->sawDoctype = true;
    xmlStopParser(ctxt);
}

// libxml2 reports some errors (undecodable bytes, I/O) outside the parser
// context, quoting bytes of the reply; replies are never echoed anywhere.
void ignoreError(void *, const char *, ...) {}
void ignoreStructuredError(void *, xmlErrorPtr) {}

struct CtxtFree
{
    void operator()(xmlParserCtxt *c) const { xmlFreeParserCtxt(c); }
};

struct DocFree
{
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};

tide::Text contentOf(xmlNodePtr node)
{
    xmlChar *content = xmlNodeGetContent(node);
    if (!content)
        return std::nullopt;
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(content));
    xmlFree(content);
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
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    (void)initialised;
    // Per thread in libxml2, so set for every parse.
    xmlSetGenericErrorFunc(nullptr, ignoreError);
    xmlSetStructuredErrorFunc(nullptr, ignoreStructuredError);
    if (bytes.isEmpty())
        return std::nullopt;

    std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
    if (!ctxt || !ctxt->sax)
        return std::nullopt;
    ParseState state;
    ctxt->_private = &state;
    ctxt->sax->internalSubset = refuseDoctype;
    ctxt->sax->externalSubset = refuseDoctype;
    ctxt->sax->entityDecl = refuseEntity;

    int options = XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA | XML_PARSE_NONET | XML_PARSE_NOERROR
        | XML_PARSE_NOWARNING;
    if (encoding)
        options |= XML_PARSE_IGNORE_ENC;
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlCtxtReadMemory(ctxt.get(), bytes.constData(), int(bytes.size()), nullptr, encoding, options));
    if (!doc || state.sawDoctype || !ctxt->wellFormed || doc->intSubset || doc->extSubset)
        return std::nullopt;
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    if (!root)
        return std::nullopt;

    SOAPXMLData record;
    xmlNodePtr level = root->children;
    for (;;) {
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
