// The real-world check of the picture loader's reader and decoders: every
// PNG, JPEG and GIF under a folder (TIDE_PICTURE_TREE; tests/compare-pictures.sh
// runs it over /usr/share) goes through the loader's checks and decoding
// at full size and through Qt's readers alone (asked to turn a photo as its
// orientation says); both must give the same size and the same pixels, and the loader must refuse none that Qt reads
// and that is within its limits. Without the variable there is nothing to
// walk.
#include "platform/pictures/ImageLoader.h"
#include "platform/pictures/PictureDecoder.h"
#include "platform/pictures/PictureFetcher.h"
#include "platform/pictures/PictureReader.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>

using namespace tide;

TEST(PictureTree, EveryPictureUnderTheFolderDecodesAsQtAloneDecodesIt)
{
    const QString root = qEnvironmentVariable("TIDE_PICTURE_TREE");
    if (root.isEmpty())
        GTEST_SKIP() << "no folder given (TIDE_PICTURE_TREE; see tests/compare-pictures.sh)";
    std::map<QByteArray, int> same;
    int files = 0, notReadByQt = 0, otherFormat = 0, overLimits = 0;
    QStringList refused, failed, differing;
    qint64 qtNs = 0, loaderNs = 0;
    QDirIterator walk(root, {"*.png", "*.jpg", "*.jpeg", "*.gif", "*.PNG", "*.JPG", "*.JPEG", "*.GIF"}, QDir::Files,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        ++files;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ++notReadByQt;
            continue;
        }
        const QByteArray bytes = file.readAll();
        QElapsedTimer clock;
        clock.start();
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        QImage qt;
        const bool read = reader.read(&qt);
        qtNs += clock.nsecsElapsed();
        if (!read || qt.isNull()) {
            ++notReadByQt;
            continue;
        }
        const QByteArray format = PictureReader::format(bytes);
        if (format.isEmpty()) {
            ++otherFormat; // read by Qt, but neither PNG, JPEG nor GIF inside
            continue;
        }
        if (bytes.size() > PictureFetcher::kMaxFileBytes
            || qint64(qt.width()) * qt.height() * 4 > ImageLoader::kMaxDecodedBytes) {
            ++overLimits;
            continue;
        }
        clock.restart();
        const PictureReader::Prepared prepared = PictureReader::walkAndTrim(bytes, ImageLoader::kMaxDecodedBytes);
        if (!prepared.isValid()) {
            refused << path;
            continue;
        }
        const PictureDecoder::Result ours = PictureDecoder::decode(prepared, prepared.size);
        loaderNs += clock.nsecsElapsed();
        if (ours.outcome != PictureDecoder::Outcome::Decoded) {
            failed << path;
            continue;
        }
        // The pixels alone: Qt's picture also carries the colour space its
        // file names, which nothing here paints by.
        QImage theirs = qt.convertToFormat(ours.image.format());
        theirs.setColorSpace(QColorSpace());
        if (ours.image.size() != qt.size() || ours.image != theirs) {
            differing << path;
            continue;
        }
        same[format] += 1;
    }
    std::printf("%d files under %s: %d PNG, %d JPEG, %d GIF the same through the loader as through Qt alone;\n"
                "%d not read by Qt, %d in other formats, %d over the loader's limits;\n"
                "%lld refused by the loader, %lld not decoded by it, %lld with other pixels or size\n"
                "Qt alone %.1f s, the loader %.1f s\n",
                files, qPrintable(root), same["png"], same["jpeg"], same["gif"], notReadByQt, otherFormat, overLimits,
                static_cast<long long>(refused.size()), static_cast<long long>(failed.size()),
                static_cast<long long>(differing.size()), double(qtNs) / 1e9, double(loaderNs) / 1e9);
    for (const QStringList *list : {&refused, &failed, &differing}) {
        for (const QString &path : *list)
            std::printf("  %s: %s\n",
                        list == &refused      ? "refused"
                            : list == &failed ? "not decoded"
                                              : "differs",
                        qPrintable(path));
    }
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_TRUE(differing.isEmpty());
}
