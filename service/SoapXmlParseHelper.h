#pragma once
// Reads the four reply values out of a portal reply.
//
// The portal's element names are not relied on: starting at the children of
// the envelope, the walk descends while a level holds exactly one node and
// reads the first level of exactly four nodes (elements, comments or non-blank
// text) as key, code, message and server time. Any other count ends the walk
// with the record as it is.
//
// The parser never touches the network, loads no external entity and
// substitutes no entity but the predefined ones and character references; a
// reply that carries a document type declaration gives no record.
#include "platform/Text.h"
#include "service/SOAPXMLData.h"

#include <QByteArray>
#include <QString>
#include <optional>

class SoapXmlParseHelper
{
public:
    // The reply as text (parsed as its UTF-8 form, whatever its declaration
    // says) or as raw bytes (in the encoding the document declares). No record
    // when it is not well-formed XML; the method name is not used.
    static std::optional<SOAPXMLData> SoapMessageResultXml(const QString &xml,
                                                           const tide::Text &ServiceMethodName = std::nullopt);
    static std::optional<SOAPXMLData> SoapMessageResultXml(const QByteArray &xml,
                                                           const tide::Text &ServiceMethodName = std::nullopt);
};
