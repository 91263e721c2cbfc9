#pragma once
// Fixtures for the navigation tab's tests: a private sandbox with a fresh
// database, the manual scheduler, a phone-sized window, rows put straight
// into the store, and the counted events read back.
#include "TestSupport.h"

#include "platform/Text.h"
#include "platform/ui/CollectionView.h"
#include "store/HistoryWebDatas.h"
#include "store/ManageDatasPort.h"
#include "store/NavCardModelDatas.h"
#include "store/NavCardSortDatas.h"
#include "store/NavhotwordDatas.h"
#include "store/SearchModesDatas.h"
#include "store/WebSiteListDatas.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace navtest {

// Rows as the portal would have sent them.
NavCardSortDatas card(const QString &id, const QString &name, const QString &seq, const tide::Text &show = {});
NavCardModelDatas entry(const QString &mtype, const QString &viewtype, const QString &name,
                        const QString &link = {});
WebSiteListDatas site(const QString &id, const QString &type, const QString &parent, const QString &title,
                      const QString &url, const QString &hot = QStringLiteral("0"));
HistoryWebDatas visit(const QString &url, const QString &title, const QString &count,
                      const QString &date = QStringLiteral("2024-03-15 09:00:00"));
SearchModesDatas engine(const QString &id, const QString &name, const QString &type);
NavhotwordDatas hotWord(const QString &word, const QString &type, const QString &level);
ManageDatasPort promotion(const QString &code, const QString &address, const QString &ptype = QStringLiteral("K0"));

void store(const QList<NavCardSortDatas> &cards);
void store(const QList<NavCardModelDatas> &entries);
void store(const QList<WebSiteListDatas> &sites);
void store(const QList<HistoryWebDatas> &visits);
void store(const QList<SearchModesDatas> &engines);
void store(const QList<NavhotwordDatas> &words);
void store(const QList<ManageDatasPort> &promotions);

// The counted events since the test began: name and attributes (without the
// count).
struct Event
{
    QString name;
    QVariantMap attributes;
};
QList<Event> events(const QString &name = {});

// A click on a widget, as the finger does it.
void tap(QWidget *widget, QPointF at = QPointF(-1, -1));
// Runs the event loop until the condition holds (false after the time-out).
using tide::test::waitFor;
// Lets the scheduler run.
void advance(qint64 ms);

class NavTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<tide::test::TempSandbox> sandbox;
    std::unique_ptr<QWidget> window;
};

} // namespace navtest
