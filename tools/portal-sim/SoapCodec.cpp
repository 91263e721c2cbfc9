/*
 * Reads a SOAP 1.1 request envelope and writes reply and fault envelopes. parseSoapRequest walks
 * the document with a streaming reader through a small state machine (before Envelope, Envelope,
 * Body, operation, done), collecting the operation's names and namespace, the envelope's namespace
 * declarations and each parameter's text, and stops at the first problem with ok false and a
 * reason. buildSoapReply assembles the reply as text with a fixed element order, and its
 * ReplyShape argument selects one deliberate deviation. xmlEscape is applied to every inserted
 * value except where a CDATA section is used.
 */
#include "SoapCodec.h"

#include <QXmlStreamReader>

namespace portalsim {

// Compares only the part after the first colon, so "q0:in0" and "in0" both match "in0"; with
// duplicates the first wins. With no match the result is empty and *found is false, which tells it
// apart from an empty parameter.
QString SoapRequest::param(const QString &localName, bool *found) const
{
    for (const auto &p : params) {
        const qsizetype colon = p.first.indexOf(u':');
        const QString local = colon >= 0 ? p.first.mid(colon + 1) : p.first;
        if (local == localName) {
            if (found)
                *found = true;
            return p.second;
        }
    }
    if (found)
        *found = false;
    return QString();
}

// Returns at the first refusal with ok false and error set; ok becomes true only after the whole
// document has been read without reader errors and an operation element was seen.
SoapRequest parseSoapRequest(const QByteArray &body)
{
    SoapRequest r;
    QXmlStreamReader xml(body);
    enum { BeforeEnvelope, InEnvelope, InBody, InOperation, Done } where = BeforeEnvelope;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // documentVersion is non-empty only when the text starts with an <?xml ...?> declaration.
        if (token == QXmlStreamReader::StartDocument) {
            r.hasXmlDeclaration = !xml.documentVersion().isEmpty();
            continue;
        }
        // Parameter text never reaches this check, because readElementText below consumes it; so
        // any other non-whitespace text before the Envelope closes is refused.
        if (token == QXmlStreamReader::Characters && !xml.isWhitespace() && where != Done) {
            r.error = QStringLiteral("text outside the parameter elements");
            return r;
        }
        if (token == QXmlStreamReader::StartElement) {
            switch (where) {
            case BeforeEnvelope:
                // Only the SOAP 1.1 envelope namespace is accepted; an Envelope in another
                // namespace is refused too.
                if (xml.name() != u"Envelope" || xml.namespaceUri() != QLatin1String(soapEnvelopeNs)) {
                    r.error = QStringLiteral("the root is not a SOAP 1.1 Envelope");
                    return r;
                }
                // Only declarations on the Envelope element itself are kept, in document order.
                for (const auto &d : xml.namespaceDeclarations())
                    r.namespaceDeclarations.append({d.prefix().toString(), d.namespaceUri().toString()});
                where = InEnvelope;
                break;
            case InEnvelope:
                // The Header's content is skipped whole; only its presence is recorded.
                if (xml.namespaceUri() == QLatin1String(soapEnvelopeNs) && xml.name() == u"Header") {
                    r.hasHeader = true;
                    xml.skipCurrentElement();
                } else if (xml.namespaceUri() == QLatin1String(soapEnvelopeNs) && xml.name() == u"Body") {
                    where = InBody;
                } else {
                    r.error = QStringLiteral("unexpected element in the Envelope: ") + xml.qualifiedName().toString();
                    return r;
                }
                break;
            case InBody:
                // Once the operation has closed, the state is back at InBody, so a second element
                // in the Body lands here and is refused.
                if (!r.operation.isEmpty()) {
                    r.error = QStringLiteral("more than one element in the Body");
                    return r;
                }
                r.operation = xml.name().toString();
                r.operationNamespace = xml.namespaceUri().toString();
                r.operationQName = xml.qualifiedName().toString();
                where = InOperation;
                break;
            // Each child of the operation is read as plain text; a nested element makes the reader
            // fail, which ends the loop and is reported as not well-formed below. readElementText
            // also consumes the child's end tag, so the next EndElement seen in InOperation is the
            // operation's own.
            case InOperation: {
                const QString name = xml.qualifiedName().toString();
                const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                if (xml.hasError())
                    break;
                r.params.append({name, text});
                break;
            }
            case Done:
                break;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // The state steps back out one level per closing tag; it reaches Done only after
            // </Envelope>.
            if (where == InOperation)
                where = InBody;
            else if (where == InBody && xml.name() == u"Body")
                where = InEnvelope;
            else if (where == InEnvelope && xml.name() == u"Envelope")
                where = Done;
        }
    }
    // Covers truncated input, mismatched tags and nested elements inside a parameter.
    if (xml.hasError()) {
        r.error = QStringLiteral("not well-formed XML: ") + xml.errorString();
        return r;
    }
    // An Envelope with an empty Body, or with no Body, reaches this point.
    if (r.operation.isEmpty()) {
        r.error = QStringLiteral("no operation element in the Body");
        return r;
    }
    r.ok = true;
    return r;
}

// Replaces only &, < and >, copying every other character as is: "a<b&c" becomes "a&lt;b&amp;c".
QString xmlEscape(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        default: out += c;
        }
    }
    return out;
}

