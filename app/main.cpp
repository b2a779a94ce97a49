#include <cstdio>
#include <string>

#include "app/Options.h"
#include "app/Player.h"

namespace {
constexpr int kBadOptions = 2;
}

int main(int argc, char** argv) {
  PlayerOptions options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "player: %s\n%s", error.c_str(), Usage());
    return kBadOptions;
  }
  if (options.help) {
    std::fputs(Usage(), stdout);
    return 0;
  }
  return RunPlayer(options);
}
