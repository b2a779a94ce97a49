#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/FatalErrors.h"
#include "app/Options.h"
#include "app/Player.h"
#include "app/check/Check.h"
#include "app/pack/Pack.h"
#include "platform/CommandLine.h"
#include "platform/ErrorBox.h"
#include "platform/File.h"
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

std::string WorkingFolder() {
  std::error_code code;
  return platform::Utf8FromPath(std::filesystem::current_path(code));
}

bool HoldsProduction(const std::filesystem::path& folder) {
  std::error_code code;
  return std::filesystem::is_regular_file(folder / "demo.qmx", code);
}

// The production's files are read relative to its folder: the one named,
// else the working folder, else, where that holds none (a shortcut that
// starts the player elsewhere), the player's own folder.
bool EnterProductionFolder(PlayerOptions* options, FatalErrors* errors) {
  MakeAbsolute(&options->captureFolder);
  MakeAbsolute(&options->videoFile);
  MakeAbsolute(&options->packFolder);
  std::error_code code;
  if (options->folder.empty()) {
    const std::filesystem::path beside = platform::ExecutableFolder();
    if (HoldsProduction(".") || beside.empty() || !HoldsProduction(beside)) return true;
    const std::string here = WorkingFolder();
    std::filesystem::current_path(beside, code);
    if (!code) {
      std::fprintf(stderr, "player: no production in '%s'; playing the one beside the player in '%s'.\n", here.c_str(),
                   platform::Utf8FromPath(beside).c_str());
    }
    return true;
  }
  std::filesystem::current_path(platform::PathFromUtf8(options->folder), code);
  if (!code) return true;
  const std::string error = "cannot play the production in '" + options->folder + "': " + code.message();
  std::fprintf(stderr, "player: %s\n", error.c_str());
  errors->Add(error);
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
    // A shortcut with a wrong option is as silent as any other failure.
    FatalErrors errors;
    errors.Add(error + " (--help lists the options)");
    errors.ShowIfUnseen(false, platform::HasStandardError(), WorkingFolder(), &platform::ShowErrorBox);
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
  FatalErrors errors;
  const bool entered = EnterProductionFolder(&options, &errors);
  const int code = !entered                      ? kFailure
                   : options.check               ? RunCheck(options)
                   : !options.packFolder.empty() ? RunPack(options)
                                                 : RunPlayer(options);
  if (code == kFailure) {
    // A check prints its findings where it was asked for them.
    errors.ShowIfUnseen(options.Capturing() || options.check || !options.packFolder.empty(),
                        platform::HasStandardError(), entered ? WorkingFolder() : options.folder,
                        &platform::ShowErrorBox);
  }
  return code;
}
