/*
 * Keeps each request entry twice: as one compact JSON line appended to the file that open set up,
 * when there is one, and in a bounded in-memory queue from which since hands entries out by
 * sequence number.
 */
#include "Recorder.h"

#include <QJsonDocument>

namespace portalsim {

bool Recorder::open(const QString &path, QString *error)
{
    m_file.setFileName(path);
    // Append mode keeps the entries of earlier runs in the same file.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("cannot open the record file %1: %2").arg(path, m_file.errorString());
        return false;
    }
    return true;
}

void Recorder::write(const QJsonObject &entry)
{
    if (m_file.isOpen()) {
        m_file.write(QJsonDocument(entry).toJson(QJsonDocument::Compact));
        m_file.write("\n");
        m_file.flush();
    }
    m_memory.push_back(entry);
    while (m_memory.size() > memoryLimit)
        m_memory.pop_front();
}

QJsonArray Recorder::since(qint64 since, int limit) const
{
    QJsonArray out;
    for (const QJsonObject &e : m_memory) {
        if (e.value(QStringLiteral("seq")).toInteger() <= since)
            continue;
        out.append(e);
        if (limit > 0 && out.size() >= limit)
            break;
    }
    return out;
}

} // namespace portalsim
