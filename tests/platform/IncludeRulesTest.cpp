// The include rules of HACKING.md, read from HACKING.md itself and checked
// against every #include of the folders they name: the layers' table (which
// folder may include which) and platform/'s kits' table (which kit may
// include which). The document is the rule: a change to either table
// changes what this test allows, and a folder or kit without a row, a row
// naming a folder or header that is not there, or a table that cannot be
// read fails here too, so that the two never part silently.
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// What the last column of a row allows: folders (or kits) by name, headers
// by path, everything; each, when the cell says "from A and B:", only to
// the files of those folders.
struct Allowance
{
    QStringList from; // empty: every folder of the row
    QStringList folders;
    QStringList headers;
    bool everything = false;
};

struct Row
{
    int line = 0;             // in HACKING.md
    QStringList folders;      // the first column's link targets, without their "/"
    QList<Allowance> allowed; // the last column
    QString text;             // the last column as written
};

struct Violation
{
    QString file; // below the source folder
    int line = 0;
    QString text;
};

// The table that follows the heading, row by row; none when the heading or
// its table is missing.
QList<Row> tableAfter(const QString &document, const QString &heading, QStringList *problems)
{
    const QStringList lines = document.split(u'\n');
    qsizetype at = lines.indexOf(heading);
    if (at < 0) {
        problems->append(QStringLiteral("HACKING.md has no heading \"%1\"").arg(heading));
        return {};
    }
    while (at < lines.size() && !lines[at].startsWith(u'|'))
        ++at;
    QList<Row> rows;
    static const QRegularExpression linkTarget(QStringLiteral("\\]\\(([^)]+)\\)"));
    static const QRegularExpression parenthesis(QStringLiteral("\\([^()]*\\)"));
    static const QRegularExpression from(QStringLiteral("^from (.+):(.*)$"));
    static const QRegularExpression items(QStringLiteral(",| and "));
    static const QRegularExpression quotedHeader(QStringLiteral("`([^`]+\\.h)`"));
    // The heading line and the line of dashes, then the rows.
    for (qsizetype i = at + 2; i < lines.size() && lines[i].startsWith(u'|'); ++i) {
        const QStringList cells = lines[i].split(u'|');
        if (cells.size() < 5) {
            problems->append(
                QStringLiteral("HACKING.md:%1: a row of \"%2\" with fewer than three columns").arg(i + 1).arg(heading));
            continue;
        }
        Row row;
        row.line = int(i + 1);
        for (auto m = linkTarget.globalMatch(cells[1]); m.hasNext();) {
            QString folder = m.next().captured(1);
            while (folder.endsWith(u'/'))
                folder.chop(1);
            row.folders.append(folder);
        }
        row.text = cells[cells.size() - 2].trimmed();
        QString cell = row.text;
        while (cell.contains(parenthesis))
            cell.remove(parenthesis);
        for (const QString &clause : cell.split(u';')) {
            Allowance allowance;
            QString rest = clause.trimmed();
            if (const auto m = from.match(rest); m.hasMatch()) {
                for (const QString &folder : m.captured(1).split(items))
                    allowance.from.append(folder.trimmed());
                rest = m.captured(2);
            }
            for (QString item : rest.split(items)) {
                item = item.trimmed();
                if (item.contains(u'`')) {
                    for (auto h = quotedHeader.globalMatch(item); h.hasNext();)
                        allowance.headers.append(h.next().captured(1));
                } else if (item.startsWith(QLatin1String("everything"))) {
                    allowance.everything = true;
                } else if (!item.isEmpty()) {
                    allowance.folders.append(item); // a name; words that name nothing allow nothing
                }
            }
            row.allowed.append(allowance);
        }
        rows.append(row);
    }
    if (rows.isEmpty())
        problems->append(QStringLiteral("HACKING.md has no table under \"%1\"").arg(heading));
    return rows;
}

struct Include
{
    int line = 0;
    QString path;
};

QList<Include> includesOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*[<\"]([^>\"]+)[>\"]"));
    QList<Include> found;
    int number = 0;
    while (!f.atEnd()) {
        ++number;
        const auto m = include.match(QString::fromUtf8(f.readLine()));
        if (m.hasMatch())
            found.append({number, m.captured(1)});
    }
    return found;
}

