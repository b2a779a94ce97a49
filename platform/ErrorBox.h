#pragma once

#include <string>

namespace platform {

// Whether the player's messages reach anyone: a console or a redirected
// standard error. A windowed program started by a double-click on Windows
// has neither.
bool HasStandardError();

enum class BoxKind { kError, kInformation };

// Shows a text to the person who started the player, and waits until it is
// read: a message box on Windows. Elsewhere standard error and standard
// output always have the text, and nothing is shown.
void ShowMessageBox(const std::string& title, const std::string& text, BoxKind kind);

}  // namespace platform
