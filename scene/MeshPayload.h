#pragma once

namespace core {
class Node;
}
namespace document {
class PayloadSource;
}

namespace scene {

// A Static Mesh's payload: its vertices and indices in the entry, or a
// model file the entry names.
void ReadMeshPayload(document::PayloadSource& source, core::Node* node);

}  // namespace scene
