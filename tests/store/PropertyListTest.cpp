/*
 * Checks the PropertyList reader and writer against independent sources: Python's plistlib writes
 * and reads files through PlistTools, BinaryPlist builds binary lists inside the tests, and some
 * bytes are put together by hand. richValue and richJson hold one value in two encodings, the Qt
 * variants PropertyList yields and the JSON convention of the plistlib scripts, so a file from
 * either side can be compared with the other. Malformed, cyclic and randomly damaged inputs must
 * be refused without crashing. Every value a reader accepts must survive writeXml and a second
 * read unchanged, with the written text the same on a second write. Tests that run Python use the
 * PlistFiles fixture, which skips them when no interpreter is found.
 */
#include "BinaryPlist.h"
#include "PlistTools.h"
#include "TestSupport.h"

#include "store/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using tide::PropertyList;

namespace {

// One value of every kind a list holds; integers are qlonglong so they match the type the reader
// gives back, which XmlRoundTrip checks.
QVariantMap richValue()
{
    QVariantMap nested;
    nested.insert("k", QString("v"));
    nested.insert("empty", QVariantMap());
    QVariantMap map;
    map.insert("text", QString("潮汐 & <tide>"));
    map.insert("empty", QString(""));
    map.insert("int", qlonglong(-42));
    // 2 to the 40th, 1099511627776, does not fit in 32 bits.
    map.insert("big", qlonglong(1) << 40);
    map.insert("real", 2.5);
    map.insert("yes", true);
    map.insert("no", false);
    // A whole second in UTC, because the plistlib scripts carry dates to the second only.
    map.insert("date", QDateTime(QDate(2026, 3, 1), QTime(8, 0, 0), Qt::UTC));
    map.insert("data", QByteArray("\x00\x01\xfe\xff", 4));
    map.insert("list", QVariantList{QString("a"), qlonglong(1), QVariantList{}});
    map.insert("nested", nested);
    return map;
}

// richValue in the plistlib scripts' JSON convention; "big" goes in as a double because JSON
// numbers are doubles, and 2 to the 40th is exact in one.
QJsonObject richJson()
{
    return QJsonObject{{"text", "潮汐 & <tide>"},
                       {"empty", ""},
                       {"int", -42},
                       {"big", double(qlonglong(1) << 40)},
                       {"real", 2.5},
                       {"yes", true},
                       {"no", false},
                       {"date", "date:2026-03-01T08:00:00Z"},
                       {"data", "b64:AAH+/w=="},
                       {"list", QJsonArray{"a", 1, QJsonArray{}}},
                       {"nested", QJsonObject{{"k", "v"}, {"empty", QJsonObject{}}}}};
}

// Every test gets its own temporary directory, removed with the fixture, and path() names a file
// inside it.
class PlistFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (plisttools::python().isEmpty())
            GTEST_SKIP() << "python3 is needed to make and read lists independently";
    }
    QString path(const char *name) const { return dir.path() + "/" + name; }
    QTemporaryDir dir;
};

// EXPECT rather than ASSERT, since this returns a value: a failed open is recorded and yields
// empty bytes, which every parse refuses.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

} // namespace

TEST(PropertyList, XmlRoundTrip)
{
    const QVariantMap value = richValue();
    // parse reports through this pointer which form it found in the bytes.
    PropertyList::Format format{};
    const auto back = PropertyList::parse(PropertyList::toXml(value), &format);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(format, PropertyList::Format::Xml);
    EXPECT_EQ(back->toMap(), value);
    // These type checks pin which kind each number is read back as, beyond the values being equal.
    EXPECT_EQ(back->toMap().value("int").typeId(), QMetaType::LongLong);
    EXPECT_EQ(back->toMap().value("real").typeId(), QMetaType::Double);
}

TEST(PropertyList, XmlLayout)
{
    QVariantMap map;
    map.insert("b", QString("2"));
    map.insert("a", QString("1"));
    // QVariantMap iterates by key, so "a" is written before "b" whatever the insertion order;
    // entries are indented by one tab.
    EXPECT_EQ(PropertyList::toXml(map),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>a</key>\n"
              "\t<string>1</string>\n"
              "\t<key>b</key>\n"
              "\t<string>2</string>\n"
              "</dict>\n"
              "</plist>\n");
    // An empty dictionary is written as the self-closing element.
    EXPECT_TRUE(PropertyList::toXml(QVariantMap()).contains("<dict/>"));
}

