#pragma once
// What the portal knows: subscribers and the operator's lists, read from a
// scenario file (JSON). Texts may hold "${...}" placeholders that are filled
// in when a reply is made, from the portal's clock and address:
//   ${base}                 the portal's own address, http://127.0.0.1:PORT
//   ${now}, ${now+3d}, ${now-2h}, ${now+30m}   "yyyy-MM-dd HH:mm:ss"
//   ${today}, ${today-9}    "yyyy-MM-dd", days from today
//   ${day}, ${day-1}        "yyyyMMdd"
//   ${cnday}, ${cnday+50}   "yyyy年MM月dd日", as the portal writes promotion dates
//   ${month}, ${month-2}    "yyyyMM", months from this one
//   ${monthStart}, ${monthEnd}  first and last day of this month, "yyyy-MM-dd"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace portalsim {

struct TemplateContext
{
    QDateTime now;
    QString base;
};

QString expandText(const QString &text, const TemplateContext &context);
QJsonValue expandValue(const QJsonValue &value, const TemplateContext &context);
QJsonObject expandObject(const QJsonObject &object, const TemplateContext &context);

// One list the phone keeps in step incrementally. Every row remembers the
// server time of its last change; a removed row stays as a tombstone so that
// later downloads can report the removal.
class ChangeLog
{
public:
    struct Row
    {
        QString key;
        QJsonObject data;
        QString changedAt; // "yyyy-MM-dd HH:mm:ss"
        bool removed = false;
    };

    ChangeLog() = default;
    ChangeLog(QString keyField, const QJsonArray &rows, const QString &loadedAt);

    QString keyField() const { return m_keyField; }
    // op: "add", "change" (both replace or add the row) or "remove".
    bool apply(const QString &op, const QJsonObject &row, const QString &at, QString *error = nullptr);
    const std::vector<Row> &rows() const { return m_rows; }
    // Current rows, in order.
    QJsonArray current() const;
    // Rows changed at or after the stamp (all current rows for an empty
    // stamp), each with "actiontype": "0" for a live row, "1" for a removal.
    QJsonArray changedSince(const QString &stamp, const std::function<bool(const QJsonObject &)> &filter = {},
                            int limit = -1) const;

private:
    QString m_keyField;
    std::vector<Row> m_rows;
};

struct ScheduledChange
{
    QString list;
    int after = 1; // applied when the list has been served this many times
    QString op;
    QJsonObject row;
    bool applied = false;
};

class Scenario
{
public:
    bool load(const QByteArray &json, const QString &loadedAt, QString *error);

    const QJsonObject &root() const { return m_root; }
    QString text(const QString &key, const QString &fallback = QString()) const;
    int number(const QString &key, int fallback) const;

    // Subscribers by phone number; live objects that operations may change.
    QJsonObject *subscriber(const QString &phone);
    QJsonObject *subscriberByImsi(const QString &imsi);
    QStringList phones() const;

    // The lists: "sites", "engines", "hotwords", "cards", "cardContents",
    // "promotions", "catalogue".
    ChangeLog *list(const QString &name);
    static QStringList listNames();

    std::vector<ScheduledChange> &changes() { return m_changes; }
    QJsonObject images() const { return m_root.value(QStringLiteral("images")).toObject(); }

private:
    QJsonObject m_root;
    std::vector<QJsonObject> m_subscribers;
    std::map<QString, ChangeLog> m_lists;
    std::vector<ScheduledChange> m_changes;
};

} // namespace portalsim
