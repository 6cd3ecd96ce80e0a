#pragma once

// The folder the file dialogs (Save, Load, Export) open in: the one a file was last chosen in,
// remembered between runs; at the first run, or when that folder is gone, the user's Documents
// folder.

#include <QString>

namespace tav::gui {

[[nodiscard]] QString LastFolder();
// Remembers the folder `chosenFile` lies in.
void RememberFolderOf(const QString& chosenFile);

} // namespace tav::gui