TEST_F(PlistFiles, ReadsWhatASecondWriterWrote)
{
    // plistlib writes the same JSON once in each form; the reader must find the form from the
    // bytes alone and give back richValue.
    for (const char *format : {"xml", "binary"}) {
        const QString file = path(format);
        ASSERT_TRUE(plisttools::writeWithPlistlib(file, QJsonDocument(richJson()).toJson(), format));
        PropertyList::Format seen{};
        const auto value = PropertyList::parse(fileBytes(file), &seen);
        ASSERT_TRUE(value.has_value()) << format;
        EXPECT_EQ(seen, QLatin1String(format) == "xml" ? PropertyList::Format::Xml : PropertyList::Format::Binary);
        EXPECT_EQ(value->toMap(), richValue()) << format;
    }
}

TEST_F(PlistFiles, SecondReaderReadsWhatWeWrite)
{
    const QString file = path("ours.plist");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(PropertyList::toXml(richValue()));
    f.close();
    const auto doc = plisttools::loadWithPlistlib(file);
    ASSERT_TRUE(doc.has_value());
    // Only the "value" member is compared; the load script also reports which form it read.
    EXPECT_EQ(doc->object().value("value").toObject(), richJson());
}

TEST_F(PlistFiles, BinaryEdgeValues)
{
    // Long texts, non-ASCII texts, large and negative integers, many entries.
    QJsonObject many;
    // Keys key0..key299; odd i gives "值" followed by i x's and even i "v" followed by i x's, so
    // key299 is "值" with 299 x's.
    for (int i = 0; i < 300; ++i)
        many.insert(QString("key%1").arg(i), QString(i % 2 ? "值%1" : "v%1").arg(QString(i, u'x')));
    many.insert("neg", -1);
    // 2 to the 53rd minus 1, the largest integer a double holds exactly, so it passes through the
    // JSON step unchanged.
    many.insert("max", double(9007199254740991LL));
    const QString file = path("many");
    ASSERT_TRUE(plisttools::writeWithPlistlib(file, QJsonDocument(many).toJson(), "binary"));
    const auto value = PropertyList::parse(fileBytes(file));
    ASSERT_TRUE(value.has_value());
    const QVariantMap map = value->toMap();
    // 300 generated keys plus "neg" and "max".
    EXPECT_EQ(map.size(), 302);
    EXPECT_EQ(map.value("key299").toString(), "值" + QString(299, u'x'));
    EXPECT_EQ(map.value("neg").toLongLong(), -1);
    EXPECT_EQ(map.value("max").toLongLong(), 9007199254740991LL);
}

TEST(PropertyList, MalformedInputIsRefused)
{
    // A thousand opened arrays, never closed, inside the plist element.
    QByteArray deep;
    for (int i = 0; i < 1000; ++i)
        deep += "<array>";
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", ""},
        {"not a list", "hello world"},
        {"text after the list", "<plist><dict/></plist><plist/>"},
        {"two roots", "<dict/><dict/>"},
        {"empty plist", "<plist version=\"1.0\"></plist>"},
        {"bad integer", "<plist><integer>12a</integer></plist>"},
        {"bad real", "<plist><real>x</real></plist>"},
        {"bad date", "<plist><date>yesterday</date></plist>"},
        {"bad data", "<plist><data>!!!!</data></plist>"},
        {"text inside true", "<plist><true>yes</true></plist>"},
        {"element inside string", "<plist><string>a<b/></string></plist>"},
        {"undeclared entity", "<plist><string>&nope;</string></plist>"},
        {"entity bomb",
         "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"aaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;"
         "&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d "
         "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"
         "&d;&d;&d;\">]><plist><string>&e;</string></plist>"},
        {"deep nesting", "<plist>" + deep},
        {"binary header only", "bplist00"},
        {"binary trailer garbage", QByteArray("bplist00") + QByteArray(32, '\xff')},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(PropertyList::parse(c.bytes).has_value()) << c.what;
}

