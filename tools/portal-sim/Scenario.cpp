/*
 * Loads the scenario JSON into subscribers, seven keyed change logs and a list of scheduled
 * changes, and fills "${...}" placeholders in reply values from a clock moment and a base address.
 * Each ChangeLog keeps its rows in insertion order with a change stamp and a removed flag. apply
 * edits those rows in place, and changedSince can then report both live rows and removals after a
 * given stamp. load clears and rebuilds each part in turn and stops at the first bad entry.
 */
#include "Scenario.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace portalsim {

namespace {
// Names a list and the row field that identifies its rows.
struct ListSpec
{
    const char *name;
    const char *keyField;
};
// The seven lists a scenario may carry; this order is the order listNames reports and load builds
// them in.
constexpr ListSpec listSpecs[] = {
    {"sites", "id"},     {"engines", "id"},          {"hotwords", "id"},    {"cards", "cardid"},
    {"cardContents", "id"}, {"promotions", "pcode"}, {"catalogue", "code"},
};

// Turns a key field into text: strings as they are, numbers with up to 15 significant digits, so
// 42 becomes "42" and matches a string "42". Anything else yields an empty key, which apply
// rejects.
QString keyText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return QString();
}
} // namespace

QString expandText(const QString &text, const TemplateContext &c)
{
    // Text without a placeholder start is returned as it is, without running the expression.
    if (!text.contains(QLatin1String("${")))
        return text;
    // Captures a letter-only name, an optional sign with digits and an optional unit d, h or m;
    // "${now+3d}" gives name "now", offset 3 and unit "d".
    static const QRegularExpression token(QStringLiteral(R"(\$\{([A-Za-z]+)(?:([+-])(\d+)([dhm]?))?\})"));
    QString out;
    qsizetype last = 0;
    auto it = token.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        // Copies the literal text between the previous token and this one.
        out += text.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QString name = m.captured(1);
        // The offset is signed: "${now-2h}" gives n = -2, and a token without an offset gives 0.
        const qint64 n = m.captured(3).isEmpty() ? 0 : (m.captured(2) == u"-" ? -1 : 1) * m.captured(3).toLongLong();
        const QString unit = m.captured(4);
        const QDate today = c.now.date();
        // base takes no offset; "${base+1}" falls through to the last branch and stays as written.
        if (name == u"base" && n == 0) {
            out += c.base;
        } else if (name == u"now") {
            QDateTime t = c.now;
            // For now, h and m move by hours or minutes, while d or no unit moves by days, so
            // "${now+30m}" adds 1800 seconds.
            if (unit == u"h")
                t = t.addSecs(n * 3600);
            else if (unit == u"m")
                t = t.addSecs(n * 60);
            else
                t = t.addDays(n);
            out += t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        } else if (name == u"today") {
            // For the date forms the unit letter is ignored and the offset always counts days, so
            // "${today+2h}" is two days ahead.
            out += today.addDays(n).toString(QStringLiteral("yyyy-MM-dd"));
        } else if (name == u"cnday") {
            out += today.addDays(n).toString(QStringLiteral("yyyy年MM月dd日"));
        } else if (name == u"day") {
            out += today.addDays(n).toString(QStringLiteral("yyyyMMdd"));
        } else if (name == u"month") {
            // month counts from the first of the current month, so the day can never overflow the
            // target month; ${month-2} lands on the first day two months back.
            out += QDate(today.year(), today.month(), 1).addMonths(int(n)).toString(QStringLiteral("yyyyMM"));
        } else if (name == u"monthStart" && n == 0) {
            out += QDate(today.year(), today.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
        } else if (name == u"monthEnd" && n == 0) {
            out += QDate(today.year(), today.month(), today.daysInMonth()).toString(QStringLiteral("yyyy-MM-dd"));
        } else {
            out += m.captured(0); // unknown: left as written
        }
    }
    // Copies the text after the last token.
    out += text.mid(last);
    return out;
}

