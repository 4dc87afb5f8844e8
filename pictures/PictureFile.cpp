#include "pictures/PictureFile.h"

#include <QIODevice>
#include <QImageReader>
#include <algorithm>
#include <climits>
#include <cstring>

namespace corvane {

namespace {

constexpr qint64 Megabyte = 1024 * 1024;
// Pictures up to this size are decoded whole and then reduced. Above it, a read that scales
// while it decodes is tried first, allowed this much: a decoder that cannot keep to it holds
// the whole picture, and is given its chance to read it whole afterwards.
constexpr qint64 ScaledReadLimit = 256 * Megabyte;

// The image reader's allocation limit holds for the whole program; one read raises it for
// itself and puts it back. The reader counts every picture at four bytes a pixel, whatever it
// holds.
class AllocationLimit
{
public:
    explicit AllocationLimit(qint64 pixels) : m_saved(QImageReader::allocationLimit())
    {
        if (m_saved == 0) return; // no limit at all
        const qint64 megabytes = (pixels * 4 + Megabyte - 1) / Megabyte + 1;
        QImageReader::setAllocationLimit(int(std::clamp<qint64>(megabytes, m_saved, INT_MAX)));
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(m_saved); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

private:
    int m_saved;
};

qint64 decodedBytes(const QSize& size, QImage::Format format)
{
    int bits = 32;
    if (format != QImage::Format_Invalid)
        bits = std::max(1, int(QImage::toPixelFormat(format).bitsPerPixel()));
    const qint64 line = (qint64(size.width()) * bits + 31) / 32 * 4;
    return line * size.height();
}

// `size` reduced to fit within `box`, proportions kept; unchanged when it fits already.
QSize fitted(const QSize& size, const QSize& box)
{
    if (size.width() <= box.width() && size.height() <= box.height()) return size;
    QSize to = size.scaled(box, Qt::KeepAspectRatio);
    return to.expandedTo(QSize(1, 1));
}

// Reduces a picture, each row of the result from the rows of the picture that fall on it, so
// that only the picture as decoded and those few rows in full colour are held at a time.
QImage shrink(const QImage& source, const QSize& to)
{
    const int w = source.width();
    const int h = source.height();
    QImage out(to, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return out;
    for (int ty = 0; ty < to.height(); ++ty) {
        const int y0 = int(qint64(ty) * h / to.height());
        const int y1 = std::max(y0 + 1, int(qint64(ty + 1) * h / to.height()));
        const QImage row =
            source.copy(0, y0, w, std::min(y1, h) - y0)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                .scaled(to.width(), 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (row.isNull()) return QImage();
        std::memcpy(out.scanLine(ty), row.constScanLine(0), size_t(to.width()) * 4);
    }
    return out;
}

QString sizeText(const QSize& size)
{
    return QStringLiteral("%1 × %2 pixels").arg(size.width()).arg(size.height());
}

} // namespace

PictureRead readPicture(QIODevice& device, const QSize& shownAt)
{
    PictureRead result;
    const qint64 start = device.pos();
    const QSize box = shownAt.expandedTo(QSize(1, 1));

    QImageReader reader(&device);
    reader.setAutoTransform(true);
    const QSize stored = reader.size(); // as stored, before its rotation is applied
    if (!stored.isValid() || stored.isEmpty()) {
        // A kind of picture that does not tell its size before it is decoded.
        AllocationLimit limit(PictureMemoryLimit / 4);
        result.image = reader.read();
        if (result.image.isNull()) {
            result.error = reader.errorString();
            return result;
        }
        result.fileSize = result.image.size();
        const QSize to = fitted(result.image.size(), box);
        if (to != result.image.size()) result.image = shrink(result.image, to);
        return result;
    }
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    result.fileSize = turned ? stored.transposed() : stored;
    const QSize target = fitted(stored, turned ? box.transposed() : box);
    const qint64 wholeBytes = decodedBytes(stored, reader.imageFormat());

    // JPEG scales while it decodes; PNG does too, though slowly and not for pictures of few
    // colours, so it is left to it only when the whole picture would take much memory.
    const QByteArray kind = reader.format().toLower();
    const QImage::Format format = reader.imageFormat();
    const bool fewColours = format == QImage::Format_Mono || format == QImage::Format_MonoLSB ||
                            format == QImage::Format_Indexed8;
    const bool scalesWhileDecoding =
        kind == "jpeg" || kind == "jpg" || (wholeBytes > ScaledReadLimit && !fewColours);
    if (target != stored && scalesWhileDecoding &&
        reader.supportsOption(QImageIOHandler::ScaledSize)) {
        {
            AllocationLimit limit(ScaledReadLimit / 4);
            reader.setScaledSize(target);
            result.image = reader.read();
        }
        if (!result.image.isNull()) return result;
        // This decoder holds the whole picture to scale it: read it whole below.
    }
    if (wholeBytes > PictureMemoryLimit) {
        result.tooLarge = true;
        result.error =
            QStringLiteral("it is too large to show (%1)").arg(sizeText(result.fileSize));
        return result;
    }
    if (!device.seek(start)) {
        result.error = device.errorString();
        return result;
    }
    QImageReader whole(&device);
    whole.setAutoTransform(true);
    {
        AllocationLimit limit(qint64(stored.width()) * stored.height());
        result.image = whole.read();
    }
    if (result.image.isNull()) {
        result.error = whole.errorString();
        return result;
    }
    const QSize to = fitted(result.image.size(), box);
    if (to != result.image.size()) {
        result.image = shrink(result.image, to);
        if (result.image.isNull()) {
            result.tooLarge = true;
            result.error =
                QStringLiteral("it is too large to show (%1)").arg(sizeText(result.fileSize));
        }
    }
    return result;
}

} // namespace corvane
