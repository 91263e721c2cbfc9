#pragma once
// The pictures of the promotion rows: the address as stored, its percent
// escapes removed, loaded over a placeholder.
#include "platform/Text.h"

#include <QPixmap>
#include <QString>

namespace tide {

class ImageView;

// The address with its percent escapes removed (as UTF-8); no text when the
// escapes do not make UTF-8 or there is no address.
Text unescapedPictureAddress(const Text &address);

// Shows the placeholder, then the picture once loaded; a failed load (or an
// address that does not decode) keeps the placeholder and is logged. A view
// given the address it was last given (a row filled again for a refresh)
// keeps what it shows, or waits for it as before.
void loadPromotionPicture(ImageView *view, const Text &address, const QPixmap &placeholder);

} // namespace tide
