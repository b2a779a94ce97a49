#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/FatalErrors.h"
#include "app/Options.h"
#include "app/Player.h"
#include "app/check/Check.h"
#include "app/pack/Pack.h"
#include "app/setup/SetupScreen.h"
#include "core/Logger.h"
#include "platform/CommandLine.h"
#include "platform/DebugOutput.h"
#include "platform/ErrorBox.h"
#include "platform/File.h"
#include "platform/Text.h"

using namespace core;
using namespace app;

namespace {

constexpr int kBadOptions = 2;
constexpr int kFailure = 1;
constexpr const char* kTitle = "Demo player";

// Said where the player's messages go, and kept for a box should nothing
// else show them.
void Fail(FatalErrors* errors, const std::string& error) {
  platform::SayLine("player: %s", error.c_str());
  errors->Add(error);
}

// Output paths name places from where the player was started, not from the
// production's folder.
void MakeAbsolute(std::string* path) {
  // An empty path stays empty, so an output that was not asked for does not become a real place.
  if (path->empty()) return;
  std::error_code code;
  std::filesystem::path absolute = std::filesystem::absolute(platform::PathFromUtf8(*path), code);
  // When resolving fails the path is left as given.
  if (!code) *path = platform::Utf8FromPath(absolute);
}

std::string WorkingFolder() {
  std::error_code code;
  // Empty when the folder cannot be read, since the error is dropped.
  return platform::Utf8FromPath(std::filesystem::current_path(code));
}

bool HoldsProduction(const std::filesystem::path& folder) {
  std::error_code code;
  // With an error code a folder that cannot be read counts as holding none, instead of throwing.
  return std::filesystem::is_regular_file(folder / "demo.qmx", code);
}

// Where a player started without a folder finds a production other than in
// the working folder: beside itself (an unzipped release started from a
// shortcut), or where it was installed with it (bin/ and share/demo-player/).
struct OtherPlace {
  std::filesystem::path folder;
  const char* what;
};

std::vector<OtherPlace> OtherPlaces() {
  const std::filesystem::path beside = platform::ExecutableFolder();
  if (beside.empty()) return {};
  std::vector<OtherPlace> places = {{beside, "the player's folder"}};
#ifndef _WIN32
  places.push_back({beside.parent_path() / "share" / "demo-player", "where the player was installed"});
#endif
  return places;
}

std::string NoProductionError(const std::string& here, const std::vector<OtherPlace>& places) {
  std::string error =
      "There is no production to play: no demo.qmx in '" + here + "' (the folder the player was started in)";
  for (const OtherPlace& place : places) {
    error += " or in '" + platform::Utf8FromPath(place.folder) + "' (" + place.what + ")";
  }
  return error + ". Name a production's folder (player FOLDER), or start the player in one.";
}

// The production's files are read relative to its folder: the one named,
// else the working folder, else, where that holds none (a shortcut that
// starts the player elsewhere), the first other place that holds one.
bool EnterProductionFolder(PlayerOptions* options, FatalErrors* errors) {
  MakeAbsolute(&options->captureFolder);
  MakeAbsolute(&options->videoFile);
  MakeAbsolute(&options->packFolder);
  std::error_code code;
  if (!options->folder.empty()) {
    std::filesystem::current_path(platform::PathFromUtf8(options->folder), code);
    if (code) {
      Fail(errors, "Cannot play the production in '" + options->folder + "': " + code.message() + ".");
      return false;
    }
    if (HoldsProduction(".")) return true;
    Fail(errors, "There is no production in '" + options->folder + "': it holds no demo.qmx.");
    return false;
  }
  if (HoldsProduction(".")) return true;
  const std::string here = WorkingFolder();
  const std::vector<OtherPlace> places = OtherPlaces();
  for (const OtherPlace& place : places) {
    if (!HoldsProduction(place.folder)) continue;
    std::filesystem::current_path(place.folder, code);
    if (code) continue;
    platform::SayLine("player: no production in '%s'; playing the one in '%s' (%s).", here.c_str(),
                      platform::Utf8FromPath(place.folder).c_str(), place.what);
    return true;
  }
  Fail(errors, NoProductionError(here, places));
  return false;
}

// Help and the version go to standard output, or, with none (a shortcut on
// Windows), to a box, as anything else the player says.
int Inform(const std::string& text) {
  if (!platform::WriteStandardOutput(text)) platform::ShowMessageBox(kTitle, text, platform::BoxKind::kInformation);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  PlayerOptions options;
  std::string error;
  if (!ParseOptions(static_cast<int>(pointers.size()), pointers.data(), &options, &error)) {
    std::string usage = Usage();
    if (!usage.empty() && usage.back() == '\n') usage.pop_back();
    platform::SayLine("player: %s\n%s", error.c_str(), usage.c_str());
    // A shortcut with a wrong option is as silent as any other failure, and
    // its box is the only place the options can be read.
    if (!platform::HasStandardError()) {
      platform::ShowMessageBox(kTitle, error + "\n\n" + Usage(), platform::BoxKind::kError);
    }
    return kBadOptions;
  }
  if (options.help) return Inform(Usage());
  if (options.version) return Inform(std::string("player ") + PLAYER_VERSION + "\n");
  FatalErrors errors;
  const bool entered = EnterProductionFolder(&options, &errors);
  // A setup left with Escape is no failure; one that could not be shown is.
  const bool setUp = !entered || !options.setup || RunSetup(&options);
  const int code = !entered                      ? kFailure
                   : !setUp                      ? (Logger::ErrorCount() ? kFailure : 0)
                   : options.check               ? RunCheck(options)
                   : !options.packFolder.empty() ? RunPack(options)
                                                 : RunPlayer(options);
  if (code == kFailure) {
    errors.ShowIfUnseen(platform::HasStandardError(), entered ? WorkingFolder() : std::string(),
                        [](const std::string& title, const std::string& text) {
                          platform::ShowMessageBox(title, text, platform::BoxKind::kError);
                        });
  }
  return code;
}
