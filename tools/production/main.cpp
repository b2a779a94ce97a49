// Writes "loading.qmx" and "demo.qmx" of a production into a folder.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "tools/production/Production.h"

int main(int argc, char** argv) {
  // Any argument count but three leaves this empty, which fails the check below, so argv[1] and
  // argv[2] are read only when present.
  const std::string which = argc == 4 ? argv[3] : "";
  if (which != "lattice" && which != "showcase") {
    std::fprintf(stderr, "usage: %s STUB_FOLDER OUTPUT_FOLDER lattice|showcase\n", argv[0]);
    return 2;
  }
  try {
    const std::string stubs = argv[1], output = argv[2];
    const bool showcase = which == "showcase";
    // Binary mode prevents newline translation. The temporary stream closes at the semicolon,
    // before the second document is built, so an exception there leaves loading.qmx behind.
    std::ofstream(output + "/loading.qmx", std::ios::binary)
        << (showcase ? MakeShowcaseLoadingDocument(stubs) : MakeLoadingDocument(stubs));
    std::ofstream(output + "/demo.qmx", std::ios::binary)
        << (showcase ? MakeShowcaseDocument(stubs) : MakeDemoDocument(stubs));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
