#pragma once
// The four values every portal reply carries, read by position: the key (the
// session key on login replies), the result code, the message (the payload)
// and the portal's time. A new record has no field set.
#include "platform/Text.h"

class SOAPXMLData
{
public:
    const tide::Text &SOAPXMLDataKey() const { return m_key; }
    const tide::Text &SOAPXMLDataCode() const { return m_code; }
    const tide::Text &SOAPXMLDataMessage() const { return m_message; }
    const tide::Text &SOAPXMLDataServertime() const { return m_servertime; }

    void setSOAPXMLDataKey(const tide::Text &value) { m_key = value; }
    void setSOAPXMLDataCode(const tide::Text &value) { m_code = value; }
    void setSOAPXMLDataMessage(const tide::Text &value) { m_message = value; }
    void setSOAPXMLDataServertime(const tide::Text &value) { m_servertime = value; }

    bool operator==(const SOAPXMLData &) const = default;

private:
    tide::Text m_key;
    tide::Text m_code;
    tide::Text m_message;
    tide::Text m_servertime;
};