// The source files below the folder, relative to the source folder.
QStringList sourcesBelow(const QString &root, const QString &folder)
{
    QStringList files;
    QDirIterator it(root + u'/' + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    files.sort();
    return files;
}

bool allows(const Row &row, const QString &includer, const QString &folder, const QString &header)
{
    for (const Allowance &a : row.allowed) {
        if (!a.from.isEmpty() && !a.from.contains(includer))
            continue;
        if (a.everything || a.folders.contains(folder) || a.headers.contains(header))
            return true;
    }
    return false;
}

// Every include HACKING.md's two tables forbid in the sources at root, and
// what keeps the tables from being checked (as violations of HACKING.md).
QList<Violation> forbiddenIncludes(const QString &root)
{
    QList<Violation> found;
    QFile file(root + QStringLiteral("/HACKING.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {{QStringLiteral("HACKING.md"), 0, QStringLiteral("cannot be read")}};
    const QString document = QString::fromUtf8(file.readAll());
    QStringList problems;
    const QList<Row> layers = tableAfter(document, QStringLiteral("## Layers"), &problems);
    const QList<Row> kits = tableAfter(document, QStringLiteral("### platform/'s kits"), &problems);
    for (const QString &p : problems)
        found.append({QStringLiteral("HACKING.md"), 0, p});
    const auto documentFault = [&](const Row &row, const QString &text) {
        found.append({QStringLiteral("HACKING.md"), row.line, text});
    };
    // Each include of the folder's files that reaches (reached() names
    // where, empty for what is not the table's business) into a folder other
    // than the includer's own that the row does not allow.
    const auto check = [&](const Row &row, const QString &folder, const QString &includer, const QString &table,
                           const QString &mayInclude, const std::function<QString(const QString &)> &reached) {
        for (const QString &source : sourcesBelow(root, folder)) {
            for (const Include &include : includesOf(root + u'/' + source)) {
                const QString target = reached(include.path);
                if (target.isEmpty() || target == includer || allows(row, includer, target, include.path))
                    continue;
                found.append({source, include.line,
                              QStringLiteral("includes \"%1\", which HACKING.md's %2 (line %3) does not allow %4/: "
                                             "%5 %6")
                                  .arg(include.path, table)
                                  .arg(row.line)
                                  .arg(folder, mayInclude, row.text)});
            }
        }
    };

    // The layers: every folder of ours is a folder at the top of the tree,
    // or one the table names below it (tools/portal-sim).
    QStringList folders;
    for (const Row &row : layers)
        folders += row.folders;
    const QStringList ours = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &top : ours) {
        QFile lists(root + u'/' + top + QStringLiteral("/CMakeLists.txt"));
        if (lists.open(QIODevice::ReadOnly) && lists.readAll().contains("tide_library(") && !folders.contains(top))
            found.append({QStringLiteral("HACKING.md"), 0,
                          QStringLiteral("the layers' table has no row for the library %1/").arg(top)});
    }
    // The folder an include reaches into: the longest the table names, else
    // the top folder of ours it starts with; empty when it is not ours.
    const auto folderOf = [&](const QString &include) {
        QString best;
        for (const QString &folder : folders)
            if (include.startsWith(folder + u'/') && folder.size() > best.size())
                best = folder;
        if (best.isEmpty() && include.contains(u'/') && ours.contains(include.section(u'/', 0, 0)))
            best = include.section(u'/', 0, 0);
        return best;
    };
    for (const Row &row : layers) {
        for (const QString &folder : row.folders)
            if (!QFileInfo(root + u'/' + folder).isDir())
                documentFault(row, QStringLiteral("the layers' table names %1/, which is no folder").arg(folder));
        for (const Allowance &a : row.allowed) {
            for (const QString &name : a.from)
                if (!row.folders.contains(name))
                    documentFault(row, QStringLiteral("\"from %1\" names no folder of the row").arg(name));
            for (const QString &header : a.headers)
                if (!QFileInfo(root + u'/' + header).isFile())
                    documentFault(row, QStringLiteral("the layers' table names %1, which is no file").arg(header));
        }
        for (const QString &folder : row.folders)
            check(row, folder, folder, QStringLiteral("layers' table"), QStringLiteral("it may include"), folderOf);
    }

    // The kits: what a kit of platform/ includes of platform/.
    QStringList kitNames;
    for (const Row &row : kits)
        for (const QString &folder : row.folders)
            kitNames.append(folder.section(u'/', 1));
    for (const QString &kit : QDir(root + QStringLiteral("/platform")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (!kitNames.contains(kit))
            found.append({QStringLiteral("HACKING.md"), 0,
                          QStringLiteral("the kits' table has no row for platform/%1/").arg(kit)});
    for (const Row &row : kits) {
        for (const QString &folder : row.folders) {
            const QString kit = folder.section(u'/', 1);
            if (!folder.startsWith(QLatin1String("platform/")) || !QFileInfo(root + u'/' + folder).isDir()) {
                documentFault(row,
                              QStringLiteral("the kits' table names %1/, which is no kit of platform/").arg(folder));
                continue;
            }
            // Only what reaches into another kit is the table's business.
            check(row, folder, kit, QStringLiteral("kits' table"), QStringLiteral("besides the top it may include"),
                  [](const QString &include) {
                      return include.startsWith(QLatin1String("platform/")) && include.count(u'/') > 1
                          ? include.section(u'/', 1, 1)
                          : QString();
                  });
        }
    }
    return found;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString described(const QList<Violation> &violations)
{
    QString text;
    for (const Violation &v : violations)
        text += QStringLiteral("%1:%2: %3\n").arg(v.file).arg(v.line).arg(v.text);
    return text;
}

} // namespace

TEST(IncludeRules, EveryIncludeOfTheTreeIsOneHackingsTablesAllow)
{
    const QList<Violation> violations = forbiddenIncludes(tide::test::sourceDir());
    for (const Violation &v : violations)
        ADD_FAILURE_AT(qPrintable(tide::test::sourceDir() + u'/' + v.file), v.line) << v.text.toStdString();
}

// The check itself, on a small tree of its own: a document whose tables
// are followed, and the includes they forbid found at their lines.
TEST(IncludeRules, FindsTheIncludesTheTablesForbidAtTheirLines)
{
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    const QString root = tree.path();
    ASSERT_TRUE(write(root + "/HACKING.md",
                      "# The tree\n\n## Layers\n\n"
                      "| folder | what | may include |\n| --- | --- | --- |\n"
                      "| [platform/](platform/) | kits | Qt and the system's C libraries only |\n"
                      "| [store/](store/) | records | platform (the kits), `tabs/Shared.h` |\n"
                      "| [tabs/](tabs/), [more/](more/) | screens | store, platform; from more: "
                      "the tabs' `tabs/Page.h` |\n\n"
                      "### platform/'s kits\n\n"
                      "| kit | what | may include, besides the top |\n| --- | --- | --- |\n"
                      "| [threads/](platform/threads/) | threads | nothing |\n"
                      "| [ui/](platform/ui/) | widgets | threads (the main thread) |\n"));
    for (const char *lists : {"/platform/CMakeLists.txt", "/store/CMakeLists.txt"})
        ASSERT_TRUE(write(root + lists, "tide_library(x)\n"));
    ASSERT_TRUE(write(root + "/tabs/Shared.h", "#pragma once\n"));
    ASSERT_TRUE(write(root + "/tabs/Page.h", "#pragma once\n#include \"more/Other.h\"\n"));
    ASSERT_TRUE(write(root + "/more/Other.h", "#pragma once\n#include \"tabs/Page.h\"\n#include \"store/Db.h\"\n"));
    ASSERT_TRUE(write(root + "/platform/Text.h", "#pragma once\n"));
    ASSERT_TRUE(write(root + "/platform/threads/Lane.h",
                      "#pragma once\n#include \"platform/Text.h\"\n"
                      "#include <QString>\n#include \"platform/ui/View.h\"\n"));
    ASSERT_TRUE(write(root + "/platform/ui/View.h",
                      "#pragma once\n#include \"platform/threads/Lane.h\"\n"
                      "#include \"store/Db.h\"\n"));
    ASSERT_TRUE(write(root + "/store/Db.h",
                      "#pragma once\n#include \"platform/ui/View.h\"\n"
                      "#include \"tabs/Shared.h\"\n#include \"tabs/Page.h\"\n"));

    const QString found = described(forbiddenIncludes(root));
    EXPECT_EQ(found.count(u'\n'), 4) << found.toStdString();
    // A screen reaching into a screen it may not, a store reaching up, a
    // platform file reaching out, a kit reaching into a kit its row omits.
    EXPECT_TRUE(found.contains("tabs/Page.h:2: includes \"more/Other.h\", which HACKING.md's layers' table (line 9) "
                               "does not allow tabs/"))
        << found.toStdString();
    EXPECT_TRUE(found.contains("store/Db.h:4: includes \"tabs/Page.h\"")) << found.toStdString();
    EXPECT_TRUE(found.contains("platform/ui/View.h:3: includes \"store/Db.h\"")) << found.toStdString();
    EXPECT_TRUE(found.contains("platform/threads/Lane.h:4: includes \"platform/ui/View.h\", which HACKING.md's "
                               "kits' table (line 15) does not allow platform/threads/: besides the top it may "
                               "include nothing"))
        << found.toStdString();

    // A kit, or a library, the tables do not name fails as well.
    ASSERT_TRUE(write(root + "/platform/disk/File.h", "#pragma once\n"));
    ASSERT_TRUE(write(root + "/service/CMakeLists.txt", "tide_library(service)\n"));
    const QString unnamed = described(forbiddenIncludes(root));
    EXPECT_TRUE(unnamed.contains("the kits' table has no row for platform/disk/")) << unnamed.toStdString();
    EXPECT_TRUE(unnamed.contains("the layers' table has no row for the library service/")) << unnamed.toStdString();
}
