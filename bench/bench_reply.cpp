// One package-balance reply of 50 items, as the portal sends it: the XML walk,
// Base64 and decryption of the message, JSON parsing and the conversion into
// the totals record and its item records.
#include "service/JsonValue.h"
#include "service/NSDataAES256.h"
#include "service/SoapXmlParseHelper.h"

#include <QVariantList>
#include <QVariantMap>
#include <benchmark/benchmark.h>

namespace {

const QString kKey = QStringLiteral("Kq3vP9xZ2mL7wR4t");

struct Item
{
    tide::Text type, scope, id, name, allUse, hasUse, remainUse, unit, beginTime, endTime, remark, enable;
};

struct Totals
{
    tide::Text allUse, hasUse, payBeginTime, payEndTime, remainUse, time, todayUse, unit;
    std::vector<Item> items;
};

QString replyOf50Items()
{
    QVariantList items;
    for (int i = 0; i < 50; ++i) {
        items.append(QVariantMap{
            {"type", QString::number(i % 20)}, {"scope", QString::number(i % 4)},
            {"id", QStringLiteral("2026121415301200%1").arg(i, 4, 10, QLatin1Char('0'))},
            {"name", QStringLiteral("国内通用流量包%1").arg(i)}, {"alluse", "1024.00"}, {"hasuse", 300.5 + i},
            {"remainuse", "723.50"}, {"unit", "MB"}, {"begintime", "2026-12-01"}, {"endtime", "2026-12-31"},
            {"remark", QStringLiteral("每月1日生效，当月有效")}, {"enable", "1"}});
    }
    const QVariantMap balance{{"alluse", "51200.00"}, {"hasuse", "15025.00"}, {"paybegintime", "2026-12-01"},
                              {"payendtime", "2026-12-31"}, {"remainuse", "36175.00"},
                              {"time", "2026-12-14 10:00:00"}, {"todayuse", "-1"}, {"unit", "MB"},
                              {"pitems", items}};
    const QString message = *NSDataAES256::AES256EncryptWithPlainText(*tide::JsonValue::write(balance, true), kKey);
    return "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
           "<ns1:downResponse xmlns:ns1=\"http://service.portal.yunze.example\"><ns1:out>"
           "<ns1:key></ns1:key><ns1:code>1</ns1:code><ns1:message>"
        + message
        + "</ns1:message><ns1:servertime>2026-12-14 10:00:00</ns1:servertime>"
          "</ns1:out></ns1:downResponse></soap:Body></soap:Envelope>";
}

template <class R>
auto field(tide::Text R::*member)
{
    return [member](R &r, const tide::Text &v) { r.*member = v; };
}

Totals convert(const tide::JsonValue &json)
{
    using tide::jsonMember;
    Totals totals;
    tide::readJsonMembers(totals, json, tide::MissingMember::Absent, jsonMember(u"alluse", field(&Totals::allUse)),
                          jsonMember(u"hasuse", field(&Totals::hasUse)),
                          jsonMember(u"paybegintime", field(&Totals::payBeginTime)),
                          jsonMember(u"payendtime", field(&Totals::payEndTime)),
                          jsonMember(u"remainuse", field(&Totals::remainUse)),
                          jsonMember(u"time", field(&Totals::time)), jsonMember(u"todayuse", field(&Totals::todayUse)),
                          jsonMember(u"unit", field(&Totals::unit)));
    if (const tide::JsonValue *items = json.member(u"pitems")) {
        for (const tide::JsonValue &e : items->elements()) {
            Item item;
            tide::readJsonMembers(
                item, e, tide::MissingMember::NullText, jsonMember(u"type", field(&Item::type)),
                jsonMember(u"scope", field(&Item::scope)), jsonMember(u"id", field(&Item::id)),
                jsonMember(u"name", field(&Item::name)), jsonMember(u"alluse", field(&Item::allUse)),
                jsonMember(u"hasuse", field(&Item::hasUse)), jsonMember(u"remainuse", field(&Item::remainUse)),
                jsonMember(u"unit", field(&Item::unit)), jsonMember(u"begintime", field(&Item::beginTime)),
                jsonMember(u"endtime", field(&Item::endTime)), jsonMember(u"remark", field(&Item::remark)),
                jsonMember(u"enable", field(&Item::enable)));
            if (tide::intValue(tide::formatObject(item.type)) <= 19)
                totals.items.push_back(std::move(item));
        }
    }
    return totals;
}

void BM_PackageBalanceReply(benchmark::State &state)
{
    const QString reply = replyOf50Items();
    for (auto _ : state) {
        const auto record = SoapXmlParseHelper::SoapMessageResultXml(reply);
        const tide::Text plain = NSDataAES256::AES256DecryptWithCiphertext(record->SOAPXMLDataMessage(), kKey);
        const auto json = tide::JsonValue::parse(plain);
        Totals totals = convert(*json);
        if (totals.items.size() != 50)
            state.SkipWithError("wrong item count");
        benchmark::DoNotOptimize(totals);
    }
    state.SetLabel(QStringLiteral("%1-byte reply").arg(reply.toUtf8().size()).toStdString());
}
BENCHMARK(BM_PackageBalanceReply)->Unit(benchmark::kMicrosecond);

// The stages on their own, to see where a reply's time goes.
void BM_Stage_XmlWalk(benchmark::State &state)
{
    const QString reply = replyOf50Items();
    for (auto _ : state)
        benchmark::DoNotOptimize(SoapXmlParseHelper::SoapMessageResultXml(reply));
}
BENCHMARK(BM_Stage_XmlWalk)->Unit(benchmark::kMicrosecond);

void BM_Stage_Decrypt(benchmark::State &state)
{
    const tide::Text message = SoapXmlParseHelper::SoapMessageResultXml(replyOf50Items())->SOAPXMLDataMessage();
    for (auto _ : state)
        benchmark::DoNotOptimize(NSDataAES256::AES256DecryptWithCiphertext(message, kKey));
}
BENCHMARK(BM_Stage_Decrypt)->Unit(benchmark::kMicrosecond);

void BM_Stage_JsonAndRecords(benchmark::State &state)
{
    const tide::Text message = SoapXmlParseHelper::SoapMessageResultXml(replyOf50Items())->SOAPXMLDataMessage();
    const tide::Text plain = NSDataAES256::AES256DecryptWithCiphertext(message, kKey);
    for (auto _ : state)
        benchmark::DoNotOptimize(convert(*tide::JsonValue::parse(plain)));
}
BENCHMARK(BM_Stage_JsonAndRecords)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
