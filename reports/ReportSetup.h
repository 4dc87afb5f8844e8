#pragma once

#include <QFlags>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

namespace corvane {
class Dataset;
}

namespace corvane::report {

// What reports are made with and what their designer lets the user do: the datasets offered to
// templates, the designer's options and the settings of the template files. A plain object with
// no window: the report component holds one for its operations and hands it to the designer,
// which reads it while it is open.
class ReportSetup
{
public:
    using Datasets = QList<QPair<QString, Dataset*>>;

    // What the designer lets the user do.
    enum DesignerOption {
        SqlEditing = 0x01,
        NewCalculatedFields = 0x02,
        DatasetEditing = 0x04,
        BlockEditing = 0x08,
        ScriptEditing = 0x10,
    };
    Q_DECLARE_FLAGS(DesignerOptions, DesignerOption)

    // A dataset offered to templates under `name` (names compare without regard to letter
    // case). The dataset stays owned by the caller and must outlive this object.
    void addDataset(const QString& name, Dataset* dataset);
    // A data module's datasets, offered when UseDataModules is on.
    void addDataModuleDataset(const QString& name, Dataset* dataset);
    // The datasets a template may use now: the own ones, those of the data modules when
    // UseDataModules is on, filtered by AvailableDatasetNames when that is not empty.
    Datasets offeredDatasets() const;
    // The field names of the offered dataset called `name` (letter case ignored); empty when
    // none is offered under that name.
    QStringList fieldNamesOf(const QString& name) const;

    bool UseDataModules = false;
    QStringList AvailableDatasetNames;
    bool UsePrinterSettings = false;
    DesignerOptions UserSettings;
    QString DefaultExtension = QStringLiteral(".QR2");
    QString Filter = QStringLiteral("Reports|*.QR2");
    QString HelpFile;
    // Where pictures named by fields without a folder are found (the PicturePath setting).
    QString PicturePath;
    // The templates delivered with an installed program (its share/corvane/): Print and
    // Preview read a template from there when its name is not found, the designer never writes
    // there. Empty: the running executable's ../share/corvane/.
    QString DeliveredFolder;
    QString deliveredFolder() const;

    // Where the designer's Help command goes: show `topic` ("content") of the guide `file`
    // (HelpFile). Without it the command does nothing.
    std::function<void(const QString& file, const QString& topic)> showHelp;

private:
    Datasets m_own;
    Datasets m_modules;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ReportSetup::DesignerOptions)

} // namespace corvane::report
