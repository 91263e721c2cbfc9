// The push part of the application delegate: the pending payload and the
// tab it selects.
#include "app/AppDelegate.h"

#include "app/AnimateTabbarView.h"
#include "common/NSStringAddition.h"
#include "platform/TabBarController.h"

namespace {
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
    PushActionDatas data;
    data.typeData = textOf(dic, "type");
    data.detailTypeData = textOf(dic, "detailtype");
    data.codeData = textOf(dic, "code");
    m_pushData = data;
}

void AppDelegate::handlepushInThisView()
{
    if (!m_pushData || NSStringAddition::isEmpty(m_pushData->typeData))
        return;
    const QString type = *m_pushData->typeData;
    if (type == QStringLiteral("0")) {
        m_pushData.reset();
        return;
    }
    const int tab = tide::intValue(type);
    if (tab < 1 || tab > 4)
        return;
    if (m_animatetabbar)
        m_animatetabbar->setG_selectedTag(tab);
    if (m_tabBar)
        m_tabBar->setSelectedIndex(tab - 1);
}
