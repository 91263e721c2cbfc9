#pragma once
// What the fuzz targets share: the application object, a private sandbox
// that goes back to a kept state before every input, a stand-in for the HTTP
// client that answers every request with given bytes, and a comparison of
// property-list values.
//
// Each target is a function over arbitrary bytes that returns false when a
// property that must hold for every input does not (after printing why);
// crashes, leaks and undefined behaviour are the sanitizers' to find. The
// libFuzzer entry (FuzzMain.cpp) aborts on false; the ordinary tests replay
// every seed through the same functions.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace tide::fuzz {

// The targets, one per file of fuzz/; NAME in fuzz_NAME and seeds/NAME.
bool keyStoreHolds(const uint8_t *data, size_t size);
bool settingsHold(const uint8_t *data, size_t size);
bool userDefaultsHold(const uint8_t *data, size_t size);
bool pushInboxHolds(const uint8_t *data, size_t size);
bool storeLookupHolds(const uint8_t *data, size_t size);
bool replyPathHolds(const uint8_t *data, size_t size);

// The request class the first byte of a reply input picks, and all of them.
QString replyRequestClassOf(uint8_t byte);
QStringList replyRequestClasses();

struct Target
{
    const char *name;
    bool (*holds)(const uint8_t *, size_t);
};
const QList<Target> &targets();

// Makes the application object when there is none yet.
void ensureApplication();

// Runs what the event loop has queued until `done` holds or nothing is left
// (a bounded number of turns); deferred deletions run too.
void settle(const std::function<bool()> &done);

// Prints a target's finding on standard error, "fuzz_NAME: what -- detail";
// `what` is the same for every input that shows the same fault, the detail
// tells this input's case. Returns false.
bool finding(const char *target, const QString &what, const QString &detail = QString());

// A sandbox of the target's own (in memory where /dev/shm is there): data
// and keychain folders, the settings at their defaults; the application
// object is made first.
class FuzzSandbox
{
public:
    FuzzSandbox();
    QString root() const { return m_dir->path(); }
    // Points the program's sandbox here again.
    void enter() const;
    // Notes every file as it is now...
    void keep();
    // ...and brings them back: files changed or removed since are written
    // again, files made since are removed.
    void restore() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::map<QString, QByteArray> m_files;
};

// What the stand-in client answers.
struct CannedReply
{
    int status = 200;
    QByteArray contentType = "text/xml;charset=UTF-8";
    QByteArray body;
    bool connectionRefused = false; // no reply at all
};

// Takes the network's place in the program's HTTP client from its making
// (or its last enter()) until another stand-in enters or it goes: every
// request is answered, on the event loop, with the canned reply; nothing
// goes out. A target that keeps one between inputs enters it again at each,
// as it does its sandbox.
class FakeNetwork
{
public:
    struct Sent
    {
        QByteArray verb;
        QUrl url;
        QByteArray body;
    };
    using Responder = std::function<CannedReply(const Sent &request)>;

    FakeNetwork();
    ~FakeNetwork();
    FakeNetwork(const FakeNetwork &) = delete;
    FakeNetwork &operator=(const FakeNetwork &) = delete;

    // Makes the client's requests come here again.
    void enter();

    void answerWith(const CannedReply &reply)
    {
        m_responder = [reply](const Sent &) { return reply; };
    }
    void answerWith(Responder responder) { m_responder = std::move(responder); }
    const QList<Sent> &sent() const { return m_sent; }
    void clear() { m_sent.clear(); }
    // Requests taken and not answered or aborted yet.
    int pending() const { return *m_pending; }

private:
    Responder m_responder;
    QList<Sent> m_sent;
    std::shared_ptr<int> m_pending = std::make_shared<int>(0);
};

// Whether two property-list values are the same: same kinds (integers of
// either sign type by value), NaN equal to NaN, dates to the millisecond.
// `where` gets the path of the first difference.
bool sameValue(const QVariant &a, const QVariant &b, QString *where = nullptr, const QString &path = QString());
// A value in a line, for findings.
QString describe(const QVariant &value);

} // namespace tide::fuzz
