#pragma once

#include "about/AboutWindow.h"
#include "common/TestSupport.h"
#include "data/ShopData.h"
#include "main/CopyListDialog.h"
#include "main/MainWindow.h"
#include "main/Program.h"
#include "reports/windows/RequirementsWindow.h"
#include "settings/PictureListsWindow.h"
#include "settings/PictureViewer.h"
#include "settings/SettingsWindow.h"
#include "tools/QueryEditor.h"
#include "tools/ToolLibraryWindow.h"
#include "ui/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <memory>

namespace corvane::test {

// One run of the program on a temporary shop: the shop folder is the working directory and, by
// default, the program folder too (so corvane.ini and the layout check use it). Message boxes
// are answered without being shown: Yes and OK unless `answer` says otherwise.
class ShopRun
{
public:
    TempShop shop;
    std::unique_ptr<Program> program;
    QMessageBox::StandardButton answer = QMessageBox::Yes;

    ShopRun() : m_oldCurrent(QDir::currentPath())
    {
        QDir::setCurrent(shop.dir());
        ui::clearShownMessages();
        ui::setAutoAnswer([this](const QString&, ui::Buttons buttons) {
            if (buttons == ui::Buttons::Ok) return QMessageBox::Ok;
            const bool yes = answer == QMessageBox::Yes || answer == QMessageBox::Ok;
            if (buttons == ui::Buttons::YesNo) return yes ? QMessageBox::Yes : QMessageBox::No;
            return yes ? QMessageBox::Ok : QMessageBox::Cancel;
        });
    }
    ~ShopRun()
    {
        program.reset();
        ui::setAutoAnswer({});
        QDir::setCurrent(m_oldCurrent);
    }

    QString folder() const { return shop.dir() + QLatin1Char('/'); }

    // Starts the program; `programFolder` empty: the shop folder.
    bool start(const QString& programFolder = {})
    {
        program = std::make_unique<Program>(
            Program::Options{programFolder.isEmpty() ? folder() : programFolder});
        return program->start({});
    }

    MainWindow& main() const { return *program->mainWindow(); }
    ShopData& dm() const { return *program->dataModule(); }

    void writeIni(const QString& text, const QString& programFolder = {}) const
    {
        QFile file((programFolder.isEmpty() ? folder() : programFolder) +
                   QStringLiteral("corvane.ini"));
        if (file.open(QIODevice::WriteOnly)) file.write(text.toUtf8());
    }

    // The layout tables and the pick list, emptied for a test to fill.
    void clearSettings() const
    {
        for (const char* table : {"grid1", "grid2", "picklist"})
            execSql(shop.settings(), QStringLiteral("DELETE FROM %1").arg(table));
    }
    void addLayoutRow(const QString& table, const QString& heading, const QString& field,
                      const QVariant& width = 80, bool readOnly = false) const
    {
        execSql(
            shop.settings(),
            QStringLiteral("INSERT INTO %1 (width, heading, field, read_only) "
                           "VALUES (?, ?, ?, ?)")
                .arg(table),
            {width, heading.isNull() ? QVariant() : QVariant(heading), field, readOnly ? 1 : 0});
    }
    void addPick(const QString& fieldName, const QString& item) const
    {
        execSql(shop.settings(),
                QStringLiteral("INSERT INTO picklist (fieldname, item) VALUES (?, ?)"),
                {fieldName, item});
    }

private:
    QString m_oldCurrent;
};

} // namespace corvane::test
