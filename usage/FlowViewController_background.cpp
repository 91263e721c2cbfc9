// The usage tab's background work: the store version check, the push-token
// upload, the downloads that fill the other tabs' tables, the device report
// and the usage statistics.
#include "usage/FlowViewController.h"

#include "app/AppDelegate.h"
#include "common/NSStringAddition.h"
#include "platform/Text.h"
#include "platform/services/DeviceInfo.h"
#include "service/GetVersion.h"
#include "service/ManageFlowPortModels.h"
#include "service/MyKeyChainHelper.h"
#include "service/NavCardModelPortModels.h"
#include "service/NavCardSortPortModels.h"
#include "service/NavhotwordPortModels.h"
#include "service/RecommendNewFavorable.h"
#include "service/SearchModesPortModels.h"
#include "service/WebSiteListPortModels.h"
#include "service/submitDeviceInfoPortMoels.h"
#include "service/uploadTokenPortModels.h"
#include "service/uploadUserActionPortModels.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"
#include "store/UsageStatistics.h"
#include "usage/LogCategories.h"

#include <QDebug>

void FlowViewController::jianCeVersion()
{
    // The look-up answers later without holding up the tab; the red dot
    // follows the answer. Versions compare by their numbers ("1.10" is newer
    // than "1.9"), and no answer from the store ("1.0.0") is never newer.
    QPointer<FlowViewController> self(this);
    GetVersion::getCurrenVersion(
        [self](const QString &store) {
            // The flag is stored as "1" or "0" even if the tab has gone; only the redraw waits on
            // the tab still existing.
            const bool newer = GetVersion::isNewerVersion(store, NSStringAddition::getMyVersion());
            BVEncryptionKeyStore::store(newer ? QStringLiteral("1") : QStringLiteral("0"),
                                        tide::keys::verSionUpddataHongDian);
            if (self)
                self->showRedDot();
        },
        this);
}

void FlowViewController::uploadToken()
{
    // A stored "1" marks a token already accepted: after one success nothing is sent again, while
    // a failure leaves the flag unset so the next call retries.
    if (BVEncryptionKeyStore::stored(tide::keys::isUploadToken) == QStringLiteral("1"))
        return;
    AppDelegate *app = AppDelegate::sharedDelegate();
    // With no app delegate the token counts as absent, and an empty or missing token ends the call
    // without sending anything.
    const tide::Text token = app ? app->Token() : std::nullopt;
    if (NSStringAddition::isEmpty(token))
        return;
    uploadTokenPortModels::uploadTokenWithTokenData(
        *token,
        [](const QString &reply) {
            qCDebug(lcUsage).noquote() << QStringLiteral("**Token*success***%1****").arg(reply);
            BVEncryptionKeyStore::store(QStringLiteral("1"), tide::keys::isUploadToken);
        },
        [](const QString &error) {
            qCInfo(lcUsage).noquote() << QStringLiteral("**Token*failure***%1****").arg(error);
        });
}

void FlowViewController::updateRecommadDatasWithType(const QString &type)
{
    // The entry asks for one type's items changed since that type's stored update time; with no
    // stored time it sends an empty string. The success callback ignores the returned list.
    const QVariantMap entry{
        {QStringLiteral("lastupdatetime"),
         RecommendNewFavorable::getLastUpdataTimeWithType(type).value_or(QString())},
        {QStringLiteral("updatetype"), type},
    };
    RecommendNewFavorable::recommendNewFavorableWithSuccess(
        [](const QList<ManageDatasPort> &) {},
        [](const QString &error) { qCInfo(lcUsage).noquote() << QStringLiteral("recommend%1").arg(error); },
        QVariantList{entry});
}

void FlowViewController::startCatalogueDownloads()
{
    ManageFlowPortModels::manageFlowWithSuccess([](const ManageFlowPortModels::Groups &) {}, [](const QString &) {});
    // Four separate requests, in the order Y, A, P, K, each carrying a one-entry list for its own
    // type.
    for (const char *type : {"Y", "A", "P", "K"})
        updateRecommadDatasWithType(QString::fromLatin1(type));
}

void FlowViewController::startNavigationDownloads()
{
    // These five downloads start together in no fixed order; their callbacks only log or do
    // nothing, so none of them changes this controller.
    WebSiteListPortModels::WebSiteListWithSuccess([](const QList<WebSiteListDatas> &) { qCDebug(lcUsage) << "123"; },
                                                  [](const QString &) { qCInfo(lcUsage) << "456"; });
    SearchModesPortModels::SearchModesWithSuccess([](const QList<SearchModesDatas> &) {},
                                                  [](const QString &) { qCInfo(lcUsage) << "gggggy"; });
    NavCardSortPortModels::NavCardSortWithSuccess(
        [](const QList<NavCardSortDatas> &) { qCDebug(lcUsage) << "ykkkkky"; },
        [](const QString &) { qCInfo(lcUsage) << "nnnnnkky"; });
    NavCardModelPortModels::NavCardModelWithSuccess([](const QList<NavCardModelDatas> &) {}, [](const QString &) {});
    NavhotwordPortModels::NavhotwordWithSuccess([](const QList<NavhotwordDatas> &) {}, [](const QString &) {});
}

QString FlowViewController::resolutionText()
{
    const QSize screen = tide::DeviceInfo::screenSize();
    const qreal scale = tide::DeviceInfo::scale();
    // Logical size times scale, in device pixels: 320 by 568 at scale 2 gives
    // "640.000000*1136.000000", since %f prints six decimals.
    return tide::cformat("%f*%f", double(screen.width() * scale), double(screen.height() * scale));
}

void FlowViewController::submitDeviceInfo()
{
    const QString number = QString::fromLatin1(tide::keychain::submitDeviceNuber);
    const QString version = QString::fromLatin1(tide::keychain::submitDeviceVersion);
    const QString usename = QString::fromLatin1(tide::keychain::usename);
    const tide::Text sentFor = MyKeyChainHelper::getValueWithService(number);
    // The report is skipped only when a stored number exists, equals the stored user name and the
    // stored version equals the running version; a new user, a new version or no record sends it
    // again.
    if (sentFor && sentFor == MyKeyChainHelper::getValueWithService(usename) &&
        MyKeyChainHelper::getValueWithService(version) == NSStringAddition::getMyVersion())
        return;

    // Both markers are cleared before the request, so a failed send leaves no record and the next
    // call tries again.
    MyKeyChainHelper::deleteWithService(version);
    MyKeyChainHelper::deleteWithService(number);
    submitDeviceInfoPortMoels::submitDeviceInfoWithFenBianLv(
        resolutionText(),
        [number, version, usename](const QString &) {
            // The marker takes the user name as read at the moment of success, together with the
            // running version.
            MyKeyChainHelper::saveValue(MyKeyChainHelper::getValueWithService(usename), number);
            MyKeyChainHelper::saveValue(NSStringAddition::getMyVersion(), version);
        },
        [](const QString &) {});
}

void FlowViewController::uploadUserActions()
{
    // What the upload carried is taken off the table once the portal accepts
    // it; counts made meanwhile (this appearance's own) stay for the next day.
    uploadUserActionPortModels::uploadPendingUserActions([](const QString &) {}, [](const QString &) {});
}

void FlowViewController::storeUsersActionInDBWithViewCode(const QString &code)
{
    // The code names the page being counted; the details page, for one, passes "2".
    tide::UsageStatistics::storeUsersActionInDBWithViewCode(code);
}
