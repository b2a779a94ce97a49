#pragma once

namespace core {
class Node;
}
namespace document {
class PayloadSource;
}

namespace scene {

// A Texture's payload: its pixels in the entry (width, height, type,
// Base64), or an image or model file the entry names.
void ReadTexturePayload(document::PayloadSource& source, core::Node* node);

}  // namespace scene
