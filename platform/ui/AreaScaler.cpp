#include "platform/ui/AreaScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tide {

QSize scaledSize(const QSize &fullSize, double factor)
{
    if (fullSize.isEmpty() || !(factor < 1))
        return fullSize;
    // A side that is a whole number of pixels, give or take the error of
    // the multiplication, is not rounded up past it.
    const auto side = [factor](int full) { return int(std::clamp<double>(std::ceil(full * factor - 1e-7), 1, full)); };
    return QSize(side(fullSize.width()), side(fullSize.height()));
}

double coveringFactor(const QSize &fullSize, const QSize &needed)
{
    if (needed.isEmpty() || fullSize.isEmpty())
        return 1;
    return std::min(1.0,
                    std::max(double(needed.width()) / fullSize.width(), double(needed.height()) / fullSize.height()));
}

// Coordinates along each direction are counted in parts of which a part
// of the whole (a source pixel, or half of one when the source is halved)
// has as many as the target has pixels, and a target pixel as many as the
// source has parts (its extent): source pixel x spans [x * unit *
// targetWidth, min((x + 1) * unit, extentX) * targetWidth), target pixel X
// spans [X * extentX, (X + 1) * extentX). A source pixel weighs in a target
// pixel by the parts they share; the weights of a target pixel add up to
// extentX across and extentY down, its sums to its average times their
// product.
AreaScaler::AreaScaler(const QSize &source, const QSize &target, int channels)
    : AreaScaler(source, target, channels, source)
{
}

AreaScaler::AreaScaler(const QSize &source, const QSize &target, int channels, const QSize &whole)
    : m_sourceWidth(source.width())
    , m_sourceHeight(source.height())
    , m_targetWidth(target.width())
    , m_targetHeight(target.height())
    , m_channels(channels)
{
    // A side is halved when the whole's is longer (libjpeg's halving
    // rounds up: 321 pixels give 161, the last standing for one).
    const auto halved = [](int side, int wholeSide) { return wholeSide > side && (wholeSide + 1) / 2 == side; };
    m_unitX = halved(source.width(), whole.width()) ? 2 : 1;
    m_unitY = halved(source.height(), whole.height()) ? 2 : 1;
    m_extentX = m_unitX == 2 ? whole.width() : m_sourceWidth;
    m_extentY = m_unitY == 2 ? whole.height() : m_sourceHeight;
    m_same = source == target && m_unitX == 1 && m_unitY == 1;
    if (m_same || target.isEmpty())
        return;
    const size_t width = size_t(m_targetWidth);
    m_firstColumn.resize(width);
    m_columns.resize(width);
    m_weightAt.resize(width);
    const qint64 pixelParts = m_unitX * m_targetWidth; // of one source pixel
    for (qint64 x = 0; x < m_targetWidth; ++x) {
        const qint64 from = x * m_extentX, to = from + m_extentX;
        const qint64 first = from / pixelParts, last = std::min((to - 1) / pixelParts, m_sourceWidth - 1);
        m_firstColumn[size_t(x)] = int(first);
        m_columns[size_t(x)] = int(last - first + 1);
        m_weightAt[size_t(x)] = int(m_weights.size());
        for (qint64 column = first; column <= last; ++column) {
            const qint64 start = std::max(from, column * pixelParts);
            const qint64 end = std::min(to, std::min((column + 1) * m_unitX, m_extentX) * m_targetWidth);
            m_weights.push_back(quint32(end - start));
        }
    }
    m_rowSums.assign(width * size_t(channels), 0);
    m_sums.assign(width * size_t(channels), 0);
    m_nextSums.assign(width * size_t(channels), 0);
    m_out.assign(width * size_t(channels), 0);
}

template <int Channels>
void AreaScaler::sumRow(const uchar *row)
{
    quint64 *sum = m_rowSums.data();
    const quint32 *weights = m_weights.data();
    for (qint64 x = 0; x < m_targetWidth; ++x, sum += Channels) {
        const uchar *in = row + size_t(m_firstColumn[size_t(x)]) * Channels;
        const quint32 *weight = weights + m_weightAt[size_t(x)];
        quint64 s[Channels] = {};
        for (int k = m_columns[size_t(x)]; k > 0; --k, in += Channels, ++weight) {
            for (int c = 0; c < Channels; ++c)
                s[c] += quint64(*weight) * in[c];
        }
        for (int c = 0; c < Channels; ++c)
            sum[c] = s[c];
    }
}

const uchar *AreaScaler::addRow(const uchar *row)
{
    if (m_sourceRow >= m_sourceHeight)
        return nullptr;
    ++m_sourceRow;
    if (m_same)
        return row;
    switch (m_channels) {
    case 1:
        sumRow<1>(row);
        break;
    case 4:
        sumRow<4>(row);
        break;
    default:
        for (qint64 x = 0; x < m_targetWidth; ++x) {
            for (int c = 0; c < m_channels; ++c) {
                quint64 s = 0;
                for (int k = 0; k < m_columns[size_t(x)]; ++k)
                    s += quint64(m_weights[size_t(m_weightAt[size_t(x)] + k)])
                        * row[size_t(m_firstColumn[size_t(x)] + k) * size_t(m_channels) + size_t(c)];
                m_rowSums[size_t(x) * size_t(m_channels) + size_t(c)] = s;
            }
        }
    }
    // The source row spans [from, to) down; the target row under way ends
    // at `end`. A row across its end weighs in the next one for the rest.
    const qint64 from = qint64(m_sourceRow - 1) * m_unitY * m_targetHeight;
    const qint64 to = std::min(qint64(m_sourceRow) * m_unitY, m_extentY) * m_targetHeight;
    const qint64 end = qint64(m_targetRow + 1) * m_extentY;
    const size_t count = m_rowSums.size();
    if (to <= end) {
        const quint64 weight = quint64(to - from);
        for (size_t i = 0; i < count; ++i)
            m_sums[i] += weight * m_rowSums[i];
        if (to < end)
            return nullptr;
        completeRow();
        return m_out.data();
    }
    const quint64 here = quint64(end - from), next = quint64(to - end);
    for (size_t i = 0; i < count; ++i) {
        m_sums[i] += here * m_rowSums[i];
        m_nextSums[i] = next * m_rowSums[i];
    }
    completeRow();
    m_sums.swap(m_nextSums);
    return m_out.data();
}

void AreaScaler::completeRow()
{
    const quint64 total = quint64(m_extentX) * quint64(m_extentY);
    const size_t count = m_sums.size();
    for (size_t i = 0; i < count; ++i) {
        m_out[i] = uchar((m_sums[i] + total / 2) / total);
        m_sums[i] = 0;
    }
    ++m_targetRow;
}

} // namespace tide
