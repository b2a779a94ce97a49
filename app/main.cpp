#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/Options.h"
#include "app/Player.h"
#include "platform/CommandLine.h"
#include "platform/Text.h"

namespace {

constexpr int kBadOptions = 2;
constexpr int kFailure = 1;

// Output paths name places from where the player was started, not from the
// production's folder.
void MakeAbsolute(std::string* path) {
  if (path->empty()) return;
  std::error_code code;
  std::filesystem::path absolute = std::filesystem::absolute(platform::PathFromUtf8(*path), code);
  if (!code) *path = platform::Utf8FromPath(absolute);
}

// The production's files are read relative to its folder.
bool EnterProductionFolder(PlayerOptions* options) {
  if (options->folder.empty()) return true;
  MakeAbsolute(&options->captureFolder);
  MakeAbsolute(&options->videoFile);
  std::error_code code;
  std::filesystem::current_path(platform::PathFromUtf8(options->folder), code);
  if (!code) return true;
  std::fprintf(stderr, "player: cannot play the production in '%s': %s\n", options->folder.c_str(),
               code.message().c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  PlayerOptions options;
  std::string error;
  if (!ParseOptions(static_cast<int>(pointers.size()), pointers.data(), &options, &error)) {
    std::fprintf(stderr, "player: %s\n%s", error.c_str(), Usage());
    return kBadOptions;
  }
  if (options.help) {
    std::fputs(Usage(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("player %s\n", PLAYER_VERSION);
    return 0;
  }
  if (!EnterProductionFolder(&options)) return kFailure;
  return RunPlayer(options);
}
