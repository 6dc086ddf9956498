#pragma once
// Qt's own windows (the file dialogs, the message boxes' buttons) speak Simplified Chinese,
// as every other text of the program does, whatever the desktop's language.

namespace platform {

// Installs Qt's Simplified Chinese catalogue of its widgets into the application, once;
// only that one catalogue is read. False when it can't be read: Qt's texts stay English.
bool InstallStockTranslations();

}  // namespace platform
