#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

// The program's icons. They are drawn in code on a 24 by 24 grid, in one flat style and palette,
// and rendered sharp at every size a button or window asks for; no image files or image plugins
// are needed.
//
// Names:
//   "add-list", "copy-list", "delete-list", "print-list", "preview"   tool-list commands
//   "pictures", "calculate"                                          Display Pictures,
//                                                                    Calculate Required
//   "copy-tool", "paste-tool", "cut-tool", "tool-picture",
//   "tool-library", "renumber"                                       tool commands
//   "app"                                                            the application
//   "close", "open-folder", "ok", "previous", "next"                 window buttons: close,
//                                                                    browse, OK, step back
//                                                                    and forth
namespace corvane::ui {

// The icon of that name; a null QIcon for an unknown name.
QIcon icon(const QString& name);

// Every name icon() knows, in the order above.
QStringList iconNames();

} // namespace corvane::ui