// Walks objects and arrays recursively and expands only string values; numbers, booleans and null
// pass through unchanged.
QJsonValue expandValue(const QJsonValue &value, const TemplateContext &context)
{
    if (value.isString())
        return expandText(value.toString(), context);
    if (value.isObject())
        return expandObject(value.toObject(), context);
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(expandValue(v, context));
        return out;
    }
    return value;
}

QJsonObject expandObject(const QJsonObject &object, const TemplateContext &context)
{
    QJsonObject out;
    for (auto it = object.begin(); it != object.end(); ++it)
        out.insert(it.key(), expandValue(it.value(), context));
    return out;
}

// Seeds the log by adding each row with the load stamp; rows that apply rejects, such as
// non-objects or rows without a key, are dropped without notice.
ChangeLog::ChangeLog(QString keyField, const QJsonArray &rows, const QString &loadedAt)
    : m_keyField(std::move(keyField))
{
    for (const QJsonValue &v : rows)
        apply(QStringLiteral("add"), v.toObject(), loadedAt);
}

bool ChangeLog::apply(const QString &op, const QJsonObject &row, const QString &at, QString *error)
{
    // Rows are matched by the text of their key field, so a later row with the same key replaces
    // the earlier one instead of appearing twice.
    const QString key = keyText(row.value(m_keyField));
    if (key.isEmpty()) {
        if (error)
            *error = QStringLiteral("the row has no \"%1\"").arg(m_keyField);
        return false;
    }
    auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row &r) { return r.key == key; });
    // Removing keeps the row as a tombstone with a new stamp; removing an unknown or already
    // removed key fails.
    if (op == u"remove") {
        if (found == m_rows.end() || found->removed) {
            if (error)
                *error = QStringLiteral("no row \"%1\" to remove").arg(key);
            return false;
        }
        found->removed = true;
        found->changedAt = at;
        // Fields given with the removal (a new release date, say) are kept.
        for (auto it = row.begin(); it != row.end(); ++it)
            found->data.insert(it.key(), it.value());
        return true;
    }
    if (op != u"add" && op != u"change") {
        if (error)
            *error = QStringLiteral("unknown change \"%1\" (add, change, remove)").arg(op);
        return false;
    }
    // The incoming "actiontype" marker is not stored, since changedSince writes its own.
    QJsonObject data = row;
    data.remove(QStringLiteral("actiontype"));
    // A new key goes to the end; an existing one, even a tombstone, is replaced in place, keeps
    // its position and comes back to life.
    if (found == m_rows.end()) {
        m_rows.push_back(Row{key, data, at, false});
    } else {
        found->data = data;
        found->changedAt = at;
        found->removed = false;
    }
    return true;
}

QJsonArray ChangeLog::current() const
{
    QJsonArray out;
    for (const Row &r : m_rows)
        if (!r.removed)
            out.append(r.data);
    return out;
}

QJsonArray ChangeLog::changedSince(const QString &stamp, const std::function<bool(const QJsonObject &)> &filter,
                                   int limit) const
{
    QJsonArray out;
    // An empty or blank stamp means a full download: every live row, and no tombstones, since the
    // phone has nothing yet to remove.
    const bool everything = stamp.trimmed().isEmpty();
    for (const Row &r : m_rows) {
        // Stamps share the fixed "yyyy-MM-dd HH:mm:ss" form, so text comparison orders them by
        // time; a row stamped exactly at the given stamp is included.
        if (everything ? r.removed : r.changedAt < stamp)
            continue;
        if (filter && !filter(r.data))
            continue;
        QJsonObject row;
        row.insert(QStringLiteral("actiontype"), r.removed ? QStringLiteral("1") : QStringLiteral("0"));
        for (auto it = r.data.begin(); it != r.data.end(); ++it)
            row.insert(it.key(), it.value());
        out.append(row);
        // A limit of -1 returns every matching row.
        if (limit >= 0 && out.size() >= limit)
            break;
    }
    return out;
}

