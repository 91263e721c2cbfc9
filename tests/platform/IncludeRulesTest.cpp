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

// What a clause of a row's last column allows: folders (or kits) by name,
// headers by path; when the clause says "from A and B:", only to the files
// of those folders.
struct Allowance
{
    QStringList from; // empty: every folder of the row
    QStringList folders;
    QStringList headers;
};

struct Row
{
    int line = 0;             // in HACKING.md
    QStringList folders;      // the first column's link targets, without their "/"
    QString text;             // the last column as written
    bool everything = false;  // "everything"
    QList<Allowance> allowed; // else its clauses ("nothing": none)
};

struct Violation
{
    QString file; // below the source folder
    int line = 0;
    QString text;
};

// The table that follows the heading, row by row, its last column not read
// yet; none when the heading or its table is missing.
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
        rows.append(row);
    }
    if (rows.isEmpty())
        problems->append(QStringLiteral("HACKING.md has no table under \"%1\"").arg(heading));
    return rows;
}

// Reads the row's last column as HACKING.md defines it: "everything",
// "nothing", or clauses separated by ";", each items separated by "," or
// "and", maybe after "from A and B:" (of `own`, the row's own names); an
// item is one of `names`, a header in backquotes or a library outside the
// tree in asterisks; notes in parentheses are skipped. Why the column
// cannot be read, empty when it can.
QString readRule(Row &row, const QStringList &names, const QStringList &own)
{
    static const QRegularExpression note(QStringLiteral("\\s*\\([^()]*\\)"));
    static const QRegularExpression items(QStringLiteral("\\s*,\\s*|\\s+and\\s+"));
    static const QRegularExpression header(QStringLiteral("^`([^`]+)`$"));
    static const QRegularExpression outside(QStringLiteral("^\\*[^*]+\\*$"));
    QString cell = row.text;
    cell.remove(note);
    if (cell.contains(u'(') || cell.contains(u')'))
        return QStringLiteral("a parenthesis without its pair");
    cell = cell.trimmed();
    if (cell == QLatin1String("everything")) {
        row.everything = true;
        return QString();
    }
    if (cell == QLatin1String("nothing"))
        return QString();
    for (const QString &clause : cell.split(u';')) {
        Allowance allowance;
        QString rest = clause.trimmed();
        if (rest.startsWith(QLatin1String("from "))) {
            const qsizetype colon = rest.indexOf(u':');
            if (colon < 0)
                return QStringLiteral("\"from\" without its \":\"");
            for (const QString &name : rest.mid(5, colon - 5).split(items)) {
                if (!own.contains(name.trimmed()))
                    return QStringLiteral("\"from %1:\" names no folder of the row").arg(name.trimmed());
                allowance.from.append(name.trimmed());
            }
            rest = rest.mid(colon + 1);
        }
        for (QString item : rest.split(items)) {
            item = item.trimmed();
            if (const auto m = header.match(item); m.hasMatch())
                allowance.headers.append(m.captured(1));
            else if (names.contains(item))
                allowance.folders.append(item);
            else if (item.isEmpty())
                return QStringLiteral("an empty item");
            else if (!outside.match(item).hasMatch())
                return QStringLiteral("\"%1\" is no folder's name, `header` or *library*").arg(item);
        }
        row.allowed.append(allowance);
    }
    return QString();
}

struct Include
{
    int line = 0;
    QString path;        // as written
    bool quoted = false; // "…", not <…>
};

QList<Include> includesOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"]"));
    QList<Include> found;
    int number = 0;
    while (!f.atEnd()) {
        ++number;
        const auto m = include.match(QString::fromUtf8(f.readLine()));
        if (m.hasMatch())
            found.append({number, m.captured(2), m.captured(1) == u'"'});
    }
    return found;
}

// The file an include of the source reaches, below root: a quoted include is
// looked for beside the source first, as the compiler looks for it; else it
// is the path as written, which names a file from the top of the tree (or
// outside it).
QString reachedPath(const QString &root, const QString &source, const Include &include)
{
    if (include.quoted) {
        const QString beside = QDir::cleanPath(QFileInfo(root + u'/' + source).path() + u'/' + include.path);
        if (QFileInfo(beside).isFile())
            return QDir(root).relativeFilePath(beside);
    }
    return QDir::cleanPath(include.path);
}

