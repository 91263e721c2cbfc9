/*
 * Builds the envelope from fixed pieces: the envelope's start and end and the operation element's
 * start and end. These are joined either with the parameters or with a "%@" placeholder that the
 * caller fills in. The q0 namespace is read from the settings each time an envelope is built.
 */
#include "service/SoapHelper.h"

#include "platform/Settings.h"

namespace {

QString envelopeStart()
{
    return QStringLiteral("<soapenv:Envelope"
                          " xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\""
                          " xmlns:q0=\"")
        + tide::Settings::instance().serviceNamespace()
        + QStringLiteral("\""
                         " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
                         " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                         "<soapenv:Body>");
}

QString envelopeEnd()
{
    return QStringLiteral("</soapenv:Body>\n</soapenv:Envelope>\n");
}

QString methodStart(const QString &methodName)
{
    return QStringLiteral("<q0:") + methodName + QStringLiteral(">\n");
}

QString methodEnd(const QString &methodName)
{
    return QStringLiteral("</q0:") + methodName + QStringLiteral(">\n");
}

} // namespace

QString SoapHelper::defaultSoapMesage()
{
    return envelopeStart() + QStringLiteral("%@") + envelopeEnd();
}

QString SoapHelper::methodSoapMessage(const QString &methodName)
{
    return envelopeStart() + methodStart(methodName) + QStringLiteral("%@") + methodEnd(methodName) + envelopeEnd();
}

QString SoapHelper::arrayToDefaultSoapMessage(const SoapParameters &parameters, const QString &methodName)
{
    QString text = envelopeStart() + methodStart(methodName);
    // Each pair becomes one element named by its first member, e.g. {"in0", "a<b"} gives
    // "<in0>a&lt;b</in0>" and a line feed.
    for (const auto &[name, value] : parameters) {
        text += u'<';
        text += name;
        text += u'>';
        text += escapeValue(value);
        text += QStringLiteral("</");
        text += name;
        text += QStringLiteral(">\n");
    }
    text += methodEnd(methodName);
    text += envelopeEnd();
    return text;
}

QString SoapHelper::escapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    // Quotes are left alone, since values go only into element text, never into attributes. The
    // reserve covers the unescaped length, and the string grows for each entity.
    for (const QChar ch : value) {
        switch (ch.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        default: out += ch;
        }
    }
    return out;
}
