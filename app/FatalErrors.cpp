/*
 * Collects the error messages logged while the object lives and turns them into one text for a
 * message box. The constructor hooks OnLog into the logger, OnLog passes each error to Add, and
 * Text, which ShowIfUnseen calls, lists them in the order they came.
 */
#include "app/FatalErrors.h"

#include "core/Logger.h"
#include "platform/Text.h"

using namespace core;

namespace app {

namespace {

// A box shows the first errors; the rest repeat or follow from them.
constexpr size_t kShownErrors = 6;
constexpr const char* kTitle = "Demo player";

}  // namespace

FatalErrors::FatalErrors() { Logger::AddSink(LogSink::Bind<FatalErrors, &FatalErrors::OnLog>(this)); }

// The sink carries this object's address, so it must be unhooked before errors_ goes.
FatalErrors::~FatalErrors() { Logger::RemoveSink(LogSink::Bind<FatalErrors, &FatalErrors::OnLog>(this)); }

void FatalErrors::OnLog(FatalErrors* self, LogRecord record) {
  if (record.level != LogLevel::Error) return;
  self->Add(WithoutLogPrefix(platform::ToUtf8(WithSubject(record))));
}

void FatalErrors::Add(const std::string& error) { errors_.push_back(error); }

std::string FatalErrors::Text(const std::string& productionFolder) const {
  std::string text = "The player could not go on:\n\n";
  for (size_t i = 0; i < errors_.size() && i < kShownErrors; ++i) text += errors_[i] + "\n";
  // With 8 errors, six are listed and this adds "... and 2 more."
  if (errors_.size() > kShownErrors) {
    text += "... and " + std::to_string(errors_.size() - kShownErrors) + " more.\n";
  }
  if (errors_.empty()) text += "(no error was logged)\n";
  if (productionFolder.empty()) return text;
  return text + "\nThe production's folder is " + productionFolder + ".";
}

void FatalErrors::ShowIfUnseen(bool hasStandardError, const std::string& productionFolder, const Show& show) const {
  if (hasStandardError) return;
  show(kTitle, Text(productionFolder));
}

}  // namespace app
