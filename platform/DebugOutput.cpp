#include "platform/DebugOutput.h"

#include <cstdio>

#include "platform/Text.h"

namespace platform {

void WriteDebugOutput(const wchar_t* text) {
  std::string line = ToUtf8(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform
