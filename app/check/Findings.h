#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace core {
struct LogRecord;
}

namespace app {

// One problem of a production, as a maker reads it: how bad, a short code
// to look up or filter by, and where: the file, the node, the place inside.
struct Finding {
  int32_t level;         // LogLevel::Warning or LogLevel::Error
  std::string code;      // "unknown-slot", "clip-overlap", ...
  std::string file;      // "demo.qmx", "engine/main/uber.shader"; empty when it is about no file
  int32_t nodeId = 0;    // with nodeType: the document's node
  std::string nodeType;  // empty when it is about no node
  std::string nodeName;
  std::string where;  // a JSON pointer, or a line and column
  std::string message;
};

// Every warning and error logged while it lives, with what it was about.
class FindingCollector {
 public:
  FindingCollector();
  ~FindingCollector();
  FindingCollector(const FindingCollector&) = delete;
  FindingCollector& operator=(const FindingCollector&) = delete;

  const std::vector<Finding>& Findings() const { return findings_; }
  size_t Count(int32_t level) const;

 private:
  static void OnLog(FindingCollector* self, core::LogRecord record);

  std::vector<Finding> findings_;
};

// The code of a message from its log prefix: "[Lint::ClipOverlap():12]: "
// gives "clip-overlap".
std::string FindingCode(const std::string& message);
// "demo.qmx: error: Clip 5 'intro' at /nodes/4: [clip-overlap] text".
std::string FindingLine(const Finding& finding);
// An array of objects with the same fields, for a maker's tools.
std::string FindingsJson(const std::vector<Finding>& findings);

}  // namespace app
