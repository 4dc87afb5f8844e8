#pragma once

// about/: the About window with its starfield, appearing labels and the version read from the
// program file, and the help window over Qt Help files. It uses ui/ and data/ only.

#include <QDialog>

class QFrame;
class QPushButton;

namespace corvane {

class ShopData;
struct SessionState;
class StarField;
class AppearingLabel;

// The About window: a starfield behind a black panel on which the product's name slides in,
// then its version ("Ver " and the file version stamped into the file `corvane`). Every opening
// plays both again.
class AboutWindow : public QDialog
{
    Q_OBJECT
public:
    AboutWindow(ShopData& dataModule, SessionState& state, QWidget* parent = nullptr);

    StarField* Starfield1 = nullptr;
    QFrame* Panel1 = nullptr;
    AppearingLabel* AppearingLabel1 = nullptr; // name and notice
    AppearingLabel* AppearingLabel2 = nullptr; // "Ver " and the version
    QPushButton* OKButton = nullptr;

    static const QString FirstLabelText;

    // The file the version is read from, named without a folder so that the program folder,
    // the working directory and PATH are searched.
    QString VersionFile = QStringLiteral("corvane");

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startShow();
    void AppearingLabel1Arrived();
    void OKButtonClick();
};

} // namespace corvane