// Hand-built binary list: the 8-byte header, object 0 at offset 8, then the offset table and a
// 32-byte trailer giving sizes, the object count, the top object and where the table starts.
TEST(PropertyList, BinaryReferenceCyclesAreRefused)
{
    // Object 0: an array holding object 0.
    QByteArray b("bplist00");
    b += char(0xA1); // array of one
    b += char(0x00); // ref to object 0
    // The offset table starts at 10, right after the two bytes of object 0.
    const int tableAt = b.size();
    b += char(8); // offset of object 0
    QByteArray trailer(32, '\0');
    trailer[6] = 1;  // offset size
    trailer[7] = 1;  // ref size
    trailer[15] = 1; // one object
    trailer[23] = 0; // top object
    trailer[31] = char(tableAt);
    b += trailer;
    // Object 0 refers to itself, so reading it must be refused rather than followed forever.
    EXPECT_FALSE(PropertyList::parseBinary(b).has_value());

    // The same list with the array holding a text instead reads.
    QByteArray ok("bplist00");
    // Object 0 is an array of one referring to object 1, the text "x", at offset 10.
    ok += char(0xA1);
    ok += char(0x01);
    ok += char(0x51); // ASCII text of one character
    ok += 'x';
    // Table at 12, holding offsets 8 and 10; trailer2[23] stays 0, so object 0 is the top.
    const int table2 = ok.size();
    ok += char(8);
    ok += char(10);
    QByteArray trailer2(32, '\0');
    trailer2[6] = 1;
    trailer2[7] = 1;
    trailer2[15] = 2;
    trailer2[31] = char(table2);
    ok += trailer2;
    const auto value = PropertyList::parseBinary(ok);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->toList(), QVariantList{QString("x")});
}

TEST_F(PlistFiles, DamagedBinaryListsNeverCrash)
{
    const QString file = path("seed");
    ASSERT_TRUE(plisttools::writeWithPlistlib(file, QJsonDocument(richJson()).toJson(), "binary"));
    const QByteArray seed = fileBytes(file);
    // A fixed seed makes every run damage the seed file the same way.
    QRandomGenerator random(20260301);
    int parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = seed;
        // One to four bytes are replaced per round, and every seventh round is also cut at a
        // random length.
        const int flips = 1 + random.bounded(4);
        for (int i = 0; i < flips; ++i)
            damaged[random.bounded(int(damaged.size()))] = char(random.bounded(256));
        if (round % 7 == 0)
            damaged.truncate(random.bounded(int(damaged.size())));
        parsed += PropertyList::parse(damaged).has_value();
    }
    // Most damaged lists are refused or read partly; the point is that none
    // crashes or hangs. Also the undamaged one still reads.
    EXPECT_TRUE(PropertyList::parse(seed).has_value());
    // The count of damaged lists that still read goes into the test report; it is recorded, not
    // asserted.
    RecordProperty("parsed", parsed);
}

TEST(PropertyList, OpenStepText)
{
    // OpenStep text: a comment, bare and quoted keys with escapes, a list with a trailing comma,
    // hex data with a space inside, and a \U escape of four hex digits inside a nested dictionary.
    const auto value = PropertyList::parseOpenStep(
        "/* comment */ { a = b; \"q\\\"t\" = \"line\\nnext\"; list = (1, \"two\", ); data = <0aff 10>; "
        "nested = { x = \"\\U6f6e\"; }; }");
    ASSERT_TRUE(value.has_value());
    const QVariantMap map = value->toMap();
    EXPECT_EQ(map.value("a").toString(), "b");
    EXPECT_EQ(map.value("q\"t").toString(), "line\nnext");
    // This form has no numbers, so 1 and 3 are read as texts.
    EXPECT_EQ(map.value("list").toList(), (QVariantList{QString("1"), QString("two")}));
    EXPECT_EQ(map.value("data").toByteArray(), QByteArray("\x0a\xff\x10", 3));
    EXPECT_EQ(map.value("nested").toMap().value("x").toString(), "潮");
    // The strings-file form without braces.
    const auto strings = PropertyList::parse("userKey = \"138\";\nsignNum = 3;\n");
    ASSERT_TRUE(strings.has_value());
    EXPECT_EQ(strings->toMap().value("signNum").toString(), "3");
    // A missing semicolon after the last entry and an unclosed quote are both refused.
    EXPECT_FALSE(PropertyList::parseOpenStep("{ a = b }").has_value());
    EXPECT_FALSE(PropertyList::parseOpenStep("{ a = \"unterminated; }").has_value());
}

