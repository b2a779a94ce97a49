#pragma once

namespace core {
class Node;
}
namespace document {
class PayloadSource;
}

namespace shaders {

// A Stub's payload: its text in the entry ("source") or in a file the entry
// names. The stub is analysed at once, so the loader's second pass finds
// its parameter slots by name.
void ReadStubPayload(document::PayloadSource& source, core::Node* node);

}  // namespace shaders
