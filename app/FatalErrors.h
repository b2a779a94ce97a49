#pragma once

#include <functional>
#include <string>
#include <vector>

namespace core {
struct LogRecord;
}

namespace app {

// The errors of a run that ended in failure, for the person who started it
// where no console shows them: a double-click on Windows shows them in a box
// with the folder the production was looked for in.
class FatalErrors {
 public:
  // Shows a title and a text, and returns once it has been read.
  using Show = std::function<void(const std::string& title, const std::string& text)>;

  FatalErrors();
  ~FatalErrors();
  FatalErrors(const FatalErrors&) = delete;
  FatalErrors& operator=(const FatalErrors&) = delete;

  // An error said before the log was listened to.
  void Add(const std::string& error);
  // The first few errors, without the log prefix, then the folder the
  // production was played from, when there was one.
  std::string Text(const std::string& productionFolder) const;
  // Shows the errors where nothing else would show them: not when standard
  // error reaches someone (a console, or a batch job's log).
  void ShowIfUnseen(bool hasStandardError, const std::string& productionFolder, const Show& show) const;

 private:
  static void OnLog(FatalErrors* self, core::LogRecord record);

  std::vector<std::string> errors_;
};

}  // namespace app
