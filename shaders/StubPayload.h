#pragma once

class Node;
class PayloadSource;

// A Stub's payload: its text in the entry ("source") or in a file the entry
// names. The stub is analysed at once, so the loader's second pass finds
// its parameter slots by name.
void ReadStubPayload(PayloadSource& source, Node* node);
