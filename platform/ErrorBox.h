#pragma once

#include <string>

namespace platform {

// Whether the player's messages reach anyone: a console or a redirected
// standard error. A windowed program started by a double-click on Windows
// has neither.
bool HasStandardError();

// Shows a fatal error to the person who started the player, and waits until
// it is read: a message box on Windows. Elsewhere standard error always has
// the messages, and nothing is shown.
void ShowErrorBox(const std::string& title, const std::string& text);

}  // namespace platform
