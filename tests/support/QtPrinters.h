#pragma once
// How GoogleTest shows Qt's values in a failure: texts as text (UTF-8, in
// quotes), bytes with the unprintable ones escaped, sizes, points,
// rectangles, colours, addresses, dates, times, JSON values and pictures as
// one reads them, rather than as the bytes of the objects. GoogleTest finds
// these by the value's type, in containers and optionals too. Every test
// file gets them with GoogleTest's own header, whose printers include
// gtest/internal/custom/gtest-printers.h, which tests/support provides and
// which includes this header.
#include <iosfwd>

class QByteArray;
class QChar;
class QColor;
class QDate;
class QDateTime;
class QImage;
class QJsonArray;
class QJsonObject;
class QJsonValue;
class QLatin1String;
class QMargins;
class QPixmap;
class QPoint;
class QPointF;
class QRect;
class QRectF;
class QSize;
class QSizeF;
class QString;
class QStringView;
class QTime;
class QUrl;
class QVariant;

void PrintTo(const QString &value, std::ostream *os);
void PrintTo(QStringView value, std::ostream *os);
void PrintTo(QLatin1String value, std::ostream *os);
void PrintTo(const QChar &value, std::ostream *os);
void PrintTo(const QByteArray &value, std::ostream *os);
void PrintTo(const QSize &value, std::ostream *os);
void PrintTo(const QSizeF &value, std::ostream *os);
void PrintTo(const QPoint &value, std::ostream *os);
void PrintTo(const QPointF &value, std::ostream *os);
void PrintTo(const QRect &value, std::ostream *os);
void PrintTo(const QRectF &value, std::ostream *os);
void PrintTo(const QMargins &value, std::ostream *os);
void PrintTo(const QColor &value, std::ostream *os);
void PrintTo(const QUrl &value, std::ostream *os);
void PrintTo(const QDate &value, std::ostream *os);
void PrintTo(const QTime &value, std::ostream *os);
void PrintTo(const QDateTime &value, std::ostream *os);
void PrintTo(const QVariant &value, std::ostream *os);
void PrintTo(const QJsonValue &value, std::ostream *os);
void PrintTo(const QJsonObject &value, std::ostream *os);
void PrintTo(const QJsonArray &value, std::ostream *os);
void PrintTo(const QImage &value, std::ostream *os);
void PrintTo(const QPixmap &value, std::ostream *os);
