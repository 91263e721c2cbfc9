// Whole-file writes under failure, and the modes of the app's folders.
#include "TestSupport.h"
#include "WriteFailures.h"

#include "platform/disk/FileUtil.h"
#include "platform/disk/Sandbox.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tide;
using tide::test::EveryWriteFailure;

namespace {

// Hidden and system entries are included, so a leftover temporary file cannot escape the
// comparison with a one-name list.
QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// lstat reads a symbolic link's own mode rather than its target's; masking with 07777 keeps the
// permission, setuid, setgid and sticky bits; -1 means the path could not be examined.
int modeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// chmod sets the exact mode whatever the umask gave the new entry. A failed ASSERT here returns
// only from this helper, not from the test that called it.
void makeWithMode(const QString &path, bool folder, int mode)
{
    if (folder)
        ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    else
        ASSERT_TRUE(writeFileAtomically(path, "x")) << path.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0) << path.toStdString();
}

} // namespace

class WholeFileWrite : public EveryWriteFailure
{
};

TEST_P(WholeFileWrite, AFailedWriteLeavesTheOldFileByteForByte)
{
    // The folder lies inside the data directory that the failure fixture supplies.
    const QString folder = writes->dataDir() + "/Library/Caches";
    const QString path = folder + "/list.plist";
    // The size of the key store the full disk emptied.
    QByteArray old(2450, '\0');
    // The repeating alphabet pattern makes any partial overwrite or truncation show up when the
    // file is compared byte for byte with old.
    for (int i = 0; i < old.size(); ++i)
        old[i] = char('a' + i % 26);
    ASSERT_TRUE(writeFileAtomically(path, old));

    writes->arm();
    // One write is longer than old (3000 bytes) and one is shorter (5 bytes), so neither a file
    // that grew nor one that was cut could pass as unchanged.
    for (const QByteArray &next : {QByteArray(3000, 'n'), QByteArray("short")}) {
        QString error;
        EXPECT_FALSE(writeFileAtomically(path, next, &error)) << next.size();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_EQ(readWholeFile(path), old) << "after a failed write of " << next.size() << " bytes";
        EXPECT_EQ(entriesOf(folder), QStringList{"list.plist"}) << "no temporary file is left behind";
    }
    // A new file that cannot be written is not there afterwards either.
    EXPECT_FALSE(writeFileAtomically(folder + "/new", "content"));
    EXPECT_FALSE(QFile::exists(folder + "/new"));

    // With the fault disarmed, the next write succeeds, showing that the failures left nothing
    // behind that blocks it.
    writes->disarm();
    ASSERT_TRUE(writeFileAtomically(path, "after"));
    EXPECT_EQ(readWholeFile(path), QByteArray("after"));
}

TIDE_EVERY_WRITE_FAILURE(WholeFileWrite);

TEST(FileUtil, TheFailedStepAndTheSystemsReasonAreReported)
{
    test::TempSandbox box;
    const QString path = box.root() + "/file";
    // Each case pairs a step with an errno and with the prefix that its message must start with.
    const struct
    {
        WriteStep step;
        int error;
        const char *text;
    } cases[] = {
        {WriteStep::Open, EACCES, "open "},   {WriteStep::Write, ENOSPC, "write "}, {WriteStep::Flush, EDQUOT, "flush "},
        {WriteStep::Sync, EIO, "sync "},      {WriteStep::Rename, EXDEV, "rename "},
    };
    for (const auto &c : cases) {
        QList<WriteStep> seen;
        setWriteFault([&](WriteStep step, const QString &) {
            seen.append(step);
            // The fault answers with the errno only at the chosen step and lets the earlier steps
            // pass; for example, Sync with EIO lets Open, Write and Flush through first.
            return step == c.step ? c.error : 0;
        });
        QString error;
        EXPECT_FALSE(writeFileAtomically(path, "secret-content", &error));
        setWriteFault({});
        // The message names the failed step first and ends with the system's text for the errno,
        // for example "sync " at the start and strerror(EIO) at the end.
        EXPECT_TRUE(error.startsWith(QLatin1String(c.text))) << error.toStdString();
        EXPECT_TRUE(error.endsWith(QString::fromLocal8Bit(strerror(c.error)))) << error.toStdString();
        EXPECT_FALSE(error.contains("secret")) << "the content never reaches the message";
        EXPECT_EQ(seen.last(), c.step) << "no step runs after the one that failed";
        // Every case fails at or before the rename, so the target never appears.
        EXPECT_FALSE(QFile::exists(path));
    }
    // Without a fault every step is asked in order, the folder's sync
    // after the rename last.
    QList<WriteStep> seen;
    setWriteFault([&](WriteStep step, const QString &) {
        seen.append(step);
        return 0;
    });
    EXPECT_TRUE(writeFileAtomically(path, "x"));
    setWriteFault({});
    EXPECT_EQ(seen,
              (QList<WriteStep>{WriteStep::Open, WriteStep::Write, WriteStep::Flush, WriteStep::Sync, WriteStep::Rename,
                                WriteStep::FolderSync}));
}

