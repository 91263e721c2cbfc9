/*
 * Gives the fuzz targets their shared helpers: the table of targets by name, the application
 * object, a bounded drain of the event loop, and one-line findings. FuzzSandbox snapshots the
 * readable files under its temporary root with keep() and puts them back with restore(), which
 * first flushes queued disk writes. FakeNetwork installs a transport in HttpClient that records
 * each request and answers it through a CannedExchange queued on the event loop. Each exchange is
 * counted in a counter shared with its FakeNetwork until it ends. sameValue walks maps and lists
 * recursively and reports the path of the first difference; describe renders a value for findings.
 */
#include "fuzz/FuzzSupport.h"

#include "platform/Settings.h"
#include "platform/disk/DiskWriter.h"
#include "platform/disk/Sandbox.h"
#include "platform/net/HttpClient.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tide::fuzz {

const QList<Target> &targets()
{
    // Built on the first call; FuzzMain matches these names against TIDE_FUZZ_TARGET.
    static const QList<Target> all = {
        {"keystore", keyStoreHolds},    {"settings", settingsHold}, {"userdefaults", userDefaultsHold},
        {"push", pushInboxHolds},       {"lookup", storeLookupHolds}, {"reply", replyPathHolds},
    };
    return all;
}

void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // Static because QCoreApplication keeps referring to argc and argv for as long as it exists.
    static int argc = 1;
    static char name[] = "tide-fuzz";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

void settle(const std::function<bool()> &done)
{
    // At most 64 turns; when `done` never holds, it returns after the last one anyway.
    for (int turn = 0; turn < 64; ++turn) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Runs pending deleteLater() deletions, such as those CannedExchange::end() schedules, on
        // every turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done())
            return;
    }
}

bool finding(const char *target, const QString &what, const QString &detail)
{
    // For example, what "x" with an empty detail prints "fuzz_NAME: x"; with detail "y" it prints
    // "fuzz_NAME: x -- y".
    const QString line = detail.isEmpty() ? what : what + QStringLiteral(" -- ") + detail;
    std::fprintf(stderr, "fuzz_%s: %s\n", target, line.toUtf8().constData());
    // Always false, so a caller can write `return finding(...)` or `ok = finding(...)`.
    return false;
}

// ------------------------------------------------------------------ sandbox

namespace {

QString tempTemplate()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    // /dev/shm is used only when it is a writable folder; otherwise the system temporary folder is
    // used.
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return base + QStringLiteral("/tide-fuzz-XXXXXX");
}

} // namespace

FuzzSandbox::FuzzSandbox()
    : m_dir((ensureApplication(), std::make_unique<QTemporaryDir>(tempTemplate())))
{
    Settings::instance().reset();
    enter();
}

void FuzzSandbox::enter() const
{
    Sandbox::setUp(root() + QStringLiteral("/data"), root() + QStringLiteral("/keychain"));
}

void FuzzSandbox::keep()
{
    // Replaces the earlier snapshot; a file that cannot be opened is left out, so restore() will
    // remove it.
    m_files.clear();
    QDirIterator it(root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            m_files[file.fileName()] = file.readAll();
    }
}

void FuzzSandbox::restore() const
{
    // What the input before queued for the disk lands first, not on top of
    // the files put back.
    DiskWriter::flush();
    QDirIterator it(root(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    std::map<QString, bool> present;
    while (it.hasNext()) {
        const QString path = it.next();
        const auto kept = m_files.find(path);
        // A file made since keep() is deleted.
        if (kept == m_files.end()) {
            QFile::remove(path);
            continue;
        }
        present[path] = true;
        QFile file(path);
        // Content that is unchanged is not written again.
        if (file.open(QIODevice::ReadOnly) && file.readAll() == kept->second)
            continue;
        // Closed first so that the file can be reopened truncated for writing.
        file.close();
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(kept->second);
    }
    // Files removed since keep() are written again, with their folders, readable and writable by
    // the owner.
    for (const auto &[path, bytes] : m_files) {
        if (present.count(path))
            continue;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            file.write(bytes);
        }
    }
}

// -------------------------------------------------------------- the network

namespace {

class CannedExchange : public HttpExchange
{
public:
    CannedExchange(const CannedReply &reply, HttpClient::ResponseBlock done, HttpClient::FailureBlock failed,
                   std::shared_ptr<int> pending)
        : m_reply(reply)
        , m_done(std::move(done))
        , m_failed(std::move(failed))
        , m_pending(std::move(pending))
    {
        // Counted as pending from its making; the answer comes on a later turn of the event loop,
        // never inside the transport call.
        ++*m_pending;
        QMetaObject::invokeMethod(this, [this] { answer(); }, Qt::QueuedConnection);
    }

    // Ending here drops the exchange without calling either callback.
    void abort() override { end(); }

private:
    void answer()
    {
        // An exchange aborted before its turn answers nothing.
        if (m_ended)
            return;
        // The callbacks may outlive this exchange's turn; keep them here.
        const auto done = std::move(m_done);
        const auto failed = std::move(m_failed);
        const CannedReply reply = m_reply;
        // Ends first, so pending() no longer counts this exchange when a callback runs;
        // deleteLater keeps the object alive until the event loop deletes it.
        end();
        if (reply.connectionRefused) {
            HttpError error;
            error.kind = HttpError::Kind::ConnectionRefused;
            error.detail = QStringLiteral("connection refused");
            if (failed)
                failed(error);
            return;
        }
        HttpResponse response;
        response.status = reply.status;
        // For example, status 204 gets "OK" and 404 gets "Error".
        response.reason = reply.status < 300 ? QByteArray("OK") : QByteArray("Error");
        if (!reply.contentType.isEmpty())
            response.headers.append({QByteArray("Content-Type"), reply.contentType});
        response.body = reply.body;
        if (done)
            done(response);
    }

    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        // m_ended makes sure the count is lowered once per exchange.
        --*m_pending;
        deleteLater();
    }

    CannedReply m_reply;
    HttpClient::ResponseBlock m_done;
    HttpClient::FailureBlock m_failed;
    // Shared with the FakeNetwork, so the count stays valid while any exchange holds it.
    std::shared_ptr<int> m_pending;
    bool m_ended = false;
};

} // namespace

