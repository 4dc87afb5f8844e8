#pragma once

#include "exchange/NcCheck.h"
#include "exchange/ToolListData.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;
class QToolButton;
class QTreeWidget;

namespace corvane {

class ShopData;
struct SessionState;

// The Check NC Program window: the tool list current in the main window against the tool calls
// of its NC program. Per tool number it shows whether the tool is in the list and called, called
// but not in the list (an error) or in the list but never called (a warning), with the lines of
// its calls, the list's description and the program's comment on it. The program is the list's
// NC file (P_FILE_NAME) in its folder (P_DIRECTORY), else in the folder of NC programs (NCPath),
// else in the working directory; another file can be chosen. The file is read on a thread of its
// own, with its progress shown and a Stop button, so a long program keeps the window answering.
class NcCheckWindow : public QWidget
{
    Q_OBJECT
public:
    NcCheckWindow(ShopData& dataModule, SessionState& state, QWidget* parent = nullptr);
    ~NcCheckWindow() override;

    // Checks the current tool list against the NC program it names.
    void checkCurrentList();
    // Checks the current tool list against `path`.
    void checkFile(const QString& path);
    // The handlers of the window's buttons: Check runs the check again (with the file chosen for
    // this list, if one was), Choose asks for another file, Stop ends a reading under way.
    void CheckClick();
    void ChooseClick();
    void StopClick();

    bool isChecking() const { return m_thread != nullptr; }
    // The last check; empty while none has been made or when it could not be made.
    const exchange::NcCheckResult& result() const { return m_result; }
    // What the window says about the last check: the summary, or why it could not be made.
    QString message() const;
    // Whether the last check could not be made (no file, an unreadable one, no tool calls).
    bool failed() const { return m_failed; }

    // The filter of the file chooser, in the bar form of the file dialogs.
    static const QString ProgramFilter;

    QLabel* ListLabel = nullptr;
    QLineEdit* FileEdit = nullptr;
    QToolButton* ChooseButton = nullptr;
    QPushButton* CheckButton = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* StopButton = nullptr;
    QLabel* StatusLabel = nullptr;
    QTreeWidget* ToolsView = nullptr;
    QPushButton* CloseButton = nullptr;

signals:
    // A check ended: done, stopped, or not possible (see failed()).
    void checkFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Job;
    void buildWindow();
    bool readList(exchange::ToolListData* list, qint64* id);
    void start(const exchange::ToolListData& list, const QString& path);
    void abandon(); // a reading under way is stopped and forgotten
    void finish(const std::shared_ptr<Job>& job);
    void showProgress();
    void showProblem(const QString& text);
    void showResult(qint64 lines);

    ShopData& m_dm;
    SessionState& m_state;
    exchange::ToolListData m_list;
    QString m_path;
    qint64 m_chosenForList = -1; // the list the file in the box was chosen for
    exchange::NcCheckResult m_result;
    bool m_failed = false;
    bool m_placed = false;
    QThread* m_thread = nullptr;
    std::shared_ptr<Job> m_job;
    QTimer* m_progressTimer = nullptr;
};

} // namespace corvane
