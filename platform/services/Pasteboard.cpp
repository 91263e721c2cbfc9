/*
 * Wraps the application clipboard as one shared pasteboard; text in and text out.
 */
#include "platform/services/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tide {

Pasteboard &Pasteboard::generalPasteboard()
{
    static Pasteboard board;
    return board;
}

void Pasteboard::setString(const QString &text)
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

Text Pasteboard::string() const
{
    auto *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return std::nullopt;
    const QMimeData *data = clipboard->mimeData();
    // No clipboard, no data or no text all give an absent Text rather than an empty string.
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

} // namespace tide
