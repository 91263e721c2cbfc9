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
#include <gtest/gtest.h>

using tide::PropertyList;

namespace {

QVariantMap richValue()
{
    QVariantMap nested;
    nested.insert("k", QString("v"));
    nested.insert("empty", QVariantMap());
    QVariantMap map;
    map.insert("text", QString("潮汐 & <tide>"));
    map.insert("empty", QString(""));
    map.insert("int", qlonglong(-42));
    map.insert("big", qlonglong(1) << 40);
    map.insert("real", 2.5);
    map.insert("yes", true);
    map.insert("no", false);
    map.insert("date", QDateTime(QDate(2026, 3, 1), QTime(8, 0, 0), Qt::UTC));
    map.insert("data", QByteArray("\x00\x01\xfe\xff", 4));
    map.insert("list", QVariantList{QString("a"), qlonglong(1), QVariantList{}});
    map.insert("nested", nested);
    return map;
}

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
    PropertyList::Format format{};
    const auto back = PropertyList::parse(PropertyList::toXml(value), &format);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(format, PropertyList::Format::Xml);
    EXPECT_EQ(back->toMap(), value);
    EXPECT_EQ(back->toMap().value("int").typeId(), QMetaType::LongLong);
    EXPECT_EQ(back->toMap().value("real").typeId(), QMetaType::Double);
}

TEST(PropertyList, XmlLayout)
{
    QVariantMap map;
    map.insert("b", QString("2"));
    map.insert("a", QString("1"));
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
    EXPECT_TRUE(PropertyList::toXml(QVariantMap()).contains("<dict/>"));
}

TEST_F(PlistFiles, ReadsWhatASecondWriterWrote)
{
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
    EXPECT_EQ(doc->object().value("value").toObject(), richJson());
}

TEST_F(PlistFiles, BinaryEdgeValues)
{
    // Long texts, non-ASCII texts, large and negative integers, many entries.
    QJsonObject many;
    for (int i = 0; i < 300; ++i)
        many.insert(QString("key%1").arg(i), QString(i % 2 ? "值%1" : "v%1").arg(QString(i, u'x')));
    many.insert("neg", -1);
    many.insert("max", double(9007199254740991LL));
    const QString file = path("many");
    ASSERT_TRUE(plisttools::writeWithPlistlib(file, QJsonDocument(many).toJson(), "binary"));
    const auto value = PropertyList::parse(fileBytes(file));
    ASSERT_TRUE(value.has_value());
    const QVariantMap map = value->toMap();
    EXPECT_EQ(map.size(), 302);
    EXPECT_EQ(map.value("key299").toString(), "值" + QString(299, u'x'));
    EXPECT_EQ(map.value("neg").toLongLong(), -1);
    EXPECT_EQ(map.value("max").toLongLong(), 9007199254740991LL);
}

TEST(PropertyList, MalformedInputIsRefused)
{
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

TEST(PropertyList, BinaryReferenceCyclesAreRefused)
{
    // Object 0: an array holding object 0.
    QByteArray b("bplist00");
    b += char(0xA1); // array of one
    b += char(0x00); // ref to object 0
    const int tableAt = b.size();
    b += char(8); // offset of object 0
    QByteArray trailer(32, '\0');
    trailer[6] = 1;  // offset size
    trailer[7] = 1;  // ref size
    trailer[15] = 1; // one object
    trailer[23] = 0; // top object
    trailer[31] = char(tableAt);
    b += trailer;
    EXPECT_FALSE(PropertyList::parseBinary(b).has_value());

    // The same list with the array holding a text instead reads.
    QByteArray ok("bplist00");
    ok += char(0xA1);
    ok += char(0x01);
    ok += char(0x51); // ASCII text of one character
    ok += 'x';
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
    QRandomGenerator random(20260301);
    int parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = seed;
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
    RecordProperty("parsed", parsed);
}

TEST(PropertyList, OpenStepText)
{
    const auto value = PropertyList::parseOpenStep(
        "/* comment */ { a = b; \"q\\\"t\" = \"line\\nnext\"; list = (1, \"two\", ); data = <0aff 10>; "
        "nested = { x = \"\\U6f6e\"; }; }");
    ASSERT_TRUE(value.has_value());
    const QVariantMap map = value->toMap();
    EXPECT_EQ(map.value("a").toString(), "b");
    EXPECT_EQ(map.value("q\"t").toString(), "line\nnext");
    EXPECT_EQ(map.value("list").toList(), (QVariantList{QString("1"), QString("two")}));
    EXPECT_EQ(map.value("data").toByteArray(), QByteArray("\x0a\xff\x10", 3));
    EXPECT_EQ(map.value("nested").toMap().value("x").toString(), "潮");
    // The strings-file form without braces.
    const auto strings = PropertyList::parse("userKey = \"138\";\nsignNum = 3;\n");
    ASSERT_TRUE(strings.has_value());
    EXPECT_EQ(strings->toMap().value("signNum").toString(), "3");
    EXPECT_FALSE(PropertyList::parseOpenStep("{ a = b }").has_value());
    EXPECT_FALSE(PropertyList::parseOpenStep("{ a = \"unterminated; }").has_value());
}
