#include "packages/ManageViewController.h"

#include "common/MyNavgationView.h"
#include "platform/Fonts.h"
#include "platform/View.h"

#include <QLabel>
#include <QVBoxLayout>

ManageViewController::ManageViewController(QObject *parent)
    : tide::ViewController(parent)
{
    setTitle(QStringLiteral("流量办理"));
}

void ManageViewController::viewDidLoad()
{
    navigationItem()->setTitleView(new MyNavgationView(QRectF(0, 0, 200, 44), title()));
    auto *label = new QLabel(title());
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(tide::Fonts::system(20));
    auto *layout = new QVBoxLayout(view());
    layout->addWidget(label);
}