// Builds the reply text with the prefix ns1 bound to the given namespace: an <operation>Response
// element holding one out element with key, code, message and servertime in that order, encoded as
// UTF-8 at the end.
QByteArray buildSoapReply(const QString &operation, const QString &ns, const SoapValues &values, ReplyShape shape)
{
    const bool pretty = shape == ReplyShape::Pretty;
    // Outside Pretty, the line break and indent are empty, so everything after the declaration is
    // a single line; indent(4) under Pretty is eight spaces.
    const QString nl = pretty ? QStringLiteral("\n") : QString();
    auto indent = [&](int level) { return pretty ? QString(level * 2, u' ') : QString(); };
    // In CDATA, each "]]>" is split across two sections so the text still reads back unchanged:
    // "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>".
    auto value = [&](const QString &name, const QString &text, bool cdata = false) {
        QString body = cdata ? QStringLiteral("<![CDATA[") + QString(text).replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>")) + QStringLiteral("]]>")
                             : xmlEscape(text);
        return indent(4) + QStringLiteral("<ns1:") + name + u'>' + body + QStringLiteral("</ns1:") + name + u'>' + nl;
    };
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    x += QStringLiteral("<soap:Envelope xmlns:soap=\"") + QLatin1String(soapEnvelopeNs)
        + QStringLiteral("\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">")
        + nl;
    // The Header sits before the Body and declares its own ns1 binding.
    if (shape == ReplyShape::Header)
        x += indent(1) + QStringLiteral("<soap:Header><ns1:trace xmlns:ns1=\"") + xmlEscape(ns)
            + QStringLiteral("\">portal-sim</ns1:trace></soap:Header>") + nl;
    x += indent(1) + QStringLiteral("<soap:Body>") + nl;
    x += indent(2) + QStringLiteral("<ns1:") + operation + QStringLiteral("Response xmlns:ns1=\"") + xmlEscape(ns)
        + QStringLiteral("\">") + nl;
    x += indent(3) + QStringLiteral("<ns1:out>") + nl;
    x += value(QStringLiteral("key"), values.key);
    // Replaces the code value rather than adding to it, so the reply still has four values.
    x += shape == ReplyShape::EmptyCode ? indent(4) + QStringLiteral("<ns1:code></ns1:code>") + nl
                                        : value(QStringLiteral("code"), values.code);
    x += value(QStringLiteral("message"), values.message, shape == ReplyShape::Cdata);
    // The comment goes between message and servertime; FifthElement instead appends an extra
    // element after servertime.
    if (shape == ReplyShape::FifthComment)
        x += indent(4) + QStringLiteral("<!-- served by portal-sim -->") + nl;
    x += value(QStringLiteral("servertime"), values.serverTime);
    if (shape == ReplyShape::FifthElement)
        x += value(QStringLiteral("extra"), QStringLiteral("portal-sim"));
    x += indent(3) + QStringLiteral("</ns1:out>") + nl;
    x += indent(2) + QStringLiteral("</ns1:") + operation + QStringLiteral("Response>") + nl;
    x += indent(1) + QStringLiteral("</soap:Body>") + nl;
    x += QStringLiteral("</soap:Envelope>\n");
    QByteArray bytes = x.toUtf8();
    // Renaming the closing out tag leaves <ns1:out> unmatched, and chopping 12 bytes from the
    // 17-byte "</soap:Envelope>\n" leaves "</soa" at the end.
    if (shape == ReplyShape::Malformed) {
        // Cut inside the closing tags and cross two of them.
        bytes.replace("</ns1:out>", "</ns1:ou>");
        bytes.chop(12);
    }
    return bytes;
}

// One-line fault envelope; faultcode and faultstring carry no prefix, and both texts are escaped.
QByteArray buildSoapFault(const QString &faultCode, const QString &faultString)
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    x += QStringLiteral("<soap:Envelope xmlns:soap=\"") + QLatin1String(soapEnvelopeNs) + QStringLiteral("\">");
    x += QStringLiteral("<soap:Body><soap:Fault><faultcode>") + xmlEscape(faultCode)
        + QStringLiteral("</faultcode><faultstring>") + xmlEscape(faultString)
        + QStringLiteral("</faultstring></soap:Fault></soap:Body></soap:Envelope>\n");
    return x.toUtf8();
}

} // namespace portalsim
