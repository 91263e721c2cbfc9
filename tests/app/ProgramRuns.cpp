/*
 * Runs the program as a child process on a fresh sandbox's folders, feeding it a scenario file,
 * and then checks what it left on disk. ProgramFiles::SetUp requires the simulated portal to be
 * running, then builds a new box and writes its config; start() writes the script and launches the
 * program, run() waits for the end, and saw() and kill() drive a program still running. After a
 * kill, storesAreWholeAndTheNextStartShowsTheLogin reads the key store, the keychain items and the
 * SQLite database, then runs one more start whose expected screen follows from what those stores
 * hold. withCallersNamed, eventsOf and without read the sync recorder's text record: unindented
 * event lines, each owning the two-space-indented "module offset" frame lines after it.
 */
#include "ProgramRuns.h"

#include "platform/disk/CredentialStore.h"
#include "platform/disk/FileUtil.h"
#include "service/MyKeyChainHelper.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/DataBaseManager.h"
#include "store/KeyStoreKeys.h"
#include "store/PropertyList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <sqlite3.h>

using namespace tide;

namespace programruns {

// Built once from simtest::phone; it is typed in by the first install script and is the only value
// the user-name keychain item may hold.
const QString kPhone = QString::fromLatin1(simtest::phone);

QString firstInstallScript()
{
    // Both placeholders are filled by one multi-argument arg() call, which replaces them in a
    // single pass, so a "%" sequence inside the phone number is never itself replaced by the
    // password.
    return QStringLiteral("expect 潮汐助手\n"
                          "swipe left\n"
                          "swipe left\n"
                          "expect 请输入11位云泽通信手机号码\n"
                          "type 请输入11位云泽通信手机号码 %1\n"
                          "tap 服务密码登录\n"
                          "type 请输入服务密码 %2\n"
                          "tap 登录\n")
        .arg(kPhone, QString::fromLatin1(simtest::password));
}

// The navigation tab, whose page hides the tab bar, last: its ring leads
// back to the usage tab.
const char kTheFourTabs[] = "expect 今日已用\n"
                            "tap tab2\n"
                            "expect 流量办理\n"
                            "tap tab4\n"
                            "expect 意见反馈\n"
                            "tap tab3\n"
                            "expect 最常访问\n"
                            "tap 流量\n"
                            "expect 今日已用\n";

// Decided at compile time from the macros that mark a thread or address sanitizer build, so
// callers can skip preloading the recorder libraries.
bool sanitized()
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

// Only the path is built, beside the test binaries; whether the library exists is not checked
// here.
QString syncRecorder()
{
    return test::binaryDir() + "/libtide_sync_recorder.so";
}

QString fakeCounters()
{
    return test::binaryDir() + "/libtide_fake_counters.so";
}

// A portal that failed to start fails the test with its own output; otherwise every test begins on
// a fresh box.
void ProgramFiles::SetUp()
{
    ASSERT_TRUE(sim.started()) << sim.output().toStdString();
    resetBox();
}

// Clearing the overrides makes dataDir() and keychainDir() fall back to the new box; replacing the
// unique_ptr releases the previous box. The config lives under the box root, so it is written
// again for each box.
void ProgramFiles::resetBox()
{
    m_dataDir.clear();
    m_keychainDir.clear();
    box = std::make_unique<test::TempSandbox>();
    config = box->root() + "/tide.conf";
    ASSERT_TRUE(sim.writeProgramConfig(config));
}

void ProgramFiles::start(QProcess &tide, const QString &name, const QString &script, const QProcessEnvironment &env)
{
    // Each run gets a scenario file named after it, so several runs in one box keep their own
    // scripts; a second run with the same name overwrites the earlier file.
    const QString file = box->root() + "/" + name + ".scenario";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(script.toUtf8());
    f.close();
    QProcessEnvironment environment = env;
    // Points the config home into the box, away from the host user's config folder.
    environment.insert("XDG_CONFIG_HOME", box->root() + "/no-config");
    // The test program's own sandbox named a place for the camera
    // framework's registry: the program decides its own.
    environment.remove("GST_REGISTRY");
    tide.setProcessEnvironment(environment);
    // Separate channels let saw() poll standard output alone, while run() joins both streams only
    // after the end.
    tide.setProcessChannelMode(QProcess::SeparateChannels);
    tide.start(test::binaryDir() + "/" + program,
               {"--config", config, "--offscreen", "--data-dir", dataDir(), "--keychain-dir", keychainDir(),
                "--scenario", file});
    ASSERT_TRUE(tide.waitForStarted(tide::test::scaledMs(20000))) << tide.errorString().toStdString();
}

// Returns -1 both on a timeout and on a crash; any other value is the program's exit code, so 0
// means the scenario ran to its end.
int ProgramFiles::run(const QString &name, const QString &script, QString *output, const QProcessEnvironment &env)
{
    QProcess tide;
    start(tide, name, script, env);
    // On timeout the process is killed and reaped before returning, so no child outlives the
    // QProcess object on the stack.
    if (!tide.waitForFinished(tide::test::scaledMs(180000))) {
        tide.kill();
        tide.waitForFinished();
        *output = "the program did not end";
        return -1;
    }
    *output = QString::fromUtf8(tide.readAllStandardOutput() + tide.readAllStandardError());
    return tide.exitStatus() == QProcess::NormalExit ? tide.exitCode() : -1;
}

// said accumulates across calls, so a line printed before an earlier call returned is still found.
// The wait stops early once the program has ended, and the read after the wait picks up output
// written between the last poll and the end.
bool ProgramFiles::saw(QProcess &tide, QByteArray &said, const QByteArray &line, int ms)
{
    test::waitFor(
        [&] {
            said += tide.readAllStandardOutput();
            return said.contains(line) || tide.state() != QProcess::Running;
        },
        ms);
    said += tide.readAllStandardOutput();
    return said.contains(line);
}

void ProgramFiles::kill(QProcess &tide)
{
    // A program that has already ended is left alone; otherwise kill() sends SIGKILL on POSIX, so
    // the program gets no chance to flush or close its files.
    if (tide.state() == QProcess::NotRunning)
        return;
    tide.kill();
    EXPECT_TRUE(tide.waitForFinished(tide::test::scaledMs(20000)));
}

// A missing file yields an empty map with no failure, as on a first start. A present file must be
// readable and parse to a dictionary, and no ".damaged" copy may sit beside it; a file that fails
// to parse still returns an empty map.
QVariantMap keyStoreOf(const QString &dataDir, const QString &round)
{
    const QString path = BVEncryptionKeyStore::plistPathIn(dataDir + "/Library/Caches");
    if (!QFileInfo::exists(path))
        return {};
    bool ok = false;
    const QByteArray bytes = readWholeFile(path, &ok);
    EXPECT_TRUE(ok) << round.toStdString() << ": the key store cannot be read";
    const auto root = PropertyList::parse(bytes);
    EXPECT_TRUE(root && root->typeId() == QMetaType::QVariantMap)
        << round.toStdString() << ": the key store is not a whole list:\n"
        << bytes.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path + ".damaged")) << round.toStdString();
    return root ? root->toMap() : QVariantMap();
}

