// Writes the arguments after the first, then its standard input, to the
// file the first names, each as its length and its bytes, so a test can
// see exactly what a started program received.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/CommandLine.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  if (arguments.size() < 2) return 2;
  std::FILE* out = std::fopen(arguments[1].c_str(), "wb");
  if (!out) return 3;
  for (size_t i = 2; i < arguments.size(); ++i) {
    std::fprintf(out, "%zu:%s\n", arguments[i].size(), arguments[i].c_str());
  }
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::fprintf(out, "input %zu:%s\n", input.size(), input.c_str());
  return std::fclose(out) == 0 ? 0 : 4;
}
