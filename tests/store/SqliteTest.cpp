// The database wrapper: bound values, reading by column name, NULL against
// "(null)", transactions.
#include "store/Sqlite.h"
#include "StoreTestUtil.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using tide::Text;
using tide::sqlite::Database;
using tide::sqlite::Statement;

namespace {

// Each test gets the database file opened with a one-table schema; the mixed-case "Name" column is
// what the column lookup test matches against.
class SqliteTest : public ::testing::Test
{
protected:
    // ASSERT in SetUp keeps the test body from running if the file can't be opened or the table
    // can't be created.
    void SetUp() override
    {
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(db.exec("CREATE TABLE t (Name text, value text)"));
    }
    // Declared before db, so it is constructed first and destroyed after the Database that uses
    // dbPath().
    tide::test::TempSandbox sandbox;
    Database db{storetest::dbPath()};
};

TEST_F(SqliteTest, TextsRoundTripThroughBoundParametersUnchanged)
{
    // Quotes, brackets, statement-like text, CJK, LIKE wildcards, an empty string and an absent
    // value; reading back must keep "" and absent apart.
    const QList<Text> values = {
        QString("it's"), QString("say \"hi\""), QString("(a) [b] {c}"), QString("'); DROP TABLE t; --"),
        QString("省内流量"), QString("%_"), QString(""), std::nullopt,
    };
    for (const Text &v : values)
        ASSERT_TRUE(db.exec("insert into t (Name, value) values(?, ?)", {v, QString("x")}));

    Statement st = db.prepare("select Name from t");
    QList<Text> back;
    while (st.next())
        back.append(st.row().text(u"Name"));
    EXPECT_FALSE(st.failed());
    EXPECT_EQ(back, values);

    // Each is found again by an equality match.
    for (const Text &v : values) {
        // An absent value binds as NULL, and NULL = NULL is never true in SQL, so no row would be
        // counted for it.
        if (!v)
            continue;
        Statement find = db.prepare("select count(*) as n from t where Name = ?");
        find.bindAll({v});
        ASSERT_TRUE(find.next());
        // count(*) is an integer, read back as its decimal text "1".
        EXPECT_EQ(find.row().text(u"n"), QString("1")) << v->toStdString();
    }
    // The statement-like value went in as data only: the file still holds table t alone.
    EXPECT_EQ(storetest::tables(), QStringList{"t"});
}

TEST_F(SqliteTest, ColumnsAreReadByNameIgnoringAsciiCase)
{
    ASSERT_TRUE(db.exec("insert into t (Name, value) values(?, ?)", {QString("a"), std::nullopt}));
    Statement st = db.prepare("select * from t");
    ASSERT_TRUE(st.next());
    const tide::sqlite::Row row = st.row();
    struct Case
    {
        const char *column;
        Text text;
        QString formatted;
    };
    // Lookup ignores ASCII case; a NULL cell and a column that doesn't exist both give an absent
    // text, which formatted() turns into "(null)".
    const Case cases[] = {
        {"Name", QString("a"), "a"},         {"name", QString("a"), "a"},
        {"NAME", QString("a"), "a"},         {"value", std::nullopt, "(null)"},
        {"missing", std::nullopt, "(null)"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(row.text(QString(c.column)), c.text) << c.column;
        EXPECT_EQ(row.formatted(QString(c.column)), c.formatted) << c.column;
    }
    EXPECT_TRUE(row.hasColumn(u"VALUE"));
    EXPECT_FALSE(row.hasColumn(u"missing"));
}

TEST_F(SqliteTest, NumbersStoredInTextColumnsReadAsDecimalText)
{
    // Both columns have text affinity, so SQLite stores the numbers as text and they read back as
    // written.
    ASSERT_TRUE(db.exec("insert into t (Name, value) values(150, 50.5)"));
    Statement st = db.prepare("select * from t");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.row().text(u"Name"), QString("150"));
    EXPECT_EQ(st.row().text(u"value"), QString("50.5"));
}

TEST_F(SqliteTest, FailedStatementsReportFailure)
{
    EXPECT_FALSE(db.exec("insert into nosuchtable (a) values(?)", {QString("x")}));
    Statement bad = db.prepare("select * from nosuchtable");
    // A statement that failed to prepare is invalid, yields no rows and reports failure, so a loop
    // on next() simply ends.
    EXPECT_FALSE(bad.isValid());
    EXPECT_FALSE(bad.next());
    EXPECT_TRUE(bad.failed());
    // An update that matches nothing is still accepted.
    EXPECT_TRUE(db.exec("update t set value = ? where Name = ?", {QString("1"), QString("nobody")}));
}

TEST_F(SqliteTest, TransactionCommitsAllOrNothing)
{
    ASSERT_TRUE(db.exec("insert into t (Name) values('old')"));
    // The && stops at the first failing exec; the third hits the missing table, so the transaction
    // returns false and the delete and insert before it are undone.
    EXPECT_FALSE(db.transaction([&] {
        return db.exec("delete from t") && db.exec("insert into t (Name) values('new')")
            && db.exec("insert into nosuchtable (a) values(1)");
    }));
    // column0 reads through its own connection, so it sees only committed rows.
    EXPECT_EQ(storetest::column0("select Name from t"), QList<Text>{QString("old")});

    EXPECT_TRUE(db.transaction([&] { return db.exec("delete from t") && db.exec("insert into t (Name) values('new')"); }));
    EXPECT_EQ(storetest::column0("select Name from t"), QList<Text>{QString("new")});
}

TEST_F(SqliteTest, NewFileIsOwnerOnlyAndMissingFolderCannotBeOpened)
{
    // No read or write bit for group or others may be set on the file the fixture created.
    EXPECT_EQ(QFileInfo(storetest::dbPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    Database elsewhere(sandbox.root() + "/no/such/folder/x.sqlite");
    // open() fails when the folder is missing, and exec and prepare then fail on the unopened
    // database.
    EXPECT_FALSE(elsewhere.open());
    EXPECT_FALSE(elsewhere.exec("select 1"));
    EXPECT_FALSE(elsewhere.prepare("select 1").isValid());
}

TEST(SqliteIdentifier, OnlyPlainNamesPass)
{
    // The accepted names use only ASCII letters, digits and underscores and don't start with a
    // digit; the refused ones are empty, start with a digit or hold a space, semicolon, quote or
    // non-ASCII letter.
    for (const char *ok : {"dayTable", "parent_id", "is4g", "_x"})
        EXPECT_TRUE(tide::sqlite::isPlainIdentifier(ok)) << ok;
    for (const char *bad : {"", "4g", "a b", "t; DROP TABLE x", "a\"b", "名"})
        EXPECT_FALSE(tide::sqlite::isPlainIdentifier(QString::fromUtf8(bad))) << bad;
}

} // namespace