// The folders below root where a build keeps what it makes: the ones that
// hold a CMakeCache.txt.
bool isBuildFolder(const QString &path)
{
    return QFileInfo::exists(path + QStringLiteral("/CMakeCache.txt"));
}

// The source files below the folder, relative to the source folder, build
// folders and hidden ones left out.
QStringList sourcesBelow(const QString &root, const QString &folder)
{
    QStringList files;
    const QDir dir(root + u'/' + folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files))
        files.append(QDir(root).relativeFilePath(dir.filePath(name)));
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!isBuildFolder(dir.filePath(sub)))
            files += sourcesBelow(root, folder.isEmpty() ? sub : folder + u'/' + sub);
    }
    files.sort();
    return files;
}

bool allows(const Row &row, const QString &includer, const QString &folder, const QString &header)
{
    if (row.everything)
        return true;
    for (const Allowance &a : row.allowed) {
        if (!a.from.isEmpty() && !a.from.contains(includer))
            continue;
        if (a.folders.contains(folder) || a.headers.contains(header))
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
    QList<Row> layers = tableAfter(document, QStringLiteral("## Layers"), &problems);
    QList<Row> kits = tableAfter(document, QStringLiteral("### platform/'s kits"), &problems);
    for (const QString &p : problems)
        found.append({QStringLiteral("HACKING.md"), 0, p});
    const auto documentFault = [&](const Row &row, const QString &text) {
        found.append({QStringLiteral("HACKING.md"), row.line, text});
    };
    // The last columns, read with the names of each table.
    const auto readRules = [&](QList<Row> &rows, const std::function<QString(const QString &)> &nameOf) {
        QStringList names;
        for (const Row &row : rows)
            for (const QString &folder : row.folders)
                names.append(nameOf(folder));
        for (Row &row : rows) {
            QStringList own;
            for (const QString &folder : row.folders)
                own.append(nameOf(folder));
            if (const QString why = readRule(row, names, own); !why.isEmpty())
                documentFault(row, QStringLiteral("the rule \"%1\" cannot be read: %2").arg(row.text, why));
        }
    };
    readRules(layers, [](const QString &folder) { return folder; });
    readRules(kits, [](const QString &folder) { return folder.section(u'/', 1); });
    // Each include of the folder's files that reaches (reached() names
    // where, empty for what is not the table's business) into a folder other
    // than the includer's own that the row does not allow.
    const auto check = [&](const Row &row, const QString &folder, const QString &includer, const QString &table,
                           const QString &mayInclude, const std::function<QString(const QString &)> &reached) {
        for (const QString &source : sourcesBelow(root, folder)) {
            for (const Include &include : includesOf(root + u'/' + source)) {
                const QString path = reachedPath(root, source, include);
                const QString target = reached(path);
                if (target.isEmpty() || target == includer || allows(row, includer, target, path))
                    continue;
                QString what = QStringLiteral("\"%1\"").arg(include.path);
                if (path != include.path)
                    what += QStringLiteral(" (%1)").arg(path);
                found.append({source, include.line,
                              QStringLiteral("includes %1, which HACKING.md's %2 (line %3) does not allow %4/: %5 %6")
                                  .arg(what, table)
                                  .arg(row.line)
                                  .arg(folder, mayInclude, row.text)});
            }
        }
    };

    // The layers: every folder of the tree with C++ sources lies in a
    // folder of a row, and every library has its row.
    QStringList folders;
    for (const Row &row : layers)
        folders += row.folders;
    const auto rowFolderOf = [&](const QString &path) {
        QString best;
        for (const QString &folder : folders)
            if (path.startsWith(folder + u'/') && folder.size() > best.size())
                best = folder;
        return best;
    };
    QStringList unlisted;
    for (const QString &source : sourcesBelow(root, QString())) {
        const QString folder = QFileInfo(source).path();
        if (rowFolderOf(source).isEmpty() && !unlisted.contains(folder))
            unlisted.append(folder);
    }
    for (const QString &folder : unlisted)
        found.append({QStringLiteral("HACKING.md"), 0,
                      QStringLiteral("the layers' table has no row for %1/, which holds C++ sources").arg(folder)});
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
        QString best = rowFolderOf(include);
        if (best.isEmpty() && include.contains(u'/') && ours.contains(include.section(u'/', 0, 0)))
            best = include.section(u'/', 0, 0);
        return best;
    };
    for (const Row &row : layers) {
        for (const QString &folder : row.folders)
            if (!QFileInfo(root + u'/' + folder).isDir())
                documentFault(row, QStringLiteral("the layers' table names %1/, which is no folder").arg(folder));
        for (const Allowance &a : row.allowed)
            for (const QString &header : a.headers)
                if (!QFileInfo(root + u'/' + header).isFile())
                    documentFault(row, QStringLiteral("the layers' table names %1, which is no file").arg(header));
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

namespace {

// A small tree's HACKING.md, the store's rule as given.
QByteArray smallHacking(const QByteArray &storeRule)
{
    return "# The tree\n\n## Layers\n\n"
           "| folder | what | may include |\n| --- | --- | --- |\n"
           "| [platform/](platform/) | kits | *Qt* and *the system's C libraries* |\n"
           "| [store/](store/) | records | "
        + storeRule
        + " |\n"
          "| [tabs/](tabs/), [more/](more/) | screens | store, platform; from more: `tabs/Page.h` (the tabs') |\n\n"
          "### platform/'s kits\n\n"
          "| kit | what | may include, besides the top |\n| --- | --- | --- |\n"
          "| [threads/](platform/threads/) | threads | nothing |\n"
          "| [ui/](platform/ui/) | widgets | threads (the main thread) |\n";
}

} // namespace

// The check itself, on a small tree of its own: a document whose tables
// are followed, and the includes they forbid found at their lines, those
// written relative to the including file too.
TEST(IncludeRules, FindsTheIncludesTheTablesForbidAtTheirLines)
{
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    const QString root = tree.path();
    ASSERT_TRUE(write(root + "/HACKING.md", smallHacking("platform (the kits), `tabs/Shared.h`")));
    for (const char *lists : {"/platform/CMakeLists.txt", "/store/CMakeLists.txt"})
        ASSERT_TRUE(write(root + lists, "tide_library(x)\n"));
    ASSERT_TRUE(write(root + "/tabs/Shared.h", "#pragma once\n"));
    ASSERT_TRUE(write(root + "/tabs/Page.h", "#pragma once\n#include \"more/Other.h\"\n"));
    ASSERT_TRUE(write(root + "/more/Other.h", "#pragma once\n#include \"tabs/Page.h\"\n#include \"store/Db.h\"\n"));
    ASSERT_TRUE(write(root + "/platform/Text.h", "#pragma once\n"));
    ASSERT_TRUE(write(root + "/platform/threads/Lane.h",
                      "#pragma once\n#include \"platform/Text.h\"\n"
                      "#include <QString>\n#include \"platform/ui/View.h\"\n"));
    ASSERT_TRUE(write(root + "/platform/threads/Clock.h",
                      "#pragma once\n#include \"Lane.h\"\n#include \"../Text.h\"\n#include \"../ui/View.h\"\n"));
    ASSERT_TRUE(write(root + "/platform/ui/View.h",
                      "#pragma once\n#include \"platform/threads/Lane.h\"\n"
                      "#include \"store/Db.h\"\n"));
    ASSERT_TRUE(write(root + "/store/Db.h",
                      "#pragma once\n#include \"platform/ui/View.h\"\n"
                      "#include \"tabs/Shared.h\"\n#include \"tabs/Page.h\"\n#include \"../more/Other.h\"\n"));

    const QString found = described(forbiddenIncludes(root));
    EXPECT_EQ(found.count(u'\n'), 6) << found.toStdString();
    // A screen reaching into a screen it may not, a store reaching up, a
    // platform file reaching out, a kit reaching into a kit its row omits,
    // and the last two again by paths from the including file's folder.
    for (const char *expected :
         {"tabs/Page.h:2: includes \"more/Other.h\", which HACKING.md's layers' table (line 9) does not allow tabs/",
          "store/Db.h:4: includes \"tabs/Page.h\"", "platform/ui/View.h:3: includes \"store/Db.h\"",
          "platform/threads/Lane.h:4: includes \"platform/ui/View.h\", which HACKING.md's kits' table (line 15) does "
          "not allow platform/threads/: besides the top it may include nothing",
          "store/Db.h:5: includes \"../more/Other.h\" (more/Other.h), which HACKING.md's layers' table (line 8)",
          "platform/threads/Clock.h:4: includes \"../ui/View.h\" (platform/ui/View.h), which HACKING.md's kits' "
          "table (line 15)"})
        EXPECT_TRUE(found.contains(QString::fromUtf8(expected))) << expected << "\n" << found.toStdString();

    // A kit, a library or a folder of sources the tables do not name fails
    // as well; a build folder's sources are not the tree's.
    ASSERT_TRUE(write(root + "/platform/disk/File.h", "#pragma once\n"));
    ASSERT_TRUE(write(root + "/service/CMakeLists.txt", "tide_library(service)\n"));
    ASSERT_TRUE(write(root + "/tools/other/Tool.cpp", "#include \"store/Db.h\"\n"));
    ASSERT_TRUE(write(root + "/build/CMakeCache.txt", "\n"));
    ASSERT_TRUE(write(root + "/build/gen/Made.cpp", "\n"));
    const QString unnamed = described(forbiddenIncludes(root));
    EXPECT_TRUE(unnamed.contains("the kits' table has no row for platform/disk/")) << unnamed.toStdString();
    EXPECT_TRUE(unnamed.contains("the layers' table has no row for the library service/")) << unnamed.toStdString();
    EXPECT_TRUE(unnamed.contains("the layers' table has no row for tools/other/, which holds C++ sources"))
        << unnamed.toStdString();
    EXPECT_FALSE(unnamed.contains("build/")) << unnamed.toStdString();
}

// A rule column outside HACKING.md's syntax fails the check, rather than
// allowing nothing or everything.
TEST(IncludeRules, ARuleOutsideTheSyntaxFailsTheCheck)
{
    const struct
    {
        QByteArray rule;
        const char *why;
    } cases[] = {
        {"Qt and the system's C libraries only", "\"Qt\" is no folder's name, `header` or *library*"},
        {"everything but tabs", "\"everything but tabs\" is no folder's name"},
        {"everything: it assembles the tabs", "\"everything: it assembles the tabs\" is no folder's name"},
        {"platform (the kits", "a parenthesis without its pair"},
        {"from tabs: platform", "\"from tabs:\" names no folder of the row"},
        {"platform, , tabs", "an empty item"},
        {"platform; the shared parts of tabs `tabs/Shared.h`", "\"the shared parts of tabs `tabs/Shared.h`\""},
    };
    for (const auto &c : cases) {
        QTemporaryDir tree;
        ASSERT_TRUE(tree.isValid());
        ASSERT_TRUE(write(tree.path() + "/HACKING.md", smallHacking(c.rule)));
        for (const char *folder : {"/platform/threads", "/platform/ui", "/store", "/more"})
            ASSERT_TRUE(QDir().mkpath(tree.path() + folder));
        ASSERT_TRUE(write(tree.path() + "/tabs/Page.h", "#pragma once\n"));
        const QString found = described(forbiddenIncludes(tree.path()));
        EXPECT_TRUE(found.contains(QStringLiteral("HACKING.md:8: the rule \"%1\" cannot be read: %2")
                                       .arg(QString::fromUtf8(c.rule), QString::fromUtf8(c.why))))
            << c.rule.constData() << "\n"
            << found.toStdString();
        EXPECT_EQ(found.count(u'\n'), 1) << found.toStdString();
    }
}
