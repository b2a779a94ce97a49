#pragma once

#include <rapidjson/fwd.h>

#include <cstdint>
#include <map>
#include <string_view>
#include <utility>

#include "document/EntryPayload.h"

namespace document {

// One element of a payload array, as the decoders take it: vertices are
// any numbers, indices 32-bit unsigned integers; anything else is held as 0.
void AppendPayloadElement(NumberList<float>& list, const rapidjson::Value& element);
void AppendPayloadElement(NumberList<uint32_t>& list, const rapidjson::Value& element);

// Passes a document's parse events on to the tree being built, except the
// bulk members of the "nodes" entries ("vertices", "indices" and "base64"),
// which it decodes straight into buffers and leaves in the tree as empty
// stand-ins of the same JSON type. The tree keeps every other member, so
// everything that reads it sees the document as written. Only a member's
// first occurrence in its entry is taken, as member lookups find that one.
class PayloadSplitter {
 public:
  explicit PayloadSplitter(rapidjson::Document& tree) : tree_(tree) {}

  // Lets the splitter read the numbers of payload arrays straight from the
  // text the parser reads, ahead of it (ReadPayloadNumbers); `end` is the
  // text's terminating zero.
  void ReadAheadIn(rapidjson::StringStream& stream, const char* end) {
    stream_ = &stream;
    textEnd_ = end;
  }

  // The payloads by the index of their entry in "nodes".
  std::map<size_t, EntryPayload> TakePayloads() { return std::move(payloads_); }

  bool Null();
  bool Bool(bool b);
  bool Int(int i);
  bool Uint(unsigned u);
  bool Int64(int64_t i);
  bool Uint64(uint64_t u);
  bool Double(double d);
  bool String(const char* s, rapidjson::SizeType n, bool copy);
  bool Key(const char* s, rapidjson::SizeType n, bool copy);
  bool StartObject();
  bool EndObject(rapidjson::SizeType n);
  bool StartArray();
  bool EndArray(rapidjson::SizeType n);

 private:
  enum Member : uint8_t { kNoMember = 0, kVertices = 1, kIndices = 2, kBase64 = 4 };
  // Where in the document the parser is: the root object holds "nodes",
  // whose elements are the entries.
  static constexpr int kRootDepth = 1;
  static constexpr int kNodesDepth = 2;
  static constexpr int kEntryDepth = 3;

  // Follows where the parser is as each value starts.
  void BeginValue(bool object, bool array);
  Member TakeMemberNext();
  // True when a scalar goes on to the tree, false when a payload took it.
  bool Scalar(const rapidjson::Value& value);
  void CaptureElement(const rapidjson::Value& element);
  void CaptureBase64(std::string_view text);
  void ScanCapturedArray();

  rapidjson::Document& tree_;
  rapidjson::StringStream* stream_ = nullptr;
  const char* textEnd_ = nullptr;
  std::map<size_t, EntryPayload> payloads_;
  int depth_ = 0;
  bool nodesKeySeen_ = false;
  bool nodesValueNext_ = false;
  bool inNodes_ = false;
  bool inEntry_ = false;
  size_t nextEntry_ = 0;
  size_t entry_ = 0;
  uint8_t keysSeen_ = 0;
  Member memberNext_ = kNoMember;
  // An array being taken into a payload, and the depth of its elements.
  Member capturing_ = kNoMember;
  int captureDepth_ = 0;
  EntryPayload* captured_ = nullptr;
};

}  // namespace document
