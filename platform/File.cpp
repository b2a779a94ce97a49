#include "platform/File.h"

#include "platform/Text.h"

namespace platform {

FILE* OpenFileForRead(const std::wstring& path) { return std::fopen(ToUtf8(path).c_str(), "rb"); }

}  // namespace platform
