/*
 * Installs a Qt message handler that hands each message to the one capture registered in a static
 * pointer, which keeps the text only when its severity reaches the threshold given at
 * construction. The handler does not pass messages on to the one it replaced, which the destructor
 * puts back.
 */
#pragma once
// Collects what the program logs (warnings and above, or everything) while
// the object lives, instead of printing it.
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tide::test {

class LogCapture
{
public:
    explicit LogCapture(QtMsgType least = QtWarningMsg)
        : m_least(least)
    {
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const { return m_lines; }
    QString all() const { return m_lines.join(u'\n'); }
    void clear() { m_lines.clear(); }

private:
    // Orders the types by severity, because QtMsgType's values do not: QtInfoMsg has the highest
    // value yet ranks just above debug.
    static int rank(QtMsgType type)
    {
        switch (type) {
        case QtDebugMsg: return 0;
        case QtInfoMsg: return 1;
        case QtWarningMsg: return 2;
        case QtCriticalMsg: return 3;
        case QtFatalMsg: return 4;
        }
        return 0;
    }
    static LogCapture *&current()
    {
        static LogCapture *capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        LogCapture *self = current();
        // With the default threshold QtWarningMsg (rank 2), a QtCriticalMsg (3) is kept and a
        // QtInfoMsg (1) is dropped.
        if (self && rank(type) >= rank(self->m_least))
            self->m_lines.append(text);
    }

    QtMsgType m_least;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

} // namespace tide::test
