/*
 * Remembers the last-used folder in QSettings under one key. LastFolder falls back to Documents,
 * then to home, when the stored folder is empty or no longer a directory.
 */
#include "last_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace tav::gui {

namespace {

const char* const LastFolderKey = "files/lastFolder";

} // namespace

QString LastFolder() {
    const QString remembered = QSettings().value(LastFolderKey).toString();
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

void RememberFolderOf(const QString& chosenFile) {
    // An empty name, as from a cancelled dialog, leaves the stored folder unchanged.
    if (!chosenFile.isEmpty())
        QSettings().setValue(LastFolderKey, QFileInfo(chosenFile).absolutePath());
}

} // namespace tav::gui
