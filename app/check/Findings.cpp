/*
 * Turns logged warnings and errors into findings and writes them as text lines or JSON.
 * FindingCollector is a log sink for as long as it lives: OnLog takes the code from the message's
 * prefix through FindingCode, the file, node and place from the record's subject, and stores one
 * finding for each line that is not empty. Findings hold their own strings, so FindingLine and
 * FindingsJson still work when the nodes are gone.
 */
#include "app/check/Findings.h"

#include <cctype>
#include <cstdio>

#include "core/Logger.h"
#include "core/Node.h"
#include "core/NodeClass.h"
#include "platform/Text.h"

using namespace core;

namespace app {

namespace {

// Compared with the start of the text character for character, the number included, so it has to
// stay equal to the prefix that is logged.
constexpr const char* kStubSourceDump = "[StubAnalyzer::FromText():8]: ";

}  // namespace

FindingCollector::FindingCollector() {
  // The sink is bound to this object's address, so the collector must stay where it was made.
  Logger::AddSink(LogSink::Bind<FindingCollector, &FindingCollector::OnLog>(this));
}

FindingCollector::~FindingCollector() {
  // Bound to the same function and object as in the constructor, so that it names the same sink;
  // one left behind would call into a destroyed object.
  Logger::RemoveSink(LogSink::Bind<FindingCollector, &FindingCollector::OnLog>(this));
}

size_t FindingCollector::Count(int32_t level) const {
  size_t count = 0;
  for (const Finding& finding : findings_) count += finding.level == level ? 1 : 0;
  return count;
}

void FindingCollector::OnLog(FindingCollector* self, LogRecord record) {
  if (record.level != LogLevel::Warning && record.level != LogLevel::Error) return;
  const std::string text = platform::ToUtf8(record.text);
  // The text of a stub without a name, shown to find it by: the finding
  // before says what is wrong and where.
  if (text.rfind(kStubSourceDump, 0) == 0) return;
  // A template for the lines below. The code has to be taken from the text while its prefix is
  // still on.
  Finding finding{record.level, FindingCode(text), {}, 0, {}, {}, {}, {}};
  if (const LogSubject* subject = record.subject) {
    const std::string* file = subject->file;
    if (const Node* node = subject->node) {
      // The node's own file goes before the one of the scope, which serves when the node has none.
      if (node->GetFile()) file = node->GetFile();
      // For other nodes nodeType stays empty, and both writers take that as "no node"; the file
      // and the place are still filled in.
      if (node->IsFromDocument()) {
        finding.nodeId = node->GetDocumentId();
        finding.nodeType = node->GetNodeClass()->GetName();
        finding.nodeName = node->GetName();
      }
    }
    if (file) finding.file = *file;
    finding.where = subject->Where();
  }
  // A compiler's log holds a problem a line: each is a finding of its own.
  const std::string message = WithoutLogPrefix(text);
  size_t start = 0;
  // The last line has no newline, so end becomes the size and start passes it, which ends the
  // loop. Empty lines add nothing, and neither does an empty message.
  while (start <= message.size()) {
    size_t end = message.find('\n', start);
    if (end == std::string::npos) end = message.size();
    if (end > start) {
      finding.message = message.substr(start, end - start);
      // The compiler's own warnings among its errors stay warnings.
      const bool warning =
          finding.message.find("): warning:") != std::string::npos || finding.message.rfind("WARNING:", 0) == 0;
      // A copy, so that a level lowered for this line does not carry over to the next one.
      Finding line = finding;
      if (warning) line.level = LogLevel::Warning;
      self->findings_.push_back(std::move(line));
    }
    start = end + 1;
  }
}

namespace {

// The functions whose names say how, not what: the kind of problem they
// find, by the function's name as its log prefix gives it.
struct CodeOfFunction {
  const char* function;
  const char* code;
};
// Searched for the whole name before the prefix rules in FindingCode, so an entry here wins:
// "JSONDeserializer::DeserializeEntry" gives "entry", though its beginning alone would give
// "payload".
constexpr CodeOfFunction kCodesOfFunctions[] = {
    {"JSONDeserializer::JSONDeserializer", "json"},
    {"JSONDeserializer::ReportEntry", "entry"},
    {"JSONDeserializer::DeserializeEntry", "entry"},
    {"JSONDeserializer::ConnectSlots", "unknown-slot"},
    {"JSONDeserializer::ConnectById", "connection"},
    {"JSONDeserializer::ReportUnknownMembers", "unknown-member"},
    {"JSONDeserializer::ReportUnsetSlots", "unset-slot"},
    {"JSONDeserializer::ReadPayload", "payload"},
    {"PayloadSource::Report", "entry"},
    {"PayloadSource::Required", "payload"},
    {"PayloadSource::HasGpu", "payload"},
    {"ReadTexturePayload", "payload"},
    {"TextureSizeAllowed", "payload"},
    {"TexturePixels", "payload"},
    {"ReadMeshPayload", "payload"},
    {"ClampIndices", "payload"},
    {"FileName", "payload"},
    {"ReportFile", "payload-file"},
    {"ReadSelection", "payload-file"},
    {"ReportKeysBesideFile", "unknown-member"},
    {"Slot::ClosesCycle", "cycle"},
    {"CompileAndAttachShader", "compile"},
    {"OpenGLAPI::CreateShaderFromSource", "shader"},
    {"Pass::Operate", "shader"},
};

// "ClipOverlap" -> "clip-overlap"; a run of capitals is one word.
std::string Kebab(const std::string& name) {
  std::string code;
  for (size_t i = 0; i < name.size(); ++i) {
    // The character functions take values of unsigned char; a negative char would be undefined.
    const auto c = static_cast<unsigned char>(name[i]);
    const bool upper = std::isupper(c);
    // A capital starts a word after a character that is no capital, or before a small letter. In
    // "JSONFile" the F follows a capital but comes before "i", which gives "json-file".
    const bool wordStarts = upper && i > 0 &&
                            (!std::isupper(static_cast<unsigned char>(name[i - 1])) ||
                             (i + 1 < name.size() && std::islower(static_cast<unsigned char>(name[i + 1]))));
    if (wordStarts) code += '-';
    code += static_cast<char>(std::tolower(c));
  }
  return code;
}

}  // namespace

std::string FindingCode(const std::string& message) {
  const size_t end = message.find("():");
  if (message.rfind('[', 0) != 0 || end == std::string::npos) return "message";
  // The bracket is at 0, so the name is end - 1 long: in "[Lint::ClipOverlap():12]: " end is 18,
  // and the 17 characters from 1 are "Lint::ClipOverlap".
  const std::string function = message.substr(1, end - 1);
  for (const CodeOfFunction& entry : kCodesOfFunctions) {
    if (function == entry.function) return entry.code;
  }
  // A class's messages are of one kind: the stub analyser's are about stubs.
  if (function.rfind("StubAnalyzer::", 0) == 0 || function.rfind("Shaders::", 0) == 0) return "stub";
  if (function.rfind("JSONDeserializer::Deserialize", 0) == 0) return "payload";
  // Otherwise the function's own name, without its class.
  const size_t colon = function.rfind(':');
  // The last colon is the second of "::", so one past it the bare name begins.
  const std::string name = colon == std::string::npos ? function : function.substr(colon + 1);
  return name.empty() ? "message" : Kebab(name);
}

namespace {

// Gives "Clip 5 'intro' at /nodes/4" and leaves out the parts that are empty; a place without a
// node stands alone, without " at ".
std::string Describe(const Finding& finding) {
  std::string text;
  if (!finding.nodeType.empty()) {
    text = finding.nodeType + " " + std::to_string(finding.nodeId);
    if (!finding.nodeName.empty()) text += " '" + finding.nodeName + "'";
  }
  if (!finding.where.empty()) text += (text.empty() ? "" : " at ") + finding.where;
  return text;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// OnLog lets two levels through, so what is not an error is a warning.
const char* LevelName(int32_t level) { return level == LogLevel::Error ? "error" : "warning"; }

}  // namespace

std::string FindingLine(const Finding& finding) {
  // A finding about no file still needs a first field, so that every line has the same shape.
  std::string line = finding.file.empty() ? std::string("player") : finding.file;
  line += std::string(": ") + LevelName(finding.level) + ": ";
  const std::string where = Describe(finding);
  if (!where.empty()) line += where + ": ";
  return line + "[" + finding.code + "] " + finding.message;
}

std::string FindingsJson(const std::vector<Finding>& findings) {
  std::string out = "[";
  for (size_t i = 0; i < findings.size(); ++i) {
    const Finding& f = findings[i];
    // The separator goes before an entry, so no comma is left after the last; without findings the
    // result is "[]".
    out += i ? ",\n " : "\n ";
    out += "{\"severity\": " + JsonString(LevelName(f.level)) + ", \"code\": " + JsonString(f.code) +
           ", \"file\": " + JsonString(f.file) + ", \"node\": ";
    if (f.nodeType.empty()) {
      out += "null";
    } else {
      out += "{\"id\": " + std::to_string(f.nodeId) + ", \"type\": " + JsonString(f.nodeType) +
             ", \"name\": " + JsonString(f.nodeName) + "}";
    }
    out += ", \"where\": " + JsonString(f.where) + ", \"message\": " + JsonString(f.message) + "}";
  }
  return out + (findings.empty() ? "]\n" : "\n]\n");
}

}  // namespace app
