/*
 * Routes log records into the newest living LogCapture through two file-wide pointers and a single
 * sink. Captures nest: each remembers the one before it, and its destructor makes that one current
 * again, so they must end in the reverse order of their creation.
 */
#include "tests/support/LogCapture.h"

#include "core/Logger.h"
#include "platform/Text.h"

using namespace core;

namespace {

LogCapture* current = nullptr;
std::vector<LogCapture::Message>* sinkTarget = nullptr;

void CaptureSink(void*, LogRecord record) {
  // Records that arrive while no capture exists are dropped here, as the sink stays registered.
  if (sinkTarget) sinkTarget->push_back({record.level, platform::ToUtf8(record.text)});
}

}  // namespace

LogCapture::LogCapture() : previous_(current) {
  // The static initializer runs for the first capture only; registering again would store each
  // message twice.
  static const bool registered = [] {
    Logger::AddSink(LogSink(nullptr, &CaptureSink));
    return true;
  }();
  (void)registered;
  current = this;
  sinkTarget = &messages_;
}

LogCapture::~LogCapture() {
  current = previous_;
  sinkTarget = previous_ ? &previous_->messages_ : nullptr;
}

std::vector<std::string> LogCapture::Errors() const { return AtLevel(LogLevel::Error); }

std::vector<std::string> LogCapture::Warnings() const { return AtLevel(LogLevel::Warning); }

std::vector<std::string> LogCapture::AtLevel(int level) const {
  std::vector<std::string> texts;
  for (const Message& m : messages_) {
    if (m.level == level) texts.push_back(m.text);
  }
  return texts;
}

bool LogCapture::Contains(const std::string& text) const {
  for (const Message& m : messages_) {
    if (m.text.find(text) != std::string::npos) return true;
  }
  return false;
}

std::string LogCapture::All() const {
  std::string all;
  for (const Message& m : messages_) all += m.text + "\n";
  return all;
}
