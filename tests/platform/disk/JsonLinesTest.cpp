// Files of JSON lines after a kill or a power cut in the middle of an
// append: what is left of an unfinished line is cut off by the writer before
// the next line goes in, so that line and every whole one before it read
// back; a line that cannot be read is left out and logged once; a line an
// append failed to sync and could not take back is read nowhere and cut off.
#include "TestSupport.h"
#include "WriteFailures.h"

#include "platform/disk/DiskWriter.h"
#include "platform/disk/FileUtil.h"
#include "platform/disk/JsonLines.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using namespace tide;

namespace {

QByteArray line(int n)
{
    return "{\"n\":" + QByteArray::number(n) + "}\n";
}

QList<int> numbersIn(const QList<QJsonObject> &lines)
{
    QList<int> out;
    for (const QJsonObject &o : lines)
        out << o.value("n").toInt(-1);
    return out;
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

// The lines' file as a power cut may leave it: the lines of the synced
// appends, then what reached the disk of an append whose sync had not
// ended: a part of a line, or blocks the file system had given the file but
// not yet written, which read as NUL bytes.
TEST(LinesAppended, ATailAPowerCutLeftTornOrZeroFilledIsCutOffAndTheNextLineReadsBack)
{
    const QByteArray synced = line(1) + line(2);
    const struct
    {
        const char *name;
        QByteArray tail;
        QList<int> whole; // the tail's lines that are whole all the same
    } cases[] = {
        {"a line cut short", "{\"n\":3,\"text\":\"xxxx", {}},
        {"a zero-filled block", QByteArray(4096, '\0'), {}},
        {"a line cut short, then zeros", "{\"n\":3,\"te" + QByteArray(3000, '\0'), {}},
        {"a line feed among the zeros", QByteArray(100, '\0') + "\n" + QByteArray(50, '\0'), {}},
        {"a zero-filled block, then the run's last lines", QByteArray(4096, '\0') + "xx\"}\n" + line(4), {4}},
    };
    for (const auto &c : cases) {
        for (const bool empty : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (empty ? ", in a file of no synced line" : ""));
            test::TempSandbox box;
            const QString path = box.root() + "/usage.jsonl";
            const QByteArray before = empty ? QByteArray() : synced;
            const QList<int> found = (empty ? QList<int>() : QList<int>{1, 2}) + c.whole;
            put(path, before + c.tail);

            // Read as it is: the whole lines, the rest left out and logged,
            // once however often it is read.
            test::LogCapture log;
            EXPECT_EQ(numbersIn(JsonLines::readAll(path)), found);
            const QStringList logged = log.mentioning(path);
            EXPECT_FALSE(logged.isEmpty());
            EXPECT_EQ(numbersIn(JsonLines::readAll(path)), found);
            EXPECT_EQ(log.mentioning(path), logged);
            for (const QString &text : logged)
                EXPECT_FALSE(text.contains("\"n\":") || text.contains("xx\"")) << "what a line holds is not logged";

            // The next line starts a line of its own and reads back.
            ASSERT_TRUE(test::written([&](DiskWriter::Done done) { JsonLines::append(path, {{"n", 9}}, done); }));
            EXPECT_EQ(numbersIn(JsonLines::readAll(path)), found + QList<int>{9});
            const QByteArray after = readWholeFile(path);
            EXPECT_TRUE(after.startsWith(before));
            EXPECT_TRUE(after.endsWith(line(9)));
            if (c.whole.isEmpty()) {
                EXPECT_EQ(after, before + line(9)) << "the tail is cut off";
            }
        }
    }
}

// Lines given while the writer was busy go to the file in one write. A kill
// in the middle of it leaves the file cut at a block boundary, the last
// line unfinished (the process of tests/line-writer, killed as soon as the
// file grows, until a kill has cut a line). The next start's first line
// reads back, and every whole line before it.
TEST(LinesAppended, ALineAKillTearsAtABlockBoundaryIsCutOffByTheWriterAndTheNextLineReadsBack)
{
    test::TempSandbox box;
    const QString path = box.root() + "/outbox.jsonl";
    // About 16 MiB of lines of 920 bytes: a write of some milliseconds.
    constexpr int kLines = 18000, kLetters = 900, kRounds = 20;
    QByteArray left;
    int rounds = 0;
    for (; rounds < kRounds && (left.isEmpty() || left.endsWith('\n')); ++rounds) {
        QFile::remove(path);
        QProcess writer;
        writer.start(test::binaryDir() + "/tide-line-writer",
                     {path, QString::number(kLines), QString::number(kLetters)});
        ASSERT_TRUE(writer.waitForStarted(test::kWaitMs)) << writer.errorString().toStdString();
        // Killed as soon as the write has begun: the file grows block by
        // block while the write runs.
        QDeadlineTimer deadline(test::kWaitMs);
        while (QFileInfo(path).size() == 0 && writer.state() == QProcess::Running && !deadline.hasExpired()) {}
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(test::kWaitMs));
        left = readWholeFile(path);
    }
    ASSERT_FALSE(left.isEmpty() || left.endsWith('\n')) << "no kill of " << rounds << " cut a line";
    const qsizetype whole = left.count('\n');
    std::printf("a kill in round %d cut the file at byte %lld (%s a 4 KiB boundary), after %lld whole lines\n", rounds,
                static_cast<long long>(left.size()), left.size() % 4096 ? "not at" : "at",
                static_cast<long long>(whole));

