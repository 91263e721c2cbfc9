// The reminders' part of the application delegate: the arming flags, the
// timer's tick, the threshold tests, the notices and their alerts.
#include "app/AppDelegate.h"

#include "app/AnimateTabbarView.h"
#include "app/LogCategories.h"
#include "common/NSStringAddition.h"
#include "platform/Settings.h"
#include "platform/services/LocalNotification.h"
#include "platform/services/LocalNotificationCenter.h"
#include "platform/services/SystemBrowser.h"
#include "platform/threads/Clock.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/TabBarController.h"
#include "service/ChargePortModels.h"
#include "service/UserFlowUsagePortModels.h"
#include "store/BVDataUsageDB.h"
#include "store/BVEncryptionKeyStore.h"
#include "store/KeyStoreKeys.h"
#include "store/UserFlowUsageDatas.h"

#include <QLoggingCategory>
#include <QPointer>

namespace {

// How far ahead a reminder is scheduled.
constexpr qint64 kNoticeDelayMs = 5000;

// The alert tags of the received reminders.
enum AlertTag { LowFlowAlert = 300, LowPageAlert = 301, FlowUsedUpAlert = 302, PageUsedUpAlert = 303,
                // The tags set on the alerts, which alertViewClickedButtonAtIndex reads back to
                // choose the flag and the action.
                BeyondAlert = 505, PushAlert = 508 };

// A stored figure as the tests compare it: 32-bit floating point, 0 when
// absent.
float number(const char *key)
{
    const tide::Text value = BVEncryptionKeyStore::stored(key);
    // A missing key reads as 0, which every test below that needs a figure above 0 rejects.
    return value ? tide::floatValue(*value) : 0.0f;
}

// A threshold the user set to 0: the dialogs say "填0代表不提醒", so such a
// threshold raises no low notice (the used-up notices still come).
bool remindsNever(const QString &threshold)
{
    // "0" and "0.0" both count as never; an empty threshold is caught by the callers' isEmpty
    // tests first.
    return tide::floatValue(threshold) == 0.0f;
}

// The process-wide tick count.
int g_tickCount = 0;

} // namespace

void AppDelegate::setflag(int index, quint8 value)
{
    // An index outside 0 to kFlagCount-1 is ignored.
    if (index < 0 || index >= kFlagCount)
        return;
    m_flag[size_t(index)] = value;
}

quint8 AppDelegate::flag(int index) const
{
    // An index out of range reads as 0, the same as a disarmed flag.
    if (index < 0 || index >= kFlagCount)
        return 0;
    return m_flag[size_t(index)];
}

// ---- The tick ----

void AppDelegate::queryDatasAndSendIfSendNotification()
{
    qCDebug(lcReminders) << "reminder tick" << g_tickCount;
    ++g_tickCount;
    ++m_reminderTicks;

    ChargePortModels::userWithSuccess(
        [](const ChargePortDatas &) { qCDebug(lcReminders) << "balance query: success"; },
        [](const QString &why) { qCInfo(lcReminders) << "balance query: failure" << why; });
    // Of the two replies, only the package one touches stored figures, through
    // getMainMealfromMeals; the balance reply is only logged.
    UserFlowUsagePortModels::userFlowUsageFlowWithSuccess(
        [](const UserFlowAll &all) {
            qCDebug(lcReminders) << "package-balance query: success";
            UserFlowUsageDatas::getMainMealfromMeals(all.pltems);
        },
        [](const QString &, const QString &) {}, 1);

    // The tests run at once on what earlier replies stored.
    SendPageNotification();
    // The flow pair runs only when realTimes is stored as exactly "1"; the page pair runs on every
    // tick.
    if (BVEncryptionKeyStore::stored(tide::keys::realTimes) == QStringLiteral("1"))
        SendFlowNotification();
    // Both figures missing gives 0 > 0, so no notice.
    if (number(tide::keys::beyondFlownew) > number(tide::keys::beyondFlowlast))
        beyondFlowNotificaition();
}

// ---- The pairs ----

