#pragma once

namespace platform {

// The debugger output of this platform: the text, then a line break. On
// Linux that is standard error in UTF-8; on Windows the debugger's output
// and, when there is one, standard error.
void WriteDebugOutput(const wchar_t* text);

}  // namespace platform
