#include "Faults.h"

namespace portalsim {

const QStringList &Fault::kinds()
{
    static const QStringList list = {
        QStringLiteral("code"),       // result code ARG (message after a second ":")
        QStringLiteral("http500"),    // HTTP 500 with a SOAP fault
        QStringLiteral("http"),       // HTTP status ARG with a plain body
        QStringLiteral("delay"),      // answer ARG milliseconds later
        QStringLiteral("hold"),       // answer when the control endpoint releases it
        QStringLiteral("drop"),       // close the connection without an answer
        QStringLiteral("lost"),       // carry the request out, then close without an answer
        QStringLiteral("malformed"),  // reply that is not well-formed XML
        QStringLiteral("header"),     // a soap:Header beside the body
        QStringLiteral("fifth"),      // a fifth element beside the four values
        QStringLiteral("comment"),    // a comment beside the four values
        QStringLiteral("emptycode"),  // the code element empty
        QStringLiteral("pretty"),     // indented reply
        QStringLiteral("cdata"),      // message inside CDATA
        QStringLiteral("junkbase64"), // message that is not Base64
        QStringLiteral("wrongkey"),   // message encrypted with another key
        QStringLiteral("notjson"),    // message (decrypted) that is not JSON
        QStringLiteral("message"),    // message replaced by ARG (plain, then encrypted as usual)
    };
    return list;
}

bool Fault::parse(const QString &rule, Fault &out, QString *error)
{
    const qsizetype eq = rule.indexOf(u'=');
    if (eq <= 0) {
        if (error)
            *error = QStringLiteral("fault \"%1\": expected MATCH=KIND[:ARG][@COUNT]").arg(rule);
        return false;
    }
    Fault f;
    f.match = rule.left(eq).trimmed();
    QString rest = rule.mid(eq + 1);
    const qsizetype at = rest.lastIndexOf(u'@');
    if (at >= 0) {
        bool ok = false;
        const int count = rest.mid(at + 1).toInt(&ok);
        if (!ok || count <= 0) {
            if (error)
                *error = QStringLiteral("fault \"%1\": bad count").arg(rule);
            return false;
        }
        f.remaining = count;
        rest = rest.left(at);
    }
    const qsizetype colon = rest.indexOf(u':');
    f.kind = (colon >= 0 ? rest.left(colon) : rest).trimmed().toLower();
    f.arg = colon >= 0 ? rest.mid(colon + 1) : QString();
    if (!kinds().contains(f.kind)) {
        if (error)
            *error =
                QStringLiteral("fault \"%1\": unknown kind \"%2\" (one of %3)").arg(rule, f.kind, kinds().join(u", "));
        return false;
    }
    if ((f.kind == u"code" || f.kind == u"delay" || f.kind == u"http") && f.arg.section(u':', 0, 0).toInt() == 0
        && f.arg.section(u':', 0, 0) != u"0") {
        if (error)
            *error = QStringLiteral("fault \"%1\": \"%2\" needs a number").arg(rule, f.kind);
        return false;
    }
    out = f;
    return true;
}

QString Fault::rule() const
{
    QString s = match + u'=' + kind;
    if (!arg.isEmpty())
        s += u':' + arg;
    if (remaining >= 0)
        s += u'@' + QString::number(remaining);
    return s;
}

QJsonObject Fault::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("match"), match);
    o.insert(QStringLiteral("kind"), kind);
    o.insert(QStringLiteral("arg"), arg);
    o.insert(QStringLiteral("remaining"), remaining);
    o.insert(QStringLiteral("rule"), rule());
    return o;
}

bool FaultSet::matches(const QString &match, const RequestName &n)
{
    if (match == u"*")
        return true;
    if (match == n.operation)
        return true;
    if (!n.method.isEmpty() && match == n.method)
        return true;
    if (!n.action.isEmpty() && match == n.action + u'/' + n.method)
        return true;
    return false;
}

void FaultSet::endHolds(const QString &match)
{
    std::erase_if(m_faults, [&](const Fault &f) { return f.kind == u"hold" && (match == u"*" || f.match == match); });
}

FaultHits FaultSet::take(const RequestName &name)
{
    FaultHits hits;
    hits.name = name;
    for (auto it = m_faults.begin(); it != m_faults.end();) {
        if (it->remaining == 0 || !matches(it->match, name)) {
            ++it;
            continue;
        }
        bool used = false;
        if (it->kind == u"delay") {
            hits.delayMs += it->arg.toInt();
            used = true;
        } else if (it->kind == u"hold") {
            used = !hits.hold;
            hits.hold = true;
        } else if (!hits.fault) {
            hits.fault = *it;
            used = true;
        }
        if (used && it->remaining > 0 && --it->remaining == 0) {
            it = m_faults.erase(it);
            continue;
        }
        ++it;
    }
    return hits;
}

} // namespace portalsim
