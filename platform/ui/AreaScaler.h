#pragma once
// Pictures made smaller, on any thread, with nothing of Qt's but QSize: the
// one down-scaler, of the program's own decoders, of the code scanner and of
// the views (ShownPicture). Its averages are those of Qt's smooth scaling
// but for the rounding.
//
// AreaScaler takes the rows of a picture top to bottom, as a decoder gives
// them, and gives the rows of the smaller picture as they are complete, each
// pixel the exact average of the area of the larger one it covers: pixels
// cut by its edges count for the part inside. The rows hold `channels` bytes
// a pixel, each averaged on its own (a premultiplied ARGB pixel's four
// bytes, or one grey byte), rounded to the nearest. Only the sums of one row
// of the smaller picture and the part of the next one are kept.
#include <QSize>
#include <QtGlobal>
#include <vector>

namespace tide {

// The size of a picture of fullSize scaled by `factor`, its shape kept:
// each side rounded up, at least one pixel and at most its own. The one
// rule by which the program sizes a picture it makes smaller.
QSize scaledSize(const QSize &fullSize, double factor);

// The factor at which a picture of fullSize covers `needed` in both
// directions: at most 1, and 1 for an empty `needed`.
double coveringFactor(const QSize &fullSize, const QSize &needed);

class AreaScaler
{
public:
    // From rows of `source` to a picture of `target`, no larger in either
    // direction, of `channels` (1 to 4) bytes a pixel.
    AreaScaler(const QSize &source, const QSize &target, int channels);
    // The same, where `source` is a picture of `whole` halved along the
    // sides on which it is about half as long (its side the whole's halved,
    // rounded up, as libjpeg halves): each of its pixels stands for two of
    // the whole's, but the last of an odd side, which stands for one and
    // weighs half. The averages are those of the whole's areas.
    AreaScaler(const QSize &source, const QSize &target, int channels, const QSize &whole);

    // Takes the next row of the source; returns the row of the target it
    // completes (target.width() pixels, valid until the next call), or null
    // while the row is not complete. The rows past the source's last are
    // ignored.
    const uchar *addRow(const uchar *row);
    // Whether source and target are of one size: every row comes back as
    // it is.
    bool passesRowsThrough() const { return m_same; }

private:
    template <int Channels>
    void sumRow(const uchar *row);
    void completeRow();

    // Along each direction the source's pixels span `unit` parts of the
    // whole (1, or 2 for a halved side), but the last, which may span
    // fewer; the source spans `extent` parts in all.
    qint64 m_sourceWidth, m_sourceHeight, m_targetWidth, m_targetHeight;
    qint64 m_unitX = 1, m_unitY = 1, m_extentX = 0, m_extentY = 0;
    int m_channels;
    bool m_same;
    int m_sourceRow = 0;
    int m_targetRow = 0;
    // Of each target column: its first source column, its number of them,
    // and where their weights start in m_weights.
    std::vector<int> m_firstColumn, m_columns, m_weightAt;
    std::vector<quint32> m_weights;
    std::vector<quint64> m_rowSums;  // the source row, summed across
    std::vector<quint64> m_sums;     // of the target row under way
    std::vector<quint64> m_nextSums; // the part of the next target row
    std::vector<uchar> m_out;
};

} // namespace tide
