#pragma once
// The request text of the portal service: a SOAP 1.1 envelope whose body holds
// the operation element ("up", "down" or "login") and its parameter elements
// "q0:in0" ... "q0:in3". The portal reads it byte for byte as written here:
// no XML declaration, no header, no indentation, a line feed after the
// envelope's start tag, after the operation's start and end tags, after each
// parameter and after the body's and the envelope's end tags.
#include <QString>
#include <utility>
#include <vector>

// One parameter: element name and its text.
using SoapParameter = std::pair<QString, QString>;
using SoapParameters = std::vector<SoapParameter>;

class SoapHelper
{
public:
    // The envelope with "%@" where the body goes.
    static QString defaultSoapMesage();
    // The envelope whose body is the operation element, with "%@" where the
    // parameter elements go.
    static QString methodSoapMessage(const QString &methodName);
    // The finished request text: the parameters in list order, each value
    // escaped as XML character data.
    static QString arrayToDefaultSoapMessage(const SoapParameters &parameters, const QString &methodName);

    // "&" → "&amp;", "<" → "&lt;", ">" → "&gt;"; everything else unchanged.
    static QString escapeValue(const QString &value);
};
