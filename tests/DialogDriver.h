#pragma once

// What the dialog tests read from the real file dialog while it is up: its
// list of files as the user sees it, once the folder has been listed.

#include "ModalDriver.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>

#include <map>

namespace fixtures {

// One listed entry: the four columns' texts as displayed.
struct ListedEntry {
    QString name, size, type, date;
};

inline QTreeView* DetailView(QFileDialog* dialog) {
    return dialog->findChild<QTreeView*>("treeView");
}

// Waits until the dialog shows `folder` with `count` entries whose types are
// known, then returns them by name; empty after 10 seconds.
inline std::map<QString, ListedEntry> ListedEntries(QFileDialog* dialog, const QString& folder,
                                                    int count) {
    QTreeView* view = DetailView(dialog);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        QAbstractItemModel* model = view->model();
        const QModelIndex root = view->rootIndex();
        const bool there =
            QDir(root.data(QFileSystemModel::FilePathRole).toString()) == QDir(folder);
        if (there && model->rowCount(root) == count) {
            std::map<QString, ListedEntry> entries;
            for (int row = 0; row < count; ++row) {
                ListedEntry entry{model->index(row, 0, root).data().toString(),
                                  model->index(row, 1, root).data().toString(),
                                  model->index(row, 2, root).data().toString(),
                                  model->index(row, 3, root).data().toString()};
                if (entry.type.isEmpty())
                    break;
                entries[entry.name] = entry;
            }
            if (int(entries.size()) == count)
                return entries;
        }
        QTest::qWait(10);
    }
    return {};
}

// Types `text` into the next file dialog's name field and presses Open, as
// AnswerDialog does; a dialog that stays up after that (it took the text for
// something it cannot open) is cancelled, and `stayedUp` tells so.
inline std::shared_ptr<bool> AnswerDialogOrCancel(const QString& text,
                                                  std::shared_ptr<bool> stayedUp) {
    return WhenModal<QFileDialog>([text, stayedUp](QFileDialog* dialog) {
        QApplication::setActiveWindow(dialog);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        name->setFocus();
        name->setText(text);
        dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open)->click();
        *stayedUp = dialog->isVisible();
        if (*stayedUp)
            dialog->reject();
    });
}

} // namespace fixtures
