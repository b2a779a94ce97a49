#pragma once

namespace core {
class Node;
}
namespace document {
class PayloadSource;
}

namespace timeline {

// A Float Spline's payload: a key list for each component it animates.
void ReadFloatSplinePayload(document::PayloadSource& source, core::Node* node);

}  // namespace timeline
