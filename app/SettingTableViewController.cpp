#include "app/SettingTableViewController.h"

#include "common/MyNavgationView.h"

SettingTableViewController::SettingTableViewController(QObject *parent)
    : tide::ViewController(parent)
{
    setTitle(QStringLiteral("设置"));
}

SettingTableViewController::~SettingTableViewController() = default;

void SettingTableViewController::viewDidLoad()
{
    navigationItem()->setTitleView(new MyNavgationView(QRectF(0, 0, 100, 44), title()));
}
