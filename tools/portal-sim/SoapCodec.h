#pragma once
// The portal's SOAP 1.1 wire format: reading the phone's request envelopes
// and writing reply envelopes (ordinary, faulty on purpose, or SOAP faults).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace portalsim {

inline constexpr char soapEnvelopeNs[] = "http://schemas.xmlsoap.org/soap/envelope/";

struct SoapRequest
{
    bool ok = false;
    QString error;                 // why the envelope was refused
    QString operation;             // local name of the body's first element: "up", "down", "login"
    QString operationNamespace;    // its namespace URI
    QString operationQName;        // as written, e.g. "q0:down"
    bool hasHeader = false;        // a soapenv:Header element was present
    bool hasXmlDeclaration = false;
    QList<QPair<QString, QString>> namespaceDeclarations; // on the envelope, in order: prefix, URI
    QList<QPair<QString, QString>> params;                 // qualified element name, text, in order

    // Text of the parameter whose local name is the given one ("in0"...).
    QString param(const QString &localName, bool *found = nullptr) const;
};

SoapRequest parseSoapRequest(const QByteArray &body);

struct SoapValues
{
    QString key;
    QString code;
    QString message;
    QString serverTime;
};

// How a reply deviates from the ordinary shape (fault injection).
enum class ReplyShape {
    Normal,
    Pretty,       // indented, with line breaks between elements
    Cdata,        // message in a CDATA section
    Header,       // a soap:Header element beside the body
    FifthElement, // a fifth element after the four values
    FifthComment, // a comment beside the four values
    EmptyCode,    // the code element left empty
    Malformed,    // not well-formed XML
};

QString xmlEscape(const QString &text);
QByteArray buildSoapReply(const QString &operation, const QString &ns, const SoapValues &values,
                          ReplyShape shape = ReplyShape::Normal);
QByteArray buildSoapFault(const QString &faultCode, const QString &faultString);

} // namespace portalsim