// ---- the writer and the readers agree ----

namespace {

// Whether two read values are the same, type for type: reals bit for bit
// (NaN included), dates to the millisecond and in UTC.
bool same(const QVariant &a, const QVariant &b, QString *where, const QString &path = QStringLiteral("root"))
{
    // Records the first difference as "path: what" and returns false, so callers return as soon as
    // one differs.
    const auto differ = [&](const QString &what) {
        *where = path + ": " + what;
        return false;
    };
    if (a.typeId() != b.typeId())
        return differ(QStringLiteral("type %1 against %2").arg(a.typeName(), b.typeName()));
    switch (a.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap(), y = b.toMap();
        // Keys must match exactly, then each value is compared under the path extended by "/key".
        if (x.keys() != y.keys())
            return differ(QStringLiteral("keys differ"));
        for (auto it = x.cbegin(); it != x.cend(); ++it)
            if (!same(it.value(), y.value(it.key()), where, path + "/" + it.key()))
                return false;
        return true;
    }
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return differ(QStringLiteral("lengths differ"));
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!same(x.at(i), y.at(i), where, path + QStringLiteral("[%1]").arg(i)))
                return false;
        return true;
    }
    // Reals are compared by their bits, so 0 and -0 differ; any two NaNs count as the same
    // whatever their bits.
    case QMetaType::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        if (std::isnan(x) && std::isnan(y))
            return true;
        quint64 bx, by;
        std::memcpy(&bx, &x, 8);
        std::memcpy(&by, &y, 8);
        return bx == by || differ(QStringLiteral("%1 against %2").arg(x).arg(y));
    }
    case QMetaType::QDateTime: {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        // Both dates must be in UTC as well as at the same millisecond, so an offset left on a
        // read date shows up as a difference.
        if (x.toMSecsSinceEpoch() != y.toMSecsSinceEpoch() || x.timeSpec() != Qt::UTC || y.timeSpec() != Qt::UTC)
            return differ(x.toString(Qt::ISODateWithMs) + " against " + y.toString(Qt::ISODateWithMs));
        return true;
    }
    default:
        // Texts, integers, data and the rest compare with ==; the message escapes them so control
        // characters stay readable.
        return a == b || differ(a.toString().toHtmlEscaped() + " against " + b.toString().toHtmlEscaped());
    }
}

// Wraps inner depth times, alternating a list on even steps and a map under "k" on odd ones:
// nested(2, x) is {"k": [x]}, and depth 0 returns inner itself.
QVariant nested(int depth, const QVariant &inner)
{
    QVariant v = inner;
    for (int i = 0; i < depth; ++i)
        v = i % 2 ? QVariant(QVariantMap{{"k", v}}) : QVariant(QVariantList{v});
    return v;
}

QDateTime utc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Mid-year at a fixed time, so only the year changes between cases; QDate counts no year 0, so -1
// is 1 BC.
QDateTime inYear(int year, int ms = 0)
{
    return QDateTime(QDate(year, 6, 30), QTime(12, 34, 56, ms), Qt::UTC);
}

// Builds a text from raw UTF-16 units, lone surrogates included, which a valid text literal cannot
// hold.
QString units(std::initializer_list<char16_t> list)
{
    QString s;
    for (char16_t u : list)
        s.append(QChar(u));
    return s;
}

} // namespace