bool Scenario::load(const QByteArray &json, const QString &loadedAt, QString *error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    // Anything but a well-formed JSON object is rejected, with the parser's message and byte
    // offset.
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error = QStringLiteral("the scenario is not a JSON object: %1 at offset %2").arg(pe.errorString()).arg(pe.offset);
        return false;
    }
    m_root = doc.object();
    // After a failure further down, the parts rebuilt before it already hold the new scenario, and
    // m_root is already replaced.
    m_subscribers.clear();
    for (const QJsonValue &v : m_root.value(QStringLiteral("subscribers")).toArray()) {
        const QJsonObject s = v.toObject();
        // A subscriber without a phone is refused, since lookups go by phone.
        if (s.value(QStringLiteral("phone")).toString().isEmpty()) {
            if (error)
                *error = QStringLiteral("a subscriber has no \"phone\"");
            return false;
        }
        m_subscribers.push_back(s);
    }
    m_lists.clear();
    for (const ListSpec &spec : listSpecs) {
        const QString name = QString::fromLatin1(spec.name);
        // Each list is built empty and filled one row at a time, so a bad row can be named by list
        // and index, e.g. "\"cards\" row 2: the row has no \"cardid\"".
        ChangeLog log(QString::fromLatin1(spec.keyField), {}, loadedAt);
        // A list missing from the file reads as an empty array and gives an empty log.
        const QJsonArray rows = m_root.value(name).toArray();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QString why;
            if (!rows.at(i).isObject() || !log.apply(QStringLiteral("add"), rows.at(i).toObject(), loadedAt, &why)) {
                if (error)
                    *error = QStringLiteral("\"%1\" row %2: %3").arg(name).arg(i).arg(why.isEmpty() ? QStringLiteral("not an object") : why);
                return false;
            }
        }
        m_lists[name] = log;
    }
    m_changes.clear();
    for (const QJsonValue &v : m_root.value(QStringLiteral("changes")).toArray()) {
        const QJsonObject c = v.toObject();
        ScheduledChange change;
        change.list = c.value(QStringLiteral("list")).toString();
        // A change without "after" defaults to 1, the list's first serving.
        change.after = c.value(QStringLiteral("after")).toInt(1);
        change.op = c.value(QStringLiteral("op")).toString();
        change.row = c.value(QStringLiteral("row")).toObject();
        // Only the list name is checked here; the op and row are taken as given.
        if (!m_lists.count(change.list)) {
            if (error)
                *error = QStringLiteral("a change names the unknown list \"%1\"").arg(change.list);
            return false;
        }
        m_changes.push_back(change);
    }
    return true;
}

QString Scenario::text(const QString &key, const QString &fallback) const
{
    const QJsonValue v = m_root.value(key);
    return v.isString() ? v.toString() : fallback;
}

int Scenario::number(const QString &key, int fallback) const
{
    const QJsonValue v = m_root.value(key);
    // A number is truncated by toInt; a value that is not a number gives the fallback.
    return v.isDouble() ? v.toInt() : fallback;
}

QJsonObject *Scenario::subscriber(const QString &phone)
{
    // The pointer points into the subscriber vector and stays valid only until the next load
    // rebuilds it.
    for (QJsonObject &s : m_subscribers)
        if (s.value(QStringLiteral("phone")).toString() == phone)
            return &s;
    return nullptr;
}

QJsonObject *Scenario::subscriberByImsi(const QString &imsi)
{
    for (QJsonObject &s : m_subscribers)
        if (s.value(QStringLiteral("imsi")).toString() == imsi)
            return &s;
    return nullptr;
}

QStringList Scenario::phones() const
{
    QStringList out;
    for (const QJsonObject &s : m_subscribers)
        out << s.value(QStringLiteral("phone")).toString();
    return out;
}

// Null for any name not in listSpecs.
ChangeLog *Scenario::list(const QString &name)
{
    const auto it = m_lists.find(name);
    return it == m_lists.end() ? nullptr : &it->second;
}

QStringList Scenario::listNames()
{
    QStringList out;
    for (const ListSpec &spec : listSpecs)
        out << QString::fromLatin1(spec.name);
    return out;
}

} // namespace portalsim