    test::LogCapture log;
    {
        // The cut is the writer thread's, with the append.
        test::HeldWriter held;
        JsonLines::append(path, {{"n", -2}, {"next", true}});
        EXPECT_EQ(readWholeFile(path), left);
        EXPECT_EQ(JsonLines::readAll(path).size(), whole + 1) << "the whole lines, then the one waiting";
    }
    DiskWriter::flush();
    const QList<QJsonObject> lines = JsonLines::readAll(path);
    ASSERT_EQ(lines.size(), whole + 1);
    for (qsizetype n = 0; n < whole; ++n)
        EXPECT_EQ(lines[n].value("n").toInt(), n);
    EXPECT_TRUE(lines.last().value("next").toBool());
    EXPECT_EQ(log.mentioning(path).size(), 2)
        << "the tail read, then cut: " << log.mentioning(path).join('\n').toStdString();
}

// A line that holds no JSON object among whole ones: the others read, it is
// left out and logged once, without what it holds.
TEST(LinesAppended, AnUnreadableLineIsLeftOutAndLoggedOnce)
{
    test::TempSandbox box;
    const QString path = box.root() + "/outbox.jsonl";
    put(path, line(1) + "{\"n\":2,\"to\":\"13800000000\"\n" + "[3]\n" + line(4));
    test::LogCapture log;
    for (int read = 0; read < 3; ++read)
        EXPECT_EQ(numbersIn(JsonLines::readAll(path)), (QList<int>{1, 4}));
    const QStringList logged = log.mentioning(path);
    ASSERT_EQ(logged.size(), 2) << logged.join('\n').toStdString();
    EXPECT_TRUE(logged[0].contains("at byte 8")) << logged[0].toStdString();
    for (const QString &text : logged)
        EXPECT_FALSE(text.contains("13800000000"));
    ASSERT_TRUE(test::written([&](DiskWriter::Done done) { JsonLines::append(path, {{"n", 5}}, done); }));
    EXPECT_EQ(numbersIn(JsonLines::readAll(path)), (QList<int>{1, 4, 5}));
}

// An append whose sync fails and whose cut back fails too: the line heard as
// not written stays in the file as the disk left it, but no reader finds
// it, and the next append cuts it off first, so a second try puts it there
// once.
TEST(LinesAppended, ALineWhoseSyncAndCutBackFailedIsFoundNowhereAndTheNextAppendCutsItOff)
{
    test::TempSandbox box;
    const QString path = box.root() + "/outbox.jsonl";
    ASSERT_TRUE(test::written([&](DiskWriter::Done done) { JsonLines::append(path, {{"n", 1}}, done); }));
    setWriteFault([&](WriteStep step, const QString &file) {
        return file == path && (step == WriteStep::Sync || step == WriteStep::Cut) ? EIO : 0;
    });
    bool written = true;
    QString error;
    JsonLines::append(path, {{"n", 2}}, [&](bool ok, const QString &why) {
        written = ok;
        error = why;
    });
    setWriteFault({});
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.startsWith("sync ") && error.contains("could not be cut back")) << error.toStdString();
    EXPECT_EQ(readWholeFile(path), line(1) + line(2)) << "the disk kept what it was given";
    EXPECT_EQ(numbersIn(JsonLines::readAll(path)), QList<int>{1});

    ASSERT_TRUE(test::written([&](DiskWriter::Done done) { JsonLines::append(path, {{"n", 2}}, done); }));
    EXPECT_EQ(readWholeFile(path), line(1) + line(2));
    EXPECT_EQ(numbersIn(JsonLines::readAll(path)), (QList<int>{1, 2}));
}
