// Reading a document's text into a tree: the parser's depth bound, its
// numbers read as text, the payloads taken out while parsing, and the place
// of a refusal told as line and column.
#include "document/DocumentParse.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/Logger.h"
#include "document/JsonNumber.h"
#include "document/PayloadSplitter.h"

using namespace core;

namespace document {

namespace {

// Members the loader ignores may hold editor data of any shape, so the bound
// is generous; the parser is iterative and the DOM is freed without
// recursion, so only memory grows with depth.
constexpr int kMaxNestingDepth = 4096;

// Forwards parse events to the DOM while counting the nesting depth, and
// reads the numbers the parser hands over as text.
template <typename Handler>
struct DepthLimiter {
  Handler& out;
  int depth = 0;
  bool tooDeep = false;
  bool numberTooBig = false;

  bool Enter() {
    if (++depth <= kMaxNestingDepth) return true;
    tooDeep = true;
    return false;
  }
  bool Null() { return out.Null(); }
  bool Bool(bool b) { return out.Bool(b); }
  bool Int(int i) { return out.Int(i); }
  bool Uint(unsigned u) { return out.Uint(u); }
  bool Int64(int64_t i) { return out.Int64(i); }
  bool Uint64(uint64_t u) { return out.Uint64(u); }
  bool Double(double d) { return out.Double(d); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    JsonNumber number;
    if (ReadJsonNumber(std::string_view(s, n), &number)) return HandJsonNumberTo(out, number);
    numberTooBig = true;
    return false;
  }
  bool String(const char* s, rapidjson::SizeType n, bool copy) { return out.String(s, n, copy); }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return out.Key(s, n, copy); }
  bool StartObject() { return Enter() && out.StartObject(); }
  bool EndObject(rapidjson::SizeType n) {
    --depth;
    return out.EndObject(n);
  }
  bool StartArray() { return Enter() && out.StartArray(); }
  bool EndArray(rapidjson::SizeType n) {
    --depth;
    return out.EndArray(n);
  }
};

struct LimitedParse {
  rapidjson::StringStream stream;
  rapidjson::ParseResult result{};
  bool tooDeep = false;
  bool numberTooBig = false;

  template <typename Handler>
  bool operator()(Handler& handler) {
    DepthLimiter<Handler> limiter{handler};
    rapidjson::Reader reader;
    result = reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(stream, limiter);
    tooDeep = limiter.tooDeep;
    numberTooBig = limiter.numberTooBig;
    return !result.IsError();
  }
};

// Feeds the parse through the splitter, which builds the tree without the
// payloads.
struct SplitParse {
  LimitedParse& parse;
  PayloadSplitter& splitter;
  const char* textEnd;
  bool operator()(rapidjson::Document&) {
    splitter.ReadAheadIn(parse.stream, textEnd);
    return parse(splitter);
  }
};

struct TextPlace {
  size_t line;
  size_t column;  // in bytes, as editors that count UTF-8 bytes show it
};

TextPlace PlaceOf(const std::string& text, size_t offset) {
  offset = std::min(offset, text.size());
  TextPlace place{1, 1};
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++place.line;
      place.column = 1;
    } else {
      ++place.column;
    }
  }
  return place;
}

// False when the text was refused (and said why).
bool Parse(const std::string& text, rapidjson::Document& dom, PayloadSplitter* splitter) {
  LimitedParse parse{rapidjson::StringStream(text.c_str())};
  if (splitter) {
    SplitParse split{parse, *splitter, text.c_str() + text.size()};
    dom.Populate(split);
  } else {
    dom.Populate(parse);
  }
  // The parser takes a NUL byte for the end of the text: a parse that ends
  // before the text does, or fails at or past one, met one.
  size_t nul = std::string::npos;
  if (!parse.result.IsError()) {
    if (parse.stream.Tell() >= text.size()) return true;
    nul = parse.stream.Tell();
  } else if (const void* found = std::memchr(text.data(), 0, std::min(parse.result.Offset() + 1, text.size()))) {
    nul = static_cast<size_t>(static_cast<const char*>(found) - text.data());
  }
  const bool stoppedAtNul = nul != std::string::npos;
  // An offset alone is no help in a document of one long line.
  const size_t offset = stoppedAtNul ? nul : parse.result.Offset();
  const TextPlace place = PlaceOf(text, offset);
  LogSubjectScope subject(nullptr, nullptr,
                          "line " + std::to_string(place.line) + ", column " + std::to_string(place.column));
  if (stoppedAtNul) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::JSONDeserializer"),
                  "Document holds a NUL byte at line %zu, column %zu (offset %zu); a document is text. Not loaded.",
                  place.line, place.column, offset);
  } else if (parse.tooDeep) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::JSONDeserializer"),
                  "Document nests deeper than %d levels at line %zu, column %zu (offset %zu); not loaded.",
                  kMaxNestingDepth, place.line, place.column, parse.result.Offset());
  } else {
    const rapidjson::ParseErrorCode code =
        parse.numberTooBig ? rapidjson::kParseErrorNumberTooBig : parse.result.Code();
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"JSONDeserializer::JSONDeserializer"),
                  "Document is not valid JSON at line %zu, column %zu (offset %zu): %s", place.line, place.column,
                  parse.result.Offset(), rapidjson::GetParseError_En(code));
  }
  return false;
}

}  // namespace

bool ParseDocument(const std::string& text, rapidjson::Document& dom, PayloadReading reading,
                   std::map<size_t, EntryPayload>& payloads) {
  if (reading != PayloadReading::kWhileParsing) return Parse(text, dom, nullptr);
  PayloadSplitter splitter(dom);
  if (!Parse(text, dom, &splitter)) return false;
  payloads = splitter.TakePayloads();
  return true;
}

bool ParseDocumentTree(const std::string& text, rapidjson::Document& dom) { return Parse(text, dom, nullptr); }

}  // namespace document
