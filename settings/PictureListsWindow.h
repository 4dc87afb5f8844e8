#pragma once

#include <QDialog>

class QPushButton;
class QWidget;

namespace corvane {

class ShopData;
struct SessionState;

namespace ui {
class DBMemo;
}

// The Picture Files window: a memo over one of two memo fields of the current tool list, the
// picture list P_PICTURE (mode 1, title "Picture Files", with "Find File") or the setup data
// P_SET_DATA (mode 2, title "Setup Data"). It is opened modally by a click on a cell of either
// column in the main window's program grid. "&Close" commits the tool list only when the text
// was changed; a failed commit is passed over in silence and the change stays pending.
class PictureListsWindow : public QDialog
{
    Q_OBJECT
public:
    PictureListsWindow(ShopData& dataModule, SessionState& state, QWidget* parent = nullptr);

    enum Mode { PictureList = 1, SetupData = 2 };

    // Which field the window edits; set before it is shown.
    int PictureFilesMode = PictureList;
    // The text was changed since the window was last shown (typing or "Find File").
    bool MemoChanged = false;

    ui::DBMemo* DBMemo1 = nullptr;
    QWidget* ButtonBar = nullptr;
    QPushButton* FindFileButton = nullptr;
    QPushButton* CloseButton = nullptr;

    // The mode for a program-grid column bound to `fieldName` (any letter case): 1 for
    // P_PICTURE, 2 for P_SET_DATA, 0 for any other.
    static int modeForField(const QString& fieldName);
    // Sets the mode for the column's field and shows the window modally; a column of another
    // field does nothing. The result of exec(), or -1 when nothing was shown.
    int openForField(const QString& fieldName);

    // The handlers of the two buttons.
    void FindFileClick();
    void CloseClick();

    // The filter of "Find File", in the bar form of the file dialogs.
    static const QString PictureFilter;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadCurrentList();

    ShopData& m_dm;
    QString m_lastFolder; // where "Find File" starts, after its first use
};

} // namespace corvane
