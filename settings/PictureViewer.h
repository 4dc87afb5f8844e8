#pragma once

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QStringList>

class QPushButton;
class QWidget;

namespace corvane {

class ShopData;
struct SessionState;

// The area of the Image window that shows the picture: scaled to fit with its proportions kept,
// enlarged as well as reduced, drawn at the top-left corner.
class PictureArea : public QWidget
{
    Q_OBJECT
public:
    explicit PictureArea(QWidget* parent = nullptr);

    // The picture as read: a large picture is read at the size of the screen, its proportions
    // kept; pictureSize() is its own size, which the fitting works with.
    const QImage& picture() const { return m_picture; }
    QSize pictureSize() const { return m_size; }
    void setPicture(const QImage& picture, const QSize& ownSize = QSize());

    // Where the picture is drawn in the area now; empty without a picture.
    QRect drawnRect() const { return fitRect(m_size, size()); }

    // The fitting rule: a wide picture (w > h) takes the full width unless its height would then
    // exceed the area's; any other takes the full height unless its width would exceed the
    // area's. Sizes are truncated to whole pixels; the rectangle starts at (0, 0).
    static QRect fitRect(const QSize& picture, const QSize& area);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    QSize m_size;
    QPixmap m_scaled; // the picture at its drawn size
};

// The Image window: one picture file at a time, either the picture of the current tool
// ("Show Tool Picture") or the pictures listed in the current tool list's P_PICTURE, stepped
// through with two arrow buttons ("Display Pictures"). It is modeless and does not follow the
// current record: only those two commands load a new picture. OK and the close box only hide it;
// the picture, the list, the index and the arrows' visibility stay.
class PictureViewer : public QDialog
{
    Q_OBJECT
public:
    PictureViewer(ShopData& dataModule, SessionState& state, QWidget* parent = nullptr);

    PictureArea* Image1 = nullptr;
    QWidget* ButtonBar = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* PreviousButton = nullptr;
    QPushButton* NextButton = nullptr;

    // The main window's two commands. A load failure throws DataError with the loader's message
    // (the window is then not shown); an empty field changes nothing.
    void showToolPicture();
    void displayPictures();
    // The arrow buttons; a failure throws as above, after the index has moved.
    void nextPicture();
    void previousPicture();

    // Decodes the file into a new picture and shows it; the picture shown stays when it fails.
    // Throws DataError: "Unknown picture file extension (.%s)" (tested before the file is
    // opened), "Cannot open file %s", "Cannot read the picture in %s: …" for a name that is no
    // plain file (a pipe, a folder) or that cannot be decoded, "Cannot show the picture in %s:
    // it is too large …" for one too large to read at any size. A picture larger than the
    // screen is read at the size of the screen, so a photo or a drawing of any size shows.
    void LoadPicture(const QString& name);

    // The largest the picture is ever shown at, in pixels: the screen the window stands on.
    QSize largestShown() const;

    // A name holding '/' or '\' is used unchanged; any other is put after PicturePath.
    QString resolvePictureName(const QString& name) const;

    const QStringList& pictureList() const { return m_pictures; }
    int pictureIndex() const { return PictureIndex; }

    // The lines of a picture list: separated by CR LF (a bare LF or CR counts too), kept as they
    // are; an empty last line is no entry, empty lines elsewhere are.
    static QStringList pictureLines(const QString& text);
    // The extension of a file name without its dot, as written; empty when there is none.
    static QString extensionOf(const QString& fileName);
    // Whether a file with this extension (any letter case, without the dot) is a picture.
    static bool isPictureExtension(const QString& extension);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void step(int delta);
    void showWindow();

    ShopData& m_dm;
    SessionState& m_state;
    QStringList m_pictures;
    int PictureIndex = 0; // 1-based; 0 before the first "Display Pictures"
    bool m_placed = false;
};

} // namespace corvane