namespace {

// The stand-in whose transport the client uses now.
FakeNetwork *g_entered = nullptr;

} // namespace

FakeNetwork::FakeNetwork()
{
    enter();
}

FakeNetwork::~FakeNetwork()
{
    if (g_entered != this)
        return;
    g_entered = nullptr;
    HttpClient::setTransport({});
}

void FakeNetwork::enter()
{
    g_entered = this;
    HttpClient::setTransport([this](const HttpRequest &request, HttpClient::ResponseBlock done,
                                    HttpClient::FailureBlock failed) -> HttpExchange * {
        Sent sent;
        sent.verb = request.method;
        sent.url = request.url;
        sent.body = request.body;
        m_sent.append(sent);
        // Without a responder, the default reply answers: status 200, the XML content type and an
        // empty body.
        const CannedReply reply = m_responder ? m_responder(sent) : CannedReply();
        return new CannedExchange(reply, std::move(done), std::move(failed), m_pending);
    });
}

// ---------------------------------------------------------- property lists

namespace {

bool isInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool sameInteger(const QVariant &a, const QVariant &b)
{
    const bool aUnsigned = a.typeId() == QMetaType::ULongLong || a.typeId() == QMetaType::UInt;
    const bool bUnsigned = b.typeId() == QMetaType::ULongLong || b.typeId() == QMetaType::UInt;
    // With the same signedness, values compare in that type. With mixed signedness, the signed
    // value must be non-negative and equal as unsigned; Int -1 against ULongLong
    // 18446744073709551615 therefore differs.
    if (aUnsigned == bUnsigned)
        return aUnsigned ? a.toULongLong() == b.toULongLong() : a.toLongLong() == b.toLongLong();
    const QVariant &u = aUnsigned ? a : b;
    const QVariant &s = aUnsigned ? b : a;
    return s.toLongLong() >= 0 && qulonglong(s.toLongLong()) == u.toULongLong();
}

bool differ(QString *where, const QString &path)
{
    // An empty path is reported as "(root)".
    if (where)
        *where = path.isEmpty() ? QStringLiteral("(root)") : path;
    return false;
}

} // namespace

bool sameValue(const QVariant &a, const QVariant &b, QString *where, const QString &path)
{
    // Checked before the type comparison, so Int 5 and LongLong 5 count as the same.
    if (isInteger(a) && isInteger(b))
        return sameInteger(a, b) || differ(where, path);
    if (a.typeId() != b.typeId())
        return differ(where, path);
    switch (a.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        // QVariantMap keys come sorted, so this compares the two key sets; the path ends in
        // "{keys}".
        if (x.keys() != y.keys())
            return differ(where, path + QStringLiteral("{keys}"));
        for (auto it = x.cbegin(); it != x.cend(); ++it) {
            if (!sameValue(it.value(), y.value(it.key()), where, path + u'/' + it.key()))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return differ(where, path + QStringLiteral("[size]"));
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameValue(x.at(i), y.at(i), where, path + u'[' + QString::number(i) + u']'))
                return false;
        }
        return true;
    }
    case QMetaType::Double: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        // NaN against NaN counts as the same; any other pair must compare equal.
        return (std::isnan(x) && std::isnan(y)) || x == y || differ(where, path);
    }
    case QMetaType::QDateTime: {
        const QDateTime x = a.toDateTime();
        const QDateTime y = b.toDateTime();
        // An invalid date never matches, not even another invalid one.
        return (x.isValid() && y.isValid() && x.toMSecsSinceEpoch() == y.toMSecsSinceEpoch()) || differ(where, path);
    }
    default:
        return a == b || differ(where, path);
    }
}

QString describe(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return QStringLiteral("date ") + value.toDateTime().toString(Qt::ISODateWithMs) + QStringLiteral(" (")
            + QString::number(value.toDateTime().toMSecsSinceEpoch()) + QStringLiteral(" ms)");
    case QMetaType::QString: {
        QString out = QStringLiteral("string \"");
        for (const QChar c : value.toString()) {
            if (c.unicode() < 0x20 || c.isSurrogate() || c.unicode() >= 0xfffe)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
        return out + u'"';
    }
    case QMetaType::QByteArray:
        return QStringLiteral("data ") + QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::QVariantMap:
        // Containers are shown only by their size, such as "array of 3".
        return QStringLiteral("dictionary of %1").arg(value.toMap().size());
    case QMetaType::QVariantList:
        return QStringLiteral("array of %1").arg(value.toList().size());
    default:
        return QString::fromLatin1(value.typeName()) + u' ' + value.toString();
    }
}

} // namespace tide::fuzz