TEST(PropertyList, EveryValueTheReadersAcceptIsWrittenBackAsItself)
{
    using plisttest::BinaryPlist;
    // Negated at run time below to give a negative zero.
    const double zero = 0.0;
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        // Dates: beyond the years the published form holds, before year 1,
        // with milliseconds, and at the edges of what the binary reader takes.
        {"binary date in year 20000", BinaryPlist::write(QVariantMap{{"d", inYear(20000)}})},
        {"binary date in year 10000", BinaryPlist::write(QVariantMap{{"d", inYear(10000)}})},
        {"binary date in 1 BC", BinaryPlist::write(QVariantMap{{"d", inYear(-1)}})},
        {"binary date in 5000 BC", BinaryPlist::write(QVariantMap{{"d", inYear(-5000)}})},
        {"binary date with milliseconds", BinaryPlist::write(QVariantMap{{"d", inYear(2026, 250)}})},
        {"binary date at the last millisecond taken", BinaryPlist::write(QVariantList{utc(8000000000000000LL)})},
        {"binary date at the first millisecond taken", BinaryPlist::write(QVariantList{utc(-8000000000000000LL)})},
        {"XML date with a fraction", "<plist><date>2026-03-01T08:00:00.5Z</date></plist>"},
        {"XML date with a long fraction", "<plist><date>2026-03-01T08:00:00.123456789Z</date></plist>"},
        {"XML date with an offset", "<plist><date>2026-03-01T08:00:00+08:00</date></plist>"},
        {"XML date in year 0", "<plist><date>0000-01-01T00:00:00Z</date></plist>"},
        {"XML date in year -44", "<plist><date>-0044-03-15T12:00:00Z</date></plist>"},
        {"XML date in year 123456", "<plist><date>123456-12-31T23:59:59.999Z</date></plist>"},
        // Reals.
        {"binary negative zero", BinaryPlist::write(QVariantList{-zero})},
        {"binary NaN and infinities",
         BinaryPlist::write(QVariantList{std::nan(""), std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity()})},
        {"binary extremes",
         BinaryPlist::write(QVariantList{std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                                         -std::numeric_limits<double>::min(), 0.1, 1e21, 123456789.125})},
        {"binary single precision", BinaryPlist::write(QVariantList{QVariant(0.1f), QVariant(-3.4e38f)})},
        {"XML reals", "<plist><array><real>-0</real><real>1e-320</real><real>+inf</real><real>-Infinity</real>"
                      "<real>NAN</real><real>.5</real><real>1E+300</real></array></plist>"},
        // Integers.
        {"binary 128-bit integer", BinaryPlist::write(QVariantList{qulonglong(18446744073709551615ULL)})},
        {"binary 64-bit extremes",
         BinaryPlist::write(QVariantList{std::numeric_limits<qlonglong>::min(), std::numeric_limits<qlonglong>::max()})},
        {"XML integers", "<plist><array><integer>18446744073709551615</integer><integer>-9223372036854775808"
                         "</integer><integer>0x7fffffffffffffff</integer><integer>+0</integer></array></plist>"},
        // Data.
        {"binary data", BinaryPlist::write(QVariantList{QByteArray(), QByteArray("\x00\xff\r\n", 4)})},
        {"XML data in odd lines", "<plist><data> AAH+\n\t/w== </data></plist>"},
        // Texts XML cannot hold, in values and in keys.
        {"binary ASCII controls", BinaryPlist::write(QVariantMap{{QString("a\x01"), QString(QChar(0)) + "b\x1f\x7f"},
                                                                 {"a", QString("\x0b\x0c")}})},
        {"binary unpaired surrogates",
         BinaryPlist::write(QVariantList{units({0xd800}), units({0xdc00, u'x'}), units({u'x', 0xd83d}),
                                         units({0xdc00, 0xd800}), units({0xd83d, 0xde00}), units({0xfffe, 0xffff})})},
        {"binary keys that XML loses", BinaryPlist::write(QVariantMap{{units({u'k', 0xd800}), "1"}, {"k", "2"},
                                                                      {units({u'k', 0x1}), "3"}})},
        {"binary line ends and blanks",
         BinaryPlist::write(QVariantList{QString("\r"), QString("\r\n"), QString(" \t \n "), QString("]]>&<>\"'")})},
        {"binary other characters",
         BinaryPlist::write(QVariantList{units({0x85, 0x2028, 0xfdd0, 0xfeff}), QStringLiteral("潮汐😀")})},
        {"text list escapes", "{ a = \"\\001\\U0000\\Ud800\\r\"; \"\\U0007\" = b; }"},
        // Nesting, as deep as the readers take it.
        {"nesting at the limit", PropertyList::toXml(nested(256, QString("deep")))},
        {"empty containers", "<plist><array><dict/><array/><dict></dict><string/></array></plist>"},
        {"object reference", BinaryPlist::write(QVariantMap{{"CF$UID", qlonglong(5)}})},
        {"binary true and false", BinaryPlist::write(QVariantList{true, false})},
    };
    for (const auto &c : cases) {
        // The round trip: read the bytes, write the result as XML, read that again and compare
        // type for type with same().
        const auto first = PropertyList::parse(c.bytes);
        ASSERT_TRUE(first.has_value()) << c.what << ": the reader takes it";
        // writeXml returns nothing when it refuses a value, where toXml returns empty bytes, so a
        // refusal here shows up as its own failure.
        const auto written = PropertyList::writeXml(*first);
        ASSERT_TRUE(written.has_value()) << c.what << ": the writer takes what the reader gave";
        const auto second = PropertyList::parse(*written);
        ASSERT_TRUE(second.has_value()) << c.what << ": the reader takes what the writer wrote:\n"
                                        << written->left(2000).toStdString();
        QString where;
        EXPECT_TRUE(same(*first, *second, &where)) << c.what << ": " << where.toStdString();
        // And once more: the written form is stable.
        EXPECT_EQ(PropertyList::writeXml(*second), written) << c.what;
    }
}

