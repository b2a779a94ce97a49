// Writes "loading.qmx" and "demo.qmx" into a folder.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "tools/production/Production.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s STUB_FOLDER OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  try {
    std::string output = argv[2];
    std::ofstream(output + "/loading.qmx", std::ios::binary) << MakeLoadingDocument(argv[1]);
    std::ofstream(output + "/demo.qmx", std::ios::binary) << MakeDemoDocument(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
