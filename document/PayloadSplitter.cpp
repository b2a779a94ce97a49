/*
 * Sits between the JSON parser and the tree it builds, following the depth of nesting to know when
 * a value belongs to an entry of "nodes". A key marks the member to come, and the value event that
 * follows takes the mark and either starts a capture or goes on to the tree. While an array is
 * captured, its events fill the entry's payload and the tree sees none of them. Start and end
 * events must therefore keep the depth in step in both modes.
 */
#include "document/PayloadSplitter.h"

#include <rapidjson/document.h>

#include <new>
#include <string_view>

#include "document/Base64.h"
#include "document/PayloadNumbers.h"

namespace document {

using rapidjson::SizeType;
using rapidjson::Value;

void AppendPayloadElement(NumberList<float>& list, const Value& element) {
  if (element.IsNumber()) {
    list.Append(static_cast<float>(element.GetDouble()));
  } else {
    list.AppendMismatch();
  }
}

void AppendPayloadElement(NumberList<uint32_t>& list, const Value& element) {
  if (element.IsUint()) {
    list.Append(element.GetUint());
  } else {
    list.AppendMismatch();
  }
}

// Runs before the depth is raised for the value itself. Elements of "nodes" that are not objects
// also use up an index, so in [5, {...}] the object is entry 1, matching its place in the array.
void PayloadSplitter::BeginValue(bool object, bool array) {
  if (nodesValueNext_) {
    nodesValueNext_ = false;
    inNodes_ = array;
  } else if (inNodes_ && depth_ == kNodesDepth) {
    entry_ = nextEntry_++;
    inEntry_ = object;
    keysSeen_ = 0;
  }
}

// Clears the mark whatever the value's type, so that "base64": 5 cannot leave it behind for a
// later string.
PayloadSplitter::Member PayloadSplitter::TakeMemberNext() {
  Member member = memberNext_;
  memberNext_ = kNoMember;
  return member;
}

void PayloadSplitter::CaptureElement(const Value& element) {
  // Deeper elements are passed over: [1, [2, 3], 4] yields 1, one mismatch and 4. After a failed
  // allocation the lists are reset and must not be dereferenced.
  if (depth_ != captureDepth_ || captured_->outOfMemory) return;
  // A payload's size comes from the document; running out of memory costs
  // that entry its payload and is reported when the entry is read.
  try {
    if (capturing_ == kVertices) {
      AppendPayloadElement(*captured_->vertices, element);
    } else {
      AppendPayloadElement(*captured_->indices, element);
    }
  } catch (const std::bad_alloc&) {
    captured_->outOfMemory = true;
    captured_->vertices.reset();
    captured_->indices.reset();
  }
}

void PayloadSplitter::CaptureBase64(std::string_view text) {
  EntryPayload& payload = payloads_[entry_];
  try {
    // Four characters decode to three bytes, and the extra 3 cover an incomplete last group: 10
    // characters give 2 * 3 + 3 = 9, where at most 7 are needed.
    size_t capacity = text.size() / 4 * 3 + 3;
    DecodedBytes bytes{std::unique_ptr<uint8_t[]>(new uint8_t[capacity]), 0};
    bytes.size = Base64DecodeInto(text, bytes.data.get(), capacity);
    payload.base64 = std::move(bytes);
  } catch (const std::bad_alloc&) {
    payload.outOfMemory = true;
  }
}

bool PayloadSplitter::Scalar(const Value& value) {
  if (capturing_) {
    CaptureElement(value);
    return false;
  }
  BeginValue(false, false);
  TakeMemberNext();
  return true;
}

// In these handlers a captured value returns true without reaching the tree, since false would
// stop the parser.
bool PayloadSplitter::Null() { return !Scalar(Value()) || tree_.Null(); }
bool PayloadSplitter::Bool(bool b) { return !Scalar(Value(b)) || tree_.Bool(b); }
bool PayloadSplitter::Int(int i) { return !Scalar(Value(i)) || tree_.Int(i); }
bool PayloadSplitter::Uint(unsigned u) { return !Scalar(Value(u)) || tree_.Uint(u); }
bool PayloadSplitter::Int64(int64_t i) { return !Scalar(Value(i)) || tree_.Int64(i); }
bool PayloadSplitter::Uint64(uint64_t u) { return !Scalar(Value(u)) || tree_.Uint64(u); }
bool PayloadSplitter::Double(double d) { return !Scalar(Value(d)) || tree_.Double(d); }

bool PayloadSplitter::String(const char* s, SizeType n, bool copy) {
  if (capturing_) {
    CaptureElement(Value(rapidjson::kStringType));
    return true;
  }
  BeginValue(false, false);
  if (TakeMemberNext() == kBase64) {
    CaptureBase64(std::string_view(s, n));
    // The tree still gets a string, so a later type check on the member passes.
    return tree_.String("", 0, true);
  }
  return tree_.String(s, n, copy);
}

bool PayloadSplitter::Key(const char* s, SizeType n, bool copy) {
  if (capturing_) return true;
  std::string_view key(s, n);
  if (depth_ == kRootDepth && key == "nodes" && !nodesKeySeen_) {
    nodesKeySeen_ = nodesValueNext_ = true;
  } else if (inEntry_ && depth_ == kEntryDepth) {
    Member member = key == "vertices" ? kVertices : key == "indices" ? kIndices : key == "base64" ? kBase64 : kNoMember;
    // A repeated key sets no mark, so its value goes to the tree whole and the first payload is
    // kept.
    if (!(keysSeen_ & member)) {
      keysSeen_ |= member;
      memberNext_ = member;
    }
  }
  return tree_.Key(s, n, copy);
}

bool PayloadSplitter::StartObject() {
  if (capturing_) {
    // Must come before the depth rises, or the element would look nested and be passed over.
    CaptureElement(Value(rapidjson::kObjectType));
    ++depth_;
    return true;
  }
  BeginValue(true, false);
  TakeMemberNext();
  ++depth_;
  return tree_.StartObject();
}

bool PayloadSplitter::EndObject(SizeType n) {
  --depth_;
  if (capturing_) return true;
  if (inEntry_ && depth_ == kNodesDepth) inEntry_ = false;
  return tree_.EndObject(n);
}

bool PayloadSplitter::StartArray() {
  if (capturing_) {
    CaptureElement(Value(rapidjson::kArrayType));
    ++depth_;
    return true;
  }
  BeginValue(false, true);
  Member member = TakeMemberNext();
  ++depth_;
  if (member != kVertices && member != kIndices) return tree_.StartArray();
  capturing_ = member;
  // Taken after the increment: an entry's members are at depth 3, so the elements of its
  // "vertices" are at 4.
  captureDepth_ = depth_;
  // The pointer stays valid as later entries are added, because a std::map does not move its
  // elements.
  captured_ = &payloads_[entry_];
  if (member == kVertices) {
    captured_->vertices.emplace();
  } else {
    captured_->indices.emplace();
  }
  if (stream_) ScanCapturedArray();
  // The tree's empty array is closed at once; the parser's own end event is swallowed by EndArray.
  return tree_.StartArray() && tree_.EndArray(0);
}

void PayloadSplitter::ScanCapturedArray() {
  // The iterative parser calls StartArray before it takes the "[".
  const char* from = stream_->src_;
  const bool bracketAhead = *from == '[';
  const char* start = bracketAhead ? from + 1 : from;
  try {
    const char* resume = capturing_ == kVertices ? ReadPayloadNumbers(start, textEnd_, *captured_->vertices)
                                                 : ReadPayloadNumbers(start, textEnd_, *captured_->indices);
    // Where the "[" is still ahead, the parser will step over one character for it, so it is set
    // one before the resume point. Elements it then reads are appended behind those scanned here.
    stream_->src_ = bracketAhead ? resume - 1 : resume;
  } catch (const std::bad_alloc&) {
    // The parser reads the array again from its start, and the elements
    // find the payload gone.
    captured_->outOfMemory = true;
    captured_->vertices.reset();
    captured_->indices.reset();
  }
}

bool PayloadSplitter::EndArray(SizeType n) {
  if (capturing_) {
    // The end of a nested array arrives at a greater depth and leaves the capture running.
    if (depth_ == captureDepth_) capturing_ = kNoMember;
    --depth_;
    return true;
  }
  --depth_;
  if (inNodes_ && depth_ == kRootDepth) inNodes_ = false;
  return tree_.EndArray(n);
}

}  // namespace document
