#pragma once
// Images made from views and texts.
#include <QImage>
#include <QSizeF>
#include <QString>

class QWidget;

class UIImageAddtion
{
public:
    // The view drawn into a transparent image of the given size at one pixel
    // per point, its top-left corner at the image's; a null image for no view
    // or an empty size.
    static QImage screenshotWithView(QWidget *view, const QSizeF &shotSize);

    // The QR symbol of a text (its UTF-8 bytes, error correction level M),
    // black modules on white with a quiet zone of four modules, drawn with as
    // many whole pixels per module as fit in the given side, and at least one
    // (a side smaller than the symbol gives a larger image). A null image for
    // an empty text or a text too long for a symbol.
    static QImage qrImageWithString(const QString &text, int side);
};
