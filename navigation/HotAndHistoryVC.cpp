#include "navigation/HotAndHistoryVC.h"

#include "platform/AnalyticsKit.h"

namespace {
const QString kPageName = QStringLiteral("HotAndHistoryVC");
}

HotAndHistoryVC::HotAndHistoryVC(QObject *parent)
    : tide::ViewController(parent)
{
    setTitle(QStringLiteral("搜索"));
}

HotAndHistoryVC::~HotAndHistoryVC() = default;

void HotAndHistoryVC::setHotWordsArray(const std::optional<QList<NavhotwordDatas>> &HotWordsArray)
{
    m_hotWordsArray = HotWordsArray;
}

void HotAndHistoryVC::setSearchArray(const std::optional<QList<SearchModesDatas>> &searchArray)
{
    m_searchArray = searchArray;
}

void HotAndHistoryVC::viewDidLoad()
{
}

void HotAndHistoryVC::viewWillAppear(bool animated)
{
    tide::ViewController::viewWillAppear(animated);
    tide::AnalyticsKit::beginLogPageView(kPageName);
}

void HotAndHistoryVC::viewWillDisappear(bool animated)
{
    tide::ViewController::viewWillDisappear(animated);
    tide::AnalyticsKit::endLogPageView(kPageName);
}
