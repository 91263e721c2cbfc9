// The push part of the application delegate: the pending payload and the
// tab it selects.
#include "app/AppDelegate.h"

#include "app/AnimateTabbarView.h"
#include "app/LogCategories.h"
#include "common/NSStringAddition.h"
#include "platform/services/PushService.h"
#include "platform/ui/PhoneApp.h"
#include "platform/ui/TabBarController.h"

#include <QLoggingCategory>
#include <QVariantList>

namespace {
// How far ahead a push that arrived in front is shown again.
constexpr qint64 kForwardDelayMs = 20000;

tide::Text textOf(const QVariantMap &dic, const char *key)
{
    const QVariant value = dic.value(QString::fromLatin1(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}
} // namespace

void AppDelegate::getpushdataWithDIC(const QVariantMap &dic)
{
    // Each call replaces the whole pending payload: a key missing from this element leaves its
    // field empty, even if an earlier push had set it.
    PushActionDatas data;
    data.typeData = textOf(dic, "type");
    data.detailTypeData = textOf(dic, "detailtype");
    data.codeData = textOf(dic, "code");
    m_pushData = data;
}

void AppDelegate::handlepushInThisView()
{
    // With no pending payload or an empty type, nothing is selected and the payload stays as it
    // was.
    if (!m_pushData || NSStringAddition::isEmpty(m_pushData->typeData))
        return;
    const QString type = *m_pushData->typeData;
    // Type "0" selects no tab, and the payload is dropped, so a later call returns at the first
    // test.
    if (type == QStringLiteral("0")) {
        // Returns no value when the key is absent or holds a null; any other value goes through
        // toString(), so a number 2 in the payload comes back as "2".
        m_pushData.reset();
        return;
    }
    const int tab = tide::intValue(type);
    // Only types 1 to 4 choose a tab; any other value returns and leaves the payload pending.
    if (tab < 1 || tab > 4)
        return;
    // The animated bar takes the 1-based tag and the tab bar a 0-based index: type "3" gives tag 3
    // and index 2. Both are null-checked.
    if (m_animatetabbar)
        m_animatetabbar->setG_selectedTag(tab);
    if (m_tabBar)
        m_tabBar->setSelectedIndex(tab - 1);
}

// ---- Device token and receiving ----

tide::Text AppDelegate::tokenText(const QByteArray &deviceToken)
{
    QString text = tide::PushService::tokenDescription(deviceToken);
    // The platform's description of the token has its spaces removed before
    // NSStringAddition::deleleKuoHao gets it.
    text.replace(QStringLiteral(" "), QString());
    return NSStringAddition::deleleKuoHao(text);
}

void AppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(tide::PhoneApp &,
                                                                              const QByteArray &deviceToken)
{
    m_token = tokenText(deviceToken);
    // Only the fact of registering is logged, never the token kept in m_token.
    qCInfo(lcAppPush) << "registered for pushes";
}

void AppDelegate::applicationDidReceiveRemoteNotification(tide::PhoneApp &app, const QVariantMap &payload)
{
    const QVariantList actions = payload.value(QStringLiteral("action")).toList();
    // Only the last entry of the payload's "action" list is used; an absent or empty list gives an
    // empty map, so the pending data then has no type.
    const QVariantMap element = actions.isEmpty() ? QVariantMap() : actions.last().toMap();
    qCInfo(lcAppPush) << "push received";
    qCDebug(lcAppPush) << "push payload" << element;
    if (app.isActive())
        anNOtifiFormRemotoNotify(payload);
    getpushdataWithDIC(element);
}

void AppDelegate::anNOtifiFormRemotoNotify(const QVariantMap &payload)
{
    const QVariant alert = payload.value(QStringLiteral("aps")).toMap().value(QStringLiteral("alert"));
    tide::Text body;
    if (alert.isValid() && !alert.isNull())
        body = alert.toString();
    // Key and value are both "RemotoPush", the key the receipt table maps to the push alert.
    scheduleNotice(kForwardDelayMs, body, QStringLiteral("RemotoPush"), QStringLiteral("RemotoPush"));
}
