#pragma once

class Node;
class PayloadSource;

// A Static Mesh's payload: its vertices and indices in the entry, or a
// model file the entry names.
void ReadMeshPayload(PayloadSource& source, Node* node);