QMap<QString, QByteArray> keychainOf(const QString &keychainDir, const QString &round)
{
    QMap<QString, QByteArray> items;
    // Only "*.item" files are read, keyed by file name; an unreadable one is still inserted, with
    // whatever readWholeFile returned.
    for (const QString &name : QDir(keychainDir).entryList({"*.item"}, QDir::Files)) {
        bool ok = false;
        items.insert(name, readWholeFile(keychainDir + "/" + name, &ok));
        EXPECT_TRUE(ok) << round.toStdString() << ": " << name.toStdString() << " cannot be read";
    }
    return items;
}

QStringList checkDatabase(const QString &dataDir, QStringList *tables)
{
    QStringList findings;
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(dataDir + "/Documents/dataUsage.sqlite");
    // Opened read-write without SQLITE_OPEN_CREATE, so a missing file is reported as "cannot be
    // opened" instead of an empty database being made. The handle is closed even on failure,
    // because sqlite3_open_v2 can return a handle on error.
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {"cannot be opened"};
    }
    for (const char *sql : {"PRAGMA integrity_check", "SELECT name FROM sqlite_master WHERE type = 'table'"}) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            findings << QString::fromUtf8(sqlite3_errmsg(db));
            continue;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            (sql[0] == 'P' ? findings : *tables) << text;
        }
        if (rc != SQLITE_DONE)
            findings << QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return findings;
}

