#pragma once

#include <string>
#include <vector>

// Collects every log message while it exists. The logger keeps its sinks
// for good, so one sink forwards to whichever capture is current.
class LogCapture {
 public:
  struct Message {
    int level;
    std::string text;
  };

  LogCapture();
  ~LogCapture();

  const std::vector<Message>& Messages() const { return messages_; }
  std::vector<std::string> Errors() const;
  std::vector<std::string> Warnings() const;
  bool Contains(const std::string& text) const;
  std::string All() const;

 private:
  std::vector<std::string> AtLevel(int level) const;

  std::vector<Message> messages_;
  LogCapture* previous_;
};