// Values just past the readers' limits must be refused by both writing calls: nesting of 257, an
// invalid date, and years beyond the six-digit range either side.
TEST(PropertyList, ValuesTheReadersWouldRefuseAreNotWritten)
{
    const struct
    {
        const char *what;
        QVariant value;
    } cases[] = {
        {"nesting one level too deep", nested(257, QString("deep"))},
        {"an invalid date", QVariantMap{{"d", QDateTime()}}},
        {"a date beyond year 999999", QVariantList{inYear(1000000)}},
        {"a date before year -999999", QVariantList{inYear(-1000001)}},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(PropertyList::writeXml(c.value).has_value()) << c.what;
        // toXml signals a refusal with empty bytes.
        EXPECT_TRUE(PropertyList::toXml(c.value).isEmpty()) << c.what;
    }
    // The limits themselves are written.
    EXPECT_TRUE(PropertyList::writeXml(QVariantList{inYear(999999), inYear(-999998)}).has_value());
}

// Whole-second dates in years 1 to 9999 keep the four-digit form without a fraction; milliseconds
// add three digits, year 10000 gets five digits, and before year 1 the written year counts a year
// 0, so QDate's -1 is written 0000 and -45 is written -0044.
TEST(PropertyList, DatesOnAWholeSecondInTheCommonYearsKeepThePublishedForm)
{
    const struct
    {
        QDateTime value;
        const char *text;
    } cases[] = {
        {QDateTime(QDate(2026, 3, 1), QTime(8, 0, 0), Qt::UTC), "<date>2026-03-01T08:00:00Z</date>"},
        {QDateTime(QDate(1, 1, 1), QTime(0, 0, 0), Qt::UTC), "<date>0001-01-01T00:00:00Z</date>"},
        {QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC), "<date>9999-12-31T23:59:59Z</date>"},
        {QDateTime(QDate(2026, 3, 1), QTime(8, 0, 0, 7), Qt::UTC), "<date>2026-03-01T08:00:00.007Z</date>"},
        {QDateTime(QDate(10000, 1, 1), QTime(0, 0, 0), Qt::UTC), "<date>10000-01-01T00:00:00Z</date>"},
        {QDateTime(QDate(-1, 1, 1), QTime(0, 0, 0), Qt::UTC), "<date>0000-01-01T00:00:00Z</date>"},
        {QDateTime(QDate(-45, 3, 15), QTime(12, 0, 0), Qt::UTC), "<date>-0044-03-15T12:00:00Z</date>"},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(PropertyList::toXml(c.value).contains(c.text)) << c.text << "\n"
                                                                   << PropertyList::toXml(c.value).toStdString();
    // Characters XML cannot hold stand in a processing instruction.
    EXPECT_TRUE(PropertyList::toXml(QString("a\x01\x02" "b") + QChar(0xd800))
                    .contains("<string>a<?tide-char 1 2?>b<?tide-char d800?></string>"));
}
