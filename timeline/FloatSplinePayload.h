#pragma once

class Node;
class PayloadSource;

// A Float Spline's payload: a key list for each component it animates.
void ReadFloatSplinePayload(PayloadSource& source, Node* node);