void AppDelegate::SendPageNotification()
{
    // Flags 1 and 3 arm the low and used-up balance notices in turn: each one that fires disarms
    // itself and arms the other. Both can fire in one tick: with threshold "5" and balance "0",
    // the low test passes (0 < 5), flag 3 is armed, the used-up test passes (0 <= 0.00001), and
    // flag 1 is armed again.
    if (flag(1) == 1 && selectIfChangePage()) {
        moneyNoti();
        setflag(1, 0);
        setflag(3, 1);
    }
    if (flag(3) == 1 && selectIfChangePage1()) {
        moneyNoti1();
        setflag(3, 0);
        setflag(1, 1);
    }
}

void AppDelegate::SendFlowNotification()
{
    // The same handshake for flow, with flag 0 for low and flag 2 for used up.
    if (flag(0) == 1 && selectIfChangeFlow()) {
        changeNotion();
        setflag(0, 0);
        setflag(2, 1);
    }
    if (flag(2) == 1 && selectIfChangeFlow1()) {
        changeNotion1();
        setflag(2, 0);
        setflag(0, 1);
    }
}

// ---- The tests ----

void AppDelegate::recomputeUsable()
{
    // Summing the stored items also moves the beyond-package figures on, as
    // a new reply does; a test only reads, so they are put back afterwards
    // and the beyond-package comparison still sees the last reply.
    const tide::Text beyondNew = BVEncryptionKeyStore::stored(tide::keys::beyondFlownew);
    const tide::Text beyondLast = BVEncryptionKeyStore::stored(tide::keys::beyondFlowlast);
    const QList<UserFlowUsageDatas> main =
        UserFlowUsageDatas::getMainMealfromMeals(BVDataUsageDB::sharedBVDataUsageDB().queryMyFlowsTable());
    UserFlowUsageDatas::getNowCanUsePercentageForMainMeals(main);
    // A figure is written back only when the summing changed it, so an unchanged store is not
    // written.
    if (BVEncryptionKeyStore::stored(tide::keys::beyondFlownew) != beyondNew)
        BVEncryptionKeyStore::storeOrRemove(beyondNew, tide::keys::beyondFlownew);
    if (BVEncryptionKeyStore::stored(tide::keys::beyondFlowlast) != beyondLast)
        BVEncryptionKeyStore::storeOrRemove(beyondLast, tide::keys::beyondFlowlast);
}

bool AppDelegate::selectIfChangeFlow()
{
    // The usable figures are recomputed from the stored table before any of them is read.
    recomputeUsable();
    if (!BVEncryptionKeyStore::stored(tide::keys::flowNowCanAllUse))
        return false;
    const tide::Text type = BVEncryptionKeyStore::stored(tide::keys::useFlowType);
    const tide::Text threshold = BVEncryptionKeyStore::stored(tide::keys::useFlowNow);
    if (!NSStringAddition::isEmpty(type) && !NSStringAddition::isEmpty(threshold)) {
        if (remindsNever(*threshold))
            return false;
        const float limit = tide::floatValue(*threshold);
        // Type 1 compares megabytes and type 2 the percentage: with type 2, threshold "50" and 30%
        // usable, 30 <= 50 passes. Any other type never reminds.
        switch (tide::intValue(*type)) {
        case 1:
            return number(tide::keys::flowNowCanAllUse) <= limit;
        case 2:
            return number(tide::keys::flowNowCanAllUsePersent) <= limit;
        default:
            return false;
        }
    }
    // No threshold set: 10 MB.
    const float usable = number(tide::keys::flowNowCanAllUse);
    // A usable figure of 0 or less fails here and is left to the used-up test; exactly 10 passes.
    return usable > 0.0f && usable <= 10.0f;
}

bool AppDelegate::selectIfChangeFlow1()
{
    // Both totals must be stored, checked before the recompute.
    if (!BVEncryptionKeyStore::stored(tide::keys::flowAllUse) || !BVEncryptionKeyStore::stored(tide::keys::flowHasUse))
        return false;
    recomputeUsable();
    // Only a usable figure below 0 by the margin counts, so exactly 0 passes neither this test nor
    // the default low test.
    return number(tide::keys::flowNowCanAllUse) <= -0.00001f;
}

