/*
 * Listens to the logger and files the first error under whichever name ReadingAgain or About set
 * last. Reading a name again drops its error, and an About puts the former name back when it ends.
 */
#include "app/dev/HeldErrors.h"

#include <algorithm>

#include "core/Logger.h"
#include "platform/Text.h"

using namespace core;

namespace app {

HeldErrors::HeldErrors() { Logger::AddSink(LogSink::Bind<HeldErrors, &HeldErrors::OnLog>(this)); }

HeldErrors::~HeldErrors() { Logger::RemoveSink(LogSink::Bind<HeldErrors, &HeldErrors::OnLog>(this)); }

void HeldErrors::OnLog(HeldErrors* self, LogRecord record) {
  if (record.level != LogLevel::Error) return;
  for (const HeldError& held : self->errors_) {
    // A file's first error stays; later ones are dropped until ReadingAgain clears it.
    if (held.file == self->file_) return;
  }
  self->errors_.push_back({self->file_, platform::ToUtf8(WithSubject(record))});
}

void HeldErrors::ReadingAgain(const std::string& file) {
  std::erase_if(errors_, [&](const HeldError& held) { return held.file == file; });
  file_ = file;
}

// previous_ is copied before ReadingAgain overwrites file_, which lets one About live inside
// another.
HeldErrors::About::About(HeldErrors& errors, const std::string& thing) : errors_(errors), previous_(errors.file_) {
  errors_.ReadingAgain(thing);
}

HeldErrors::About::~About() { errors_.file_ = previous_; }

std::string HeldErrors::Newest() const { return errors_.empty() ? std::string() : errors_.back().text; }

std::vector<std::string> HeldErrors::Texts() const {
  std::vector<std::string> texts;
  for (const HeldError& held : errors_) texts.push_back(WithoutLogPrefix(held.text));
  return texts;
}

}  // namespace app
