#pragma once
// The program started as a process against the simulated portal, on private
// folders, walking a scenario: for the tests of what its files hold after a
// kill, a power cut, a full disk or a disk whose syncs hang, and of what its
// main thread does with the disk.
#include "SimProcess.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

namespace programruns {

extern const QString kPhone;

// A first install: the introduction, a login by service password with
// "自动登录" ticked (as it is at first).
QString firstInstallScript();
// The four tabs, from the usage tab back to it.
extern const char kTheFourTabs[];

// Whether the tests run under a sanitizer, whose runtime must come first
// among a program's libraries (no LD_PRELOAD then).
bool sanitized();
// The libraries tests put before a program's C library.
QString syncRecorder();
QString fakeCounters();

class ProgramFiles : public ::testing::Test
{
protected:
    void SetUp() override;

    // A fresh install's folders.
    void resetBox();

    // The program, started on the box's folders with the script.
    void start(QProcess &tide, const QString &name, const QString &script,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
    // Runs the script to its end: the program's exit status, and its output
    // for the record.
    int run(const QString &name, const QString &script, QString *output,
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
    // Reads the program's output into said until it holds the line or the
    // program has ended: whether it holds it.
    bool saw(QProcess &tide, QByteArray &said, const QByteArray &line, int ms = tide::test::scaledMs(120000));
    // Kills the program (SIGKILL) and waits for its end.
    void kill(QProcess &tide);

    // After a kill: every store whole and readable, and the next start shows
    // what they hold. Whether the login is remembered.
    bool storesAreWholeAndTheNextStartShowsTheLogin(const QString &round);

    // The folders the program is started on: the box's, unless others are
    // set (a small file system's, a power cut's state).
    QString dataDir() const { return m_dataDir.isEmpty() ? box->dataDir() : m_dataDir; }
    QString keychainDir() const { return m_keychainDir.isEmpty() ? box->keychainDir() : m_keychainDir; }
    void useFolders(const QString &data, const QString &keychain)
    {
        m_dataDir = data;
        m_keychainDir = keychain;
    }

    simtest::SimProcess sim;
    std::unique_ptr<tide::test::TempSandbox> box;
    // The program start() starts, beside the tests (the program itself, or
    // one of its variants with a hook of the tests').
    QString program = QStringLiteral("tide");
    QString config;
    // The environment of the start storesAreWhole...() makes.
    QProcessEnvironment nextStartEnvironment = QProcessEnvironment::systemEnvironment();

private:
    QString m_dataDir;
    QString m_keychainDir;
};

// Copies a folder and everything below it (the destination is made).
bool copyTree(const QString &from, const QString &to);

// The key store's list of the box, read as the program reads it at its
// start; empty when there is none. The test fails when it is there but not
// whole.
QVariantMap keyStoreOf(const QString &dataDir, const QString &round);
// The keychain's items by file name; the test fails when one cannot be read.
QMap<QString, QByteArray> keychainOf(const QString &keychainDir, const QString &round);
// What SQLite's integrity check says of the database, and its tables.
QStringList checkDatabase(const QString &dataDir, QStringList *tables);
// Whether the next start logs in at once: the keychain holds a remembered
// login.
bool remembersTheLogin(const QMap<QString, QByteArray> &items);

// What the sync recorder (tests/support/SyncRecorder.cpp) noted, each event
// with its callers named (function, file and line, as addr2line finds
// them), the recorder's own frames left out.
QString withCallersNamed(const QByteArray &record);
// The events of a record (its lines without their frames).
QStringList eventsOf(const QByteArray &record);
// The record without the events on one of the paths, frames and all.
QByteArray without(const QByteArray &record, const QStringList &paths);

} // namespace programruns
