#pragma once
// Every request the portal and the push server receive, one JSON object per
// line, appended to a file as each answer goes out, and kept in memory for
// the control endpoint.
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <deque>

namespace portalsim {

class Recorder
{
public:
    bool open(const QString &path, QString *error);
    QString path() const { return m_file.fileName(); }

    qint64 nextSeq() { return ++m_seq; }
    void write(const QJsonObject &entry);

    // Entries with a sequence number above `since`, oldest first.
    QJsonArray since(qint64 since, int limit) const;
    void clearMemory() { m_memory.clear(); }
    qint64 count() const { return m_seq; }

    static constexpr size_t memoryLimit = 5000;

private:
    QFile m_file;
    std::deque<QJsonObject> m_memory;
    qint64 m_seq = 0;
};

} // namespace portalsim