TEST(Sandbox, TheProgramsFoldersAndFilesLeftWithLooserModesAreMadeOwnerOnlyAtStartAndNoOthers)
{
    test::TempSandbox box;
    const QString data = box.dataDir();
    const QString keychain = box.keychainDir();
    // The program's own, and what it does not make in its folders and is
    // not its business, in its trees or beside them.
    const struct
    {
        QString path;
        bool folder;
        int mode;
        bool own;
    } entries[] = {
        {data, true, 0777, true},
        {data + "/Documents", true, 0755, true},
        {data + "/Documents/dataUsage.sqlite", false, 0666, true},
        {data + "/Library/Caches", true, 0777, true},
        {data + "/Library/Caches/demo.plist", false, 0644, true},
        {data + "/Library/Preferences/defaults.json", false, 0666, true},
        {data + "/Library/Push/device-token", false, 0640, true},
        {data + "/Library/Sharing/share-20260615-100000-000-weixin.png", false, 0777, true},
        {data + "/Library/Analytics/usage.jsonl.tmp-a1B2c3", false, 0644, true},
        {keychain, true, 0777, true},
        {keychain + "/backKey.item", false, 0666, true},
        {data + "/notes", true, 0755, false},
        {data + "/notes/todo.txt", false, 0644, false},
        {data + "/Documents/report.odt", false, 0664, false},
        {data + "/Documents/Photos", true, 0755, false},
        {data + "/Documents/Photos/beach.jpg", false, 0644, false},
        {data + "/Library/Sharing/deep/er", true, 0777, false},
        {data + "/Library/Sharing/deep/er/share.png", false, 0777, false},
        {data + "/Library/.hidden", false, 0666, false},
        {keychain + "/notes.txt", false, 0644, false},
    };
    // Folders are created first, so each file's parent already exists when the file is made; the
    // chmod afterwards sets even the parents' loose modes.
    for (const auto &e : entries)
        makeWithMode(e.path, e.folder, e.mode);
    // A link points elsewhere: neither it nor its target is changed.
    const QString outside = box.root() + "/outside.txt";
    makeWithMode(outside, false, 0644);
    // The link sits inside the program's tree but points outside it.
    ASSERT_TRUE(QFile::link(outside, data + "/Library/link"));

    QString error;
    ASSERT_TRUE(Sandbox::setUp(data, keychain, &error)) << error.toStdString();
    for (const auto &e : entries)
        EXPECT_EQ(modeOf(e.path), e.own ? (e.folder ? 0700 : 0600) : e.mode) << e.path.toStdString();
    // The target's mode is unchanged, so the link was not followed.
    EXPECT_EQ(modeOf(outside), 0644);
}

TEST(Sandbox, AnEntryOfAnotherUserStopsTheStartAndChangesNothing)
{
    // Giving an entry to another uid needs root, so the test is skipped for other users.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    const uid_t stranger = 4242;
    test::TempSandbox box;
    const QString data = box.dataDir();
    const QString keychain = box.keychainDir();
    const QString loose = data + "/Library/Caches/demo.plist";
    const QString cases[] = {data, data + "/Documents", data + "/Library/Push", keychain, keychain + "/backKey.item"};
    for (const QString &owned : cases) {
        // Each round remakes the entries, so every case starts from the same modes.
        makeWithMode(data + "/Library/Push", true, 0700);
        makeWithMode(keychain + "/backKey.item", false, 0600);
        makeWithMode(loose, false, 0666);
        // Only the owner changes; the group is left as it is.
        ASSERT_EQ(::chown(QFile::encodeName(owned).constData(), stranger, gid_t(-1)), 0);

        QString error;
        EXPECT_FALSE(Sandbox::setUp(data, keychain, &error)) << owned.toStdString();
        EXPECT_TRUE(error.contains(owned + " belongs to another user (uid 4242)")) << error.toStdString();
        // loose keeps 0666, which shows that owners are checked before any mode is changed.
        EXPECT_EQ(modeOf(loose), 0666) << "nothing is changed before the owners are checked";

        // Handing the entry back lets the next case test a single foreign owner on its own.
        ASSERT_EQ(::chown(QFile::encodeName(owned).constData(), ::geteuid(), gid_t(-1)), 0);
    }
    QString error;
    // With every owner restored, setUp succeeds and tightens loose from 0666 to 0600.
    EXPECT_TRUE(Sandbox::setUp(data, keychain, &error)) << error.toStdString();
    EXPECT_EQ(modeOf(loose), 0600);
}
