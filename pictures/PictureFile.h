#pragma once

// pictures/: reading picture files to show them, for the report engine and the picture viewer.
// It uses data/ (regular files only) and Qt Gui's image readers; no widgets.

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

namespace corvane {

// Reading a picture file to show it. A picture is read at the size it is shown at, never
// larger, so that a camera photo or a scanned drawing of any size shows without holding all its
// pixels: JPEG and PNG pictures are scaled while they are decoded; other kinds are decoded whole
// when that needs at most PictureMemoryLimit bytes and then reduced. What cannot be read that way
// is refused as too large; what the decoder cannot read is refused with its message.
struct PictureRead
{
    QImage image;   // null when the picture cannot be shown
    QSize fileSize; // the picture's own size, as it stands upright; invalid when unknown
    QString error;  // why it cannot be shown ("it is too large to show (…)", the decoder's words)
    bool tooLarge = false;
};

// The most memory a picture may take while it is decoded whole.
constexpr qint64 PictureMemoryLimit = qint64(1024) * 1024 * 1024;

// Reads the picture in `device` (open for reading, at the start of the picture) to fit within
// `shownAt` pixels, its proportions kept; a smaller picture comes at its own size.
PictureRead readPicture(QIODevice& device, const QSize& shownAt);

} // namespace corvane