bool AppDelegate::selectIfChangePage()
{
    const tide::Text balance = BVEncryptionKeyStore::stored(tide::keys::pageAllUse);
    const tide::Text threshold = BVEncryptionKeyStore::stored(tide::keys::usePageNow);
    // The comparison is strict here, unlike flow's <=: balance "10" with threshold "10" gives no
    // notice. A set threshold with no balance falls through to the default, where the balance
    // reads as 0 and fails.
    if (balance && !NSStringAddition::isEmpty(threshold))
        return !remindsNever(*threshold) && tide::floatValue(*balance) < tide::floatValue(*threshold);
    // No threshold set: 10 yuan. A missing balance reads as 0.
    const float money = number(tide::keys::pageAllUse);
    return money > 0.0f && money <= 10.0f;
}

bool AppDelegate::selectIfChangePage1()
{
    if (!BVEncryptionKeyStore::stored(tide::keys::pageAllUse))
        return false;
    // A balance of 0 or less passes, and so does anything up to 0.00001; a missing balance never
    // passes.
    return number(tide::keys::pageAllUse) <= 0.00001f;
}

// ---- The notices ----

QString AppDelegate::lowFlowText()
{
    const tide::Text type = BVEncryptionKeyStore::stored(tide::keys::useFlowType);
    const tide::Text threshold = BVEncryptionKeyStore::stored(tide::keys::useFlowNow);
    if (NSStringAddition::isEmpty(type) || NSStringAddition::isEmpty(threshold))
        return QStringLiteral("您的剩余流量已不足10M，请您及时订购加油包以免产生额外资费。");
    // Type "1" reads as megabytes; any other type reads as a percentage.
    if (*type == QStringLiteral("1"))
        return QStringLiteral("您的剩余流量已不足%1M，请您及时订购加油包以免产生额外资费").arg(*threshold);
    return QStringLiteral("您的剩余流量已不足%1%，请您及时订购加油包以免产生额外资费").arg(*threshold);
}

QString AppDelegate::lowPageText()
{
    const tide::Text threshold = BVEncryptionKeyStore::stored(tide::keys::usePageNow);
    if (NSStringAddition::isEmpty(threshold))
        return QStringLiteral("您的余额已不足10元，请您及时充值以免停机");
    return QStringLiteral("您的余额已不足%1元，请您及时充值以免停机").arg(*threshold);
}

void AppDelegate::scheduleNotice(qint64 delayMs, const tide::Text &body, const QString &key, const QString &value)
{
    tide::LocalNotification notice;
    // The fire date is the moment of scheduling plus the delay: 5 seconds for reminders, 20
    // seconds for a forwarded push.
    notice.fireDate = tide::Clock::now().addMSecs(delayMs);
    notice.timeZone = tide::Clock::zone();
    notice.soundName = tide::LocalNotification::defaultSoundName;
    notice.alertBody = body;
    // In front the badge keeps its count; behind, each notice counts one up.
    if (!tide::PhoneApp::instance().isActive())
        ++m_iconNumber;
    // In front, a notice carries the same count as the one before it.
    notice.applicationIconBadgeNumber = m_iconNumber;
    // The single key is what the receipt table matches on.
    notice.userInfo = {{key, value}};
    qCInfo(lcReminders) << "notice" << key << "badge" << m_iconNumber;
    tide::LocalNotificationCenter::instance().scheduleLocalNotification(notice);
}

void AppDelegate::changeNotion()
{
    scheduleNotice(kNoticeDelayMs, lowFlowText(), QStringLiteral("flowkey"), QStringLiteral("flow"));
}

void AppDelegate::changeNotion1()
{
    scheduleNotice(kNoticeDelayMs, QStringLiteral("您的剩余流量已不足0M，请您及时订购加油包以免产生额外资费。"),
                   QStringLiteral("flowkey1"), QStringLiteral("flow1"));
}

void AppDelegate::moneyNoti()
{
    scheduleNotice(kNoticeDelayMs, lowPageText(), QStringLiteral("moneykey"), QStringLiteral("money"));
}

void AppDelegate::moneyNoti1()
{
    scheduleNotice(kNoticeDelayMs, QStringLiteral("您的余额已不足0元，请您及时充值以免停机！"),
                   QStringLiteral("moneykey1"), QStringLiteral("money1"));
}

