#pragma once

namespace platform {

// The debugger output of this platform: the text, then a line break, on
// standard error in UTF-8.
void WriteDebugOutput(const wchar_t* text);

}  // namespace platform
