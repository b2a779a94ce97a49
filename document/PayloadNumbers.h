#pragma once

#include <cstdint>

#include "document/EntryPayload.h"

namespace document {

// Reads the elements of a payload array straight from the text, ahead of
// the parser and much faster than an event per number: from `at`, just past
// the "[", for as long as they are numbers followed by the closing "]", or
// by a comma and another element. Each comes out bit for bit as the tree
// would hold it, as both round numbers correctly.
// Returns where the parser goes on: at the "]", or at the first element
// left to it (anything unusual, or malformed), which the parser then reads
// with the same events and errors as it would have. `end` is the text's
// terminating zero.
const char* ReadPayloadNumbers(const char* at, const char* end, NumberList<float>& list);
const char* ReadPayloadNumbers(const char* at, const char* end, NumberList<uint32_t>& list);

}  // namespace document