void AppDelegate::beyondFlowNotificaition()
{
    // The figure is printed with one decimal: 12.34 gives "12.3".
    const QString body = tide::cformat("您的流量使用已超出套餐%.1fM，请您及时订购加油包以免产生额外资费",
                                       double(number(tide::keys::beyondFlownew)));
    scheduleNotice(kNoticeDelayMs, body, QStringLiteral("beyondFlowkey"), QStringLiteral("beyondFlow"));
}

// ---- Log-out ----

void AppDelegate::stopReminders()
{
    if (m_timer)
        m_timer->setFireDateDistantFuture();
    tide::LocalNotificationCenter::instance().cancelAllLocalNotifications();
}

// ---- Receipt ----

void AppDelegate::applicationDidReceiveLocalNotification(tide::PhoneApp &app,
                                                         const tide::LocalNotification &notification)
{
    struct Kind
    {
        const char *key;
        const char *title;
        bool bodyIsTitle;
        const char *other;
        int tag;
    };
    // The first kind whose key is in the notice's userInfo wins and returns; a notice with no
    // known key shows no alert.
    static const Kind kinds[] = {
        {"flowkey", "流量提醒：", false, "流量订购", LowFlowAlert},
        {"flowkey1", "流量提醒：", false, "流量订购", FlowUsedUpAlert},
        {"moneykey", "余额提醒：", false, "话费充值", LowPageAlert},
        {"moneykey1", "余额提醒：", false, "话费充值", PageUsedUpAlert},
        {"beyondFlowkey", nullptr, true, "流量订购", BeyondAlert},
        {"RemotoPush", "潮汐助手消息通知", false, "立即前往", PushAlert},
    };
    const QString body = notification.alertBody.value_or(QString());
    for (const Kind &kind : kinds) {
        if (!notification.userInfo.contains(QString::fromLatin1(kind.key)))
            continue;
        // Only the beyond-package kind shows the notice's body as the title, with a fixed hint as
        // the message.
        const QString title = kind.bodyIsTitle ? body : QString::fromUtf8(kind.title);
        const QString message =
            kind.bodyIsTitle ? QStringLiteral("提示：实际流量使用情况，请以潮汐助手首页查询结果为准！") : body;
        auto *alert = new tide::AlertView(title, message, QStringLiteral("我知道了"), {QString::fromUtf8(kind.other)});
        alert->setTag(kind.tag);
        // The QPointer lets a click after the delegate is gone do nothing.
        QPointer<AppDelegate> self(this);
        alert->setClickedHandler([self](tide::AlertView *shown, int index) {
            if (self)
                self->alertViewClickedButtonAtIndex(shown->tag(), index);
        });
        alert->show();
        if (!app.isActive())
            app.setApplicationIconBadgeNumber(qMax(0, app.applicationIconBadgeNumber() - 1));
        return;
    }
}

void AppDelegate::alertViewClickedButtonAtIndex(int alertTag, int buttonIndex)
{
    switch (alertTag) {
    case LowFlowAlert:
    case FlowUsedUpAlert:
        // Either button disarms the flag: once a low-flow alert is seen, flag 0 is 0 and flag 2
        // was armed when the notice fired, so only the used-up notice can follow.
        setflag(alertTag == LowFlowAlert ? 0 : 2, 0);
        if (buttonIndex == 1)
            gotoDinggouJiaYouBao();
        break;
    case LowPageAlert:
    case PageUsedUpAlert:
        setflag(alertTag == LowPageAlert ? 1 : 3, 0);
        if (buttonIndex == 1)
            gotoChongzhi();
        break;
    case BeyondAlert:
        // Only index 1, the "other" button, acts; "我知道了" only closes the alert.
        if (buttonIndex == 1)
            gotoDinggouJiaYouBao();
        break;
    case PushAlert:
        if (buttonIndex == 1)
            handlepushInThisView();
        break;
    default:
        break;
    }
}

void AppDelegate::gotoDinggouJiaYouBao()
{
    // Tab index 1 and animated tag 2 name the same tab, in 0-based and 1-based terms.
    show();
    if (m_tabBar)
        m_tabBar->setSelectedIndex(1);
    if (m_animatetabbar)
        m_animatetabbar->setG_selectedTag(2);
}

void AppDelegate::gotoChongzhi()
{
    // The pay page's address comes from the loaded settings file.
    tide::SystemBrowser::openURL(tide::Settings::instance().payPageUrl());
}
