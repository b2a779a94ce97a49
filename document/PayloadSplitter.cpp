#include "document/PayloadSplitter.h"

#include <rapidjson/document.h>
#include <rapidjson/internal/strtod.h>

#include <bit>
#include <cstring>
#include <new>
#include <string_view>

#include "document/Base64.h"

using rapidjson::SizeType;
using rapidjson::Value;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
const char* SkipSpace(const char* at) {
  while (IsSpace(*at)) ++at;
  return at;
}

constexpr uint64_t kTenToTheSeventh = 10000000;
constexpr uint64_t kTenToTheEighth = 100000000;

// Eight decimal digits read as one number in a few steps instead of eight
// dependent ones. Needs eight readable bytes at `at`.
bool ReadEightDigits(const char* at, uint32_t* value) {
  if constexpr (std::endian::native != std::endian::little) return false;
  uint64_t bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0;
  // Each byte from '0' to '9', and none past '9' (adding 6 carries those).
  if (((bytes & kHighNibbles) | (((bytes + 0x0606060606060606) & kHighNibbles) >> 4)) != 0x3333333333333333) {
    return false;
  }
  bytes -= 0x3030303030303030;
  bytes = bytes * 10 + (bytes >> 8);  // pairs of digits
  bytes = (((bytes & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
           (((bytes >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
          32;
  *value = static_cast<uint32_t>(bytes);
  return true;
}

// How many digits a number of up to eight has; none for 0.
int DecimalDigits(uint32_t value) {
  constexpr uint32_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  // log10 from log2 (1233 / 4096 is just over log10(2)), then corrected.
  const int estimate = (std::bit_width(value) * 1233) >> 12;
  return estimate + (value >= kPowersOfTen[estimate]);
}

// The numbers that make up payload arrays, read the way the parser reads
// them, so that each comes out bit for bit as the parser would give it.
// Each returns the end of the number, or nullptr for one it leaves to the
// parser: integer parts of more than nine digits, anything malformed, and
// for indices anything but a plain unsigned integer.
constexpr int kMaxIntegerDigits = 9;  // stays below 2^31 either sign

const char* ScanIndex(const char* at, uint32_t* index) {
  uint32_t value = 0;
  int digits = 0;
  if (*at == '0') {
    ++at;
  } else {
    for (; IsDigit(*at) && digits < kMaxIntegerDigits; ++at, ++digits) value = value * 10 + (*at - '0');
    if (digits == 0) return nullptr;
  }
  if (IsDigit(*at) || *at == '.' || *at == 'e' || *at == 'E') return nullptr;
  *index = value;
  return at;
}

// The parser's arithmetic step by step: an integer significand while it
// stays within 2^53, then a double of at most 17 significant digits, then
// scaled by the power of ten of the fraction and the exponent.
const char* ScanVertex(const char* at, const char* end, float* vertex) {
  const bool minus = *at == '-';
  if (minus) ++at;
  uint64_t significand = 0;
  int significantDigits = 0;
  if (*at == '0') {
    ++at;
  } else if (IsDigit(*at)) {
    significand = static_cast<uint64_t>(*at++ - '0');
    for (; IsDigit(*at); ++at, ++significantDigits) {
      if (significantDigits + 1 >= kMaxIntegerDigits) return nullptr;
      significand = significand * 10 + static_cast<uint64_t>(*at - '0');
    }
  } else {
    return nullptr;
  }
  const bool fraction = *at == '.';
  const bool exponent = *at == 'e' || *at == 'E';
  if (!fraction && !exponent) {
    const auto integer = static_cast<int64_t>(significand);
    *vertex = static_cast<float>(static_cast<double>(minus ? -integer : integer));
    return at;
  }
  int scale = 0;
  auto value = static_cast<double>(significand);
  if (fraction) {
    ++at;
    if (!IsDigit(*at)) return nullptr;
    constexpr uint64_t kExactInDouble = (uint64_t{1} << 53) - 1;
    uint32_t eight;
    // Eight digits at once while the parser would take all eight: it stops
    // once the significand before a digit passes 2^53.
    while (end - at >= 8 && ReadEightDigits(at, &eight) &&
           significand <= (kExactInDouble - eight / 10) / kTenToTheSeventh) {
      significantDigits += significand != 0 ? 8 : DecimalDigits(eight);
      significand = significand * kTenToTheEighth + eight;
      scale -= 8;
      at += 8;
    }
    for (; IsDigit(*at) && significand <= kExactInDouble; ++at) {
      significand = significand * 10 + static_cast<uint64_t>(*at - '0');
      --scale;
      if (significand != 0) ++significantDigits;
    }
    value = static_cast<double>(significand);
    for (; IsDigit(*at); ++at) {
      if (significantDigits < 17) {
        value = value * 10.0 + (*at - '0');
        --scale;
        if (value > 0.0) ++significantDigits;
      }
    }
  }
  if (*at == 'e' || *at == 'E') {
    ++at;
    const bool exponentMinus = *at == '-';
    if (*at == '+' || *at == '-') ++at;
    if (!IsDigit(*at)) return nullptr;
    // Past these the parser stops counting, or refuses the number.
    constexpr int kExponentCap = 214748364;
    const int largest = 308 - scale;
    int power = 0;
    for (; IsDigit(*at); ++at) {
      if (exponentMinus && power >= kExponentCap) continue;
      power = power * 10 + (*at - '0');
      if (!exponentMinus && power > largest) return nullptr;
    }
    scale += exponentMinus ? -power : power;
  }
  value = rapidjson::internal::StrtodNormalPrecision(value, scale);
  *vertex = static_cast<float>(minus ? -value : value);
  return at;
}

const char* ScanNumber(const char* at, const char* end, float* vertex) { return ScanVertex(at, end, vertex); }
const char* ScanNumber(const char* at, const char*, uint32_t* index) { return ScanIndex(at, index); }

// Takes the elements of an array from `at`, just past its "[", for as long
// as they are plain numbers followed by the closing "]", or by a comma and
// another element. Returns where the parser goes on: at the "]", or at the
// first element left to it, which the parser then reads with the same
// events and errors as it would have.
template <typename T>
const char* ScanElements(const char* at, const char* end, NumberList<T>& list) {
  at = SkipSpace(at);
  for (;;) {
    T value;
    const char* after = ScanNumber(at, end, &value);
    if (!after) return at;
    const char* next = SkipSpace(after);
    if (*next == ']') {
      list.Append(value);
      return next;
    }
    if (*next != ',') return at;
    next = SkipSpace(next + 1);
    // The parser reports "1,]" at the "]" and "1," at the end of the text
    // only when it has seen the comma itself.
    if (*next == ']' || *next == '\0') return at;
    list.Append(value);
    at = next;
  }
}

}  // namespace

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

PayloadSplitter::Member PayloadSplitter::TakeMemberNext() {
  Member member = memberNext_;
  memberNext_ = kNoMember;
  return member;
}

void PayloadSplitter::CaptureElement(const Value& element) {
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

bool PayloadSplitter::Null() { return !Scalar(Value()) || tree_.Null(); }
bool PayloadSplitter::Bool(bool b) { return !Scalar(Value(b)) || tree_.Bool(b); }
bool PayloadSplitter::Int(int i) { return !Scalar(Value(i)) || tree_.Int(i); }
bool PayloadSplitter::Uint(unsigned u) { return !Scalar(Value(u)) || tree_.Uint(u); }
bool PayloadSplitter::Int64(int64_t i) { return !Scalar(Value(i)) || tree_.Int64(i); }
bool PayloadSplitter::Uint64(uint64_t u) { return !Scalar(Value(u)) || tree_.Uint64(u); }
bool PayloadSplitter::Double(double d) { return !Scalar(Value(d)) || tree_.Double(d); }
bool PayloadSplitter::RawNumber(const char* s, SizeType n, bool copy) {
  return !Scalar(Value(rapidjson::kStringType)) || tree_.RawNumber(s, n, copy);
}

bool PayloadSplitter::String(const char* s, SizeType n, bool copy) {
  if (capturing_) {
    CaptureElement(Value(rapidjson::kStringType));
    return true;
  }
  BeginValue(false, false);
  if (TakeMemberNext() == kBase64) {
    CaptureBase64(std::string_view(s, n));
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
    if (!(keysSeen_ & member)) {
      keysSeen_ |= member;
      memberNext_ = member;
    }
  }
  return tree_.Key(s, n, copy);
}

bool PayloadSplitter::StartObject() {
  if (capturing_) {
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
  captureDepth_ = depth_;
  captured_ = &payloads_[entry_];
  if (member == kVertices) {
    captured_->vertices.emplace();
  } else {
    captured_->indices.emplace();
  }
  if (stream_) ScanCapturedArray();
  return tree_.StartArray() && tree_.EndArray(0);
}

void PayloadSplitter::ScanCapturedArray() {
  // The iterative parser calls StartArray before it takes the "[".
  const char* from = stream_->src_;
  const bool bracketAhead = *from == '[';
  const char* start = bracketAhead ? from + 1 : from;
  try {
    const char* resume = capturing_ == kVertices ? ScanElements(start, textEnd_, *captured_->vertices)
                                                 : ScanElements(start, textEnd_, *captured_->indices);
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
    if (depth_ == captureDepth_) capturing_ = kNoMember;
    --depth_;
    return true;
  }
  --depth_;
  if (inNodes_ && depth_ == kRootDepth) inNodes_ = false;
  return tree_.EndArray(n);
}