bool remembersTheLogin(const QMap<QString, QByteArray> &items)
{
    // As the program's start decides (SessionKeys::hasRememberedLogin):
    // the remember flag set, and a SIM identity kept.
    return items.value(CredentialStore::fileNameFor(QString::fromLatin1(keychain::rember))) == "1"
        && items.contains(CredentialStore::fileNameFor(QString::fromLatin1(keychain::imes)));
}

bool ProgramFiles::storesAreWholeAndTheNextStartShowsTheLogin(const QString &round)
{
    const QVariantMap list = keyStoreOf(dataDir(), round);
    const QMap<QString, QByteArray> items = keychainOf(keychainDir(), round);
    // The database is whole, with every table; or, after a first start
    // killed before its check had committed the schema, not made yet: no
    // file, or one without a table, which the next start makes.
    const auto databaseIsWhole = [&](bool madeYet) {
        QStringList tables;
        if (!madeYet && !QFileInfo::exists(dataDir() + "/Documents/dataUsage.sqlite"))
            return false;
        EXPECT_EQ(checkDatabase(dataDir(), &tables), QStringList{"ok"}) << round.toStdString();
        if (!madeYet && tables.isEmpty())
            return false;
        EXPECT_EQ(tables.size(), DataBaseManager::allTableNames().size()) << round.toStdString();
        return true;
    };
    const bool databaseMade = databaseIsWhole(false);
    // Each item holds what the program put in it, never a part of it.
    const QList<std::pair<const char *, QByteArrayList>> whole = {
        {keychain::usename, {kPhone.toUtf8()}},
        {keychain::rember, {"0", "1"}},
        {keychain::imes, {simtest::imsi}},
    };
    for (const auto &[service, values] : whole) {
        const QString file = CredentialStore::fileNameFor(QString::fromLatin1(service));
        EXPECT_TRUE(!items.contains(file) || values.contains(items.value(file)))
            << round.toStdString() << ": " << service << " holds \"" << items.value(file).toStdString() << '"';
    }
    const QString idfa = CredentialStore::fileNameFor(QString::fromLatin1(keychain::idfa));
    // An idfa item, when present, must be exactly 36 bytes long.
    EXPECT_TRUE(!items.contains(idfa) || items.value(idfa).size() == 36) << round.toStdString();

    // The login is remembered, or not, and the next start shows which: the
    // tab shell, or the login screen (or the introduction, when the disk had
    // not yet taken that it was seen).
    const bool isRemembered = remembersTheLogin(items);
    const bool introductionSeen = list.value(QString::fromLatin1(keys::HasShowIntroduceView)).toString() == "1";
    // The expected screen is picked in order: the introduction when the key store does not record
    // it as seen, else the tab shell when the login is remembered, else the password login screen.
    const QString next = !introductionSeen ? "expect 潮汐助手\nquit\n"
        : isRemembered                     ? "expect tab4\nexpect 今日已用\nquit\n"
                                           : "expect 服务密码登录\nquit\n";
    QString output;
    // The check start uses nextStartEnvironment, which a test may set apart from the environment
    // of the killed run.
    EXPECT_EQ(run("next", next, &output, nextStartEnvironment), 0)
        << round.toStdString() << (isRemembered ? ", remembered:\n" : ", not remembered:\n") << output.toStdString();
    // Only when the first check found no database: the next start must have created all of it.
    if (!databaseMade) {
        EXPECT_TRUE(databaseIsWhole(true)) << round.toStdString() << ": the next start made no database";
    }
    return isRemembered;
}

bool copyTree(const QString &from, const QString &to)
{
    // The destination is built as "to" plus each path's part below "from". QFile::copy does not
    // overwrite, so copying onto existing files returns false.
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        const QFileInfo info = it.fileInfo();
        // Symbolic links and entries that are neither folders nor regular files are skipped rather
        // than copied.
        if (info.isSymLink() || (!info.isDir() && !info.isFile()))
            continue; // the push inbox's socket
        if (info.isDir() ? !QDir().mkpath(target) : !QFile::copy(path, target))
            return false;
    }
    return true;
}

