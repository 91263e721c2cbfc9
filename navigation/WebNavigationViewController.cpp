#include "navigation/WebNavigationViewController.h"

#include "common/MyNavgationView.h"
#include "platform/Fonts.h"
#include "platform/View.h"

#include <QLabel>
#include <QVBoxLayout>

WebNavigationViewController::WebNavigationViewController(QObject *parent)
    : tide::ViewController(parent)
{
    setTitle(QStringLiteral("网址导航"));
}

void WebNavigationViewController::viewDidLoad()
{
    navigationItem()->setTitleView(new MyNavgationView(QRectF(0, 0, 200, 44), title()));
    auto *label = new QLabel(title());
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(tide::Fonts::system(20));
    auto *layout = new QVBoxLayout(view());
    layout->addWidget(label);
}
