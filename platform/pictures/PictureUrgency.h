#pragma once
// How soon the picture of an address is wanted, as the picture loader tells
// its downloads and its work beside the main thread (PictureFetcher,
// PictureJobs): the lower, the sooner. Asked on the main thread each time a
// download or a thread may take the next picture, so that it is as the
// screen is then, not as it was when the picture was asked for.
#include <QString>
#include <QtGlobal>
#include <functional>
#include <limits>

namespace tide {

struct PictureUrgency
{
    // A view shows it on the screen now, or a caller waits for it without a
    // view.
    static constexpr qint64 kOnScreen = 0;
    // From 1 up: its views lie that many points off the screen (the nearest
    // of them), so that the rows next to the screen come first.
    // Its views are hidden, or in no window shown.
    static constexpr qint64 kHidden = std::numeric_limits<qint64>::max() / 2;
    // No view shows it and nobody waits for it any more: not fetched.
    static constexpr qint64 kUnwanted = std::numeric_limits<qint64>::max();

    using Of = std::function<qint64(const QString &address)>;
};

} // namespace tide