namespace {

// One caller frame: the module's path and the hexadecimal offset within it.
struct Frame
{
    QString module;
    quint64 offset = 0;
};

struct Event
{
    QString line;
    QList<Frame> frames;
};

// Blank lines are dropped; indented lines before the first event are dropped, as are frame lines
// without exactly two words. An offset that is not valid hexadecimal becomes 0.
QList<Event> parse(const QByteArray &record)
{
    QList<Event> events;
    for (const QByteArray &raw : record.split('\n')) {
        if (raw.isEmpty())
            continue;
        if (raw.startsWith("  ")) {
            if (events.isEmpty())
                continue;
            const QList<QByteArray> parts = raw.trimmed().split(' ');
            if (parts.size() == 2)
                events.last().frames.append({QString::fromLocal8Bit(parts[0]), parts[1].toULongLong(nullptr, 16)});
            continue;
        }
        events.append({QString::fromLocal8Bit(raw), {}});
    }
    return events;
}

// Function and place of each offset of a module, by addr2line: a return
// address points after its call, so the byte before it is looked up.
QHash<quint64, QString> named(const QString &module, const QList<quint64> &offsets)
{
    // With -f and -C, addr2line prints two lines per address: the demangled function, then
    // file:line. The map is keyed by the offsets as recorded. It is empty when the tool is
    // missing, no offsets are given, or the tool times out. Example: offset 0x1a40 is passed as
    // 1a3f.
    QHash<quint64, QString> out;
    const QString tool = QStandardPaths::findExecutable("addr2line");
    if (tool.isEmpty() || offsets.isEmpty())
        return out;
    QStringList args = {"-f", "-C", "-e", module};
    for (const quint64 offset : offsets)
        args << QString::number(offset ? offset - 1 : 0, 16);
    QProcess addr2line;
    addr2line.start(tool, args);
    if (!addr2line.waitForFinished(tide::test::scaledMs(60000)))
        return out;
    const QStringList lines = QString::fromLocal8Bit(addr2line.readAllStandardOutput()).split('\n');
    // Output lines are read in pairs, and pair i/2 belongs to offsets[i/2]; short output just
    // leaves the remaining offsets unnamed.
    for (qsizetype i = 0; i + 1 < lines.size() && i / 2 < offsets.size(); i += 2) {
        QString place = lines[i + 1];
        place = place.mid(place.lastIndexOf('/') + 1);
        out.insert(offsets[i / 2], lines[i] + (place.startsWith("??") ? QString() : " at " + place));
    }
    return out;
}

} // namespace

QString withCallersNamed(const QByteArray &record)
{
    const QList<Event> events = parse(record);
    // Offsets are deduplicated per module, so addr2line runs once per module with each address
    // once.
    QHash<QString, QList<quint64>> byModule;
    for (const Event &e : events)
        for (const Frame &f : e.frames)
            if (!byModule[f.module].contains(f.offset))
                byModule[f.module].append(f.offset);
    QHash<QString, QHash<quint64, QString>> names;
    for (auto it = byModule.cbegin(); it != byModule.cend(); ++it)
        names.insert(it.key(), named(it.key(), it.value()));
    QString out;
    for (const Event &e : events) {
        out += e.line + "\n";
        int shown = 0;
        for (const Frame &f : e.frames) {
            // The recorder library's own frames are skipped and do not count toward the limit of
            // 16 shown per event.
            if (f.module.contains("tide_sync_recorder"))
                continue;
            const QString name = names.value(f.module).value(f.offset);
            out += "    in " + (name.isEmpty() || name.startsWith("??") ? QString::number(f.offset, 16) : name) + " ("
                + QFileInfo(f.module).fileName() + ")\n";
            if (++shown == 16)
                break;
        }
    }
    return out;
}

QStringList eventsOf(const QByteArray &record)
{
    QStringList out;
    for (const Event &e : parse(record))
        out << e.line;
    return out;
}

// An event line whose text ends with a space and one of the paths switches skipping on for it and
// its frames; the next event line decides again. Blank lines are dropped, and every kept line ends
// with a newline.
QByteArray without(const QByteArray &record, const QStringList &paths)
{
    QByteArray out;
    bool skipping = false;
    for (const QByteArray &raw : record.split('\n')) {
        if (raw.isEmpty())
            continue;
        if (!raw.startsWith("  ")) {
            const QString line = QString::fromLocal8Bit(raw);
            skipping =
                std::any_of(paths.begin(), paths.end(), [&](const QString &p) { return line.endsWith(' ' + p); });
        }
        if (!skipping)
            out += raw + '\n';
    }
    return out;
}

} // namespace programruns
