// reference ENGINE_STUBS OUT_FOLDER: writes reference.md and
// document.schema.json into OUT_FOLDER, from the node types and stubs.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/Text.h"
#include "shaders/ShaderFolder.h"
#include "shaders/StubLibrary.h"
#include "tools/reference/Reference.h"

using namespace shaders;

namespace {

bool Write(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  // Closing flushes what is still buffered, so a write that fails only at that point also shows in
  // the stream state tested next.
  file.close();
  if (file) return true;
  std::fprintf(stderr, "reference: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: reference ENGINE_STUBS OUT_FOLDER\n");
    return 2;
  }
  stubLibrary = new StubLibrary();
  std::string stubs = argv[1];
  // "stubs" becomes "stubs/" and "stubs/" stays as it is; an empty argument stays empty instead of
  // turning into the root "/".
  if (!stubs.empty() && stubs.back() != '/') stubs += '/';
  ScanShaderFolder(platform::FromUtf8(stubs));
  // The loop reports each missing line before giving up, and neither output is touched when there
  // is one.
  bool described = true;
  for (const std::string& missing : UndescribedSlots()) {
    std::fprintf(stderr, "reference: %s has no line for makers in its NodeClassDoc\n", missing.c_str());
    described = false;
  }
  if (!described) return 1;
  const std::string folder = std::string(argv[2]) + "/";
  // If the Markdown fails, && skips the schema; exit code 0 needs both written.
  return Write(folder + "reference.md", ReferenceMarkdown()) && Write(folder + "document.schema.json", DocumentSchema())
             ? 0
             : 1;
}
