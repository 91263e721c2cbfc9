#pragma once
// The folder the file chooser benchmarks open: 30 folders and 10 pictures,
// as a user's may hold.
#include <QChar>
#include <QDir>
#include <QFile>
#include <QString>

namespace bench {

inline void fillChooserFolder(const QString &path)
{
    for (int i = 0; i < 30; ++i)
        QDir().mkpath(path + QStringLiteral("/相册%1").arg(i, 2, 10, QChar('0')));
    for (int i = 0; i < 10; ++i) {
        QFile picture(path + QStringLiteral("/二维码%1.png").arg(i));
        picture.open(QIODevice::WriteOnly);
    }
}

} // namespace bench
