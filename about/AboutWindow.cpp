/*
 * Builds the fixed-size About dialog: a starfield filling it, a black panel above the stars, two
 * sliding labels on the panel and an OK button. Each show made by the program centres the dialog,
 * starts the stars and slides the name in. The version is read from the program file and slid in
 * below only when the name's arrived signal fires. Hiding the dialog or pressing OK stops the
 * stars, so they run only while the dialog is up.
 */
#include "about/AboutWindow.h"

#include "about/AppearingLabel.h"
#include "about/FileVersion.h"
#include "about/StarField.h"
#include "ui/Placement.h"

#include <QFrame>
#include <QHideEvent>
#include <QPushButton>
#include <QShowEvent>

namespace corvane {

// The line breaks lay the name out on three centred lines; startShow turns them into spaces for
// the accessible name.
const QString AboutWindow::FirstLabelText =
    QStringLiteral("Corvane\nTool lists for\nCNC machining");

namespace {

QFont sansSerif(int pixels, bool bold)
{
    // The style hint lets Qt pick some sans-serif face when no family of that name is installed;
    // pixel sizes keep the text fitting the fixed label boxes.
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

AboutWindow::AboutWindow(ShopData&, SessionState&, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("About"));
    // Only the title, system menu and close button are requested, so the dialog gets no minimise
    // or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(269, 218);

    // Made first so that the panel and button, created later as siblings, stack above it.
    Starfield1 = new StarField(this);
    Starfield1->setGeometry(0, 0, 269, 218);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAccessibleName(QStringLiteral("Name and version"));
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setGeometry(56, 24, 165, 85);
    Panel1->setAutoFillBackground(true);
    QPalette black = Panel1->palette();
    black.setColor(QPalette::Window, Qt::black);
    Panel1->setPalette(black);

    // Each label gets its place both as geometry and as home, so setHome also records this
    // rectangle's size as the least size a growing label keeps.
    const auto makeLabel = [this](const QString& name, const QRect& place, const QColor& colour,
                                  const QFont& font) {
        auto* label = new AppearingLabel(Panel1);
        label->setObjectName(name);
        label->setGeometry(place);
        label->setHome(place.topLeft());
        label->setAlignment(Qt::AlignCenter);
        label->setFont(font);
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, Qt::black);
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
        // The style sheet of the program would otherwise repaint the labels its own way.
        label->setStyleSheet(QStringLiteral("background: black; color: %1;").arg(colour.name()));
        return label;
    };
    AppearingLabel1 = makeLabel(QStringLiteral("AppearingLabel1"), QRect(4, 1, 154, 60),
                                QColor(Qt::red), sansSerif(16, true));
    AppearingLabel2 = makeLabel(QStringLiteral("AppearingLabel2"), QRect(44, 64, 44, 16),
                                QColor(0, 255, 255), sansSerif(13, false));
    // "Ver 2.0.0.0" is wider than the label's designed 44 pixels: it grows to the right.
    AppearingLabel2->setGrowsWithText(true);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setAccessibleName(QStringLiteral("OK"));
    OKButton->setGeometry(96, 188, 75, 25);
    OKButton->setDefault(true);

    connect(AppearingLabel1, &AppearingLabel::arrived, this, &AboutWindow::AppearingLabel1Arrived);
    connect(OKButton, &QPushButton::clicked, this, &AboutWindow::OKButtonClick);
}

void AboutWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows that come from the window system, such as restoring the window, leave the animation
    // where it is; the same holds for hides below.
    if (!event->spontaneous()) {
        ui::centreOnScreen(this);
        startShow();
    }
}

void AboutWindow::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous()) return;
    // The version slides in again next time; the stars stand still while nobody sees them, and
    // a name still on its way stops there.
    AppearingLabel1->disappear();
    AppearingLabel2->disappear();
    Starfield1->stop();
}

void AboutWindow::startShow()
{
    Starfield1->start();
    // Keeps the version hidden until the name has arrived again.
    AppearingLabel2->disappear();
    AppearingLabel1->setText(FirstLabelText);
    AppearingLabel1->setAccessibleName(
        QString(FirstLabelText).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    AppearingLabel1->appear();
}

void AboutWindow::AppearingLabel1Arrived()
{
    // When no stamped version is found, the label reads just "Ver ".
    const QString text = QStringLiteral("Ver ") + programFileVersion(VersionFile);
    AppearingLabel2->setText(text);
    AppearingLabel2->setAccessibleName(text);
    AppearingLabel2->appear();
}

void AboutWindow::OKButtonClick()
{
    Starfield1->stop();
    accept();
}

} // namespace corvane
