#pragma once

#include "main/ShopFolder.h"

#include <QDialog>
#include <functional>

class QCommandLinkButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;

namespace corvane {

// The window that chooses the shop: shown at the first start of an installed program (or when
// the shop used last is gone) and by File, Open Shop... It offers four ways to a shop:
//   open a shop folder        checked first; what it lacks is named
//   create a new empty shop   the databases made in a chosen folder, as `corvane-db create`
//   make a demo shop          a demo shop in an empty folder, as `corvane-db demo`, with progress
//   use a PostgreSQL server   a connection string, tried before it is accepted, and the folder
//                             of the shop's tool library and pictures
// The dialog is accepted once a shop is ready; choice() then says which. Failures are shown in
// the message box and the dialog stays open.
class ShopDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Purpose { FirstStart, Switch };

    struct Choice
    {
        QString folder; // the shop folder, absolute
        QString server; // the connection string of a server shop; empty for a folder shop
    };

    // `settingsInShop`: the program keeps settings.mdb in the shop folder (a portable program).
    // `programFolder` finds the help file. `note`, when not empty, is shown above the choices
    // (why the shop used last cannot be opened).
    ShopDialog(Purpose purpose, bool settingsInShop, const QString& programFolder,
               const QString& note = {}, QWidget* parent = nullptr);

    const Choice& choice() const { return m_choice; }

    // The four choices, as their buttons run them once a folder has been chosen. True when the
    // shop is ready and the dialog accepted.
    bool openFolder(const QString& dir);
    bool createShop(const QString& dir);
    bool makeDemo(const QString& dir);
    bool useServer(const QString& address, const QString& filesFolder);

    QLabel* HeadingLabel = nullptr;
    QLabel* IntroLabel = nullptr;
    QLabel* NoteLabel = nullptr;
    QCommandLinkButton* OpenFolderButton = nullptr;
    QCommandLinkButton* NewShopButton = nullptr;
    QCommandLinkButton* DemoShopButton = nullptr;
    QCommandLinkButton* ServerButton = nullptr;
    QGroupBox* ServerBox = nullptr;
    QLineEdit* ServerEdit = nullptr;
    QLineEdit* FilesFolderEdit = nullptr;
    QPushButton* BrowseButton = nullptr;
    QPushButton* ConnectButton = nullptr;
    QLabel* StatusLabel = nullptr;
    QPushButton* HelpButton = nullptr;
    QPushButton* CancelButton = nullptr;

signals:
    // The demo shop's progress window has been shown (tests look at it).
    void progressShown(QProgressDialog* progress);

private:
    QString askFolder(const QString& caption);
    void fitHeight(int width);
    // Runs `work` on a thread of its own while the window keeps answering; `work` catches what
    // it throws itself.
    void runAside(const std::function<void()>& work);
    void setBusy(bool busy, const QString& status = {});
    void finish(const QString& folder, const QString& server = {});

    ShopFolder::Needs m_needs;
    QString m_programFolder;
    Choice m_choice;
};

} // namespace corvane
