#pragma once

#include <string>
#include <vector>

// The makers' reference, made from the node classes as they register, the
// slots a new node of each class has, the stub analyser's metadata lines
// and the global uniform table: Markdown for people, a JSON Schema
// (2020-12) of the document format for editors. The stub library must
// hold the engine's stubs: a solid material's slots are its stub's.
std::string ReferenceMarkdown();
// Node types and slots without a line for makers: each should get one.
std::vector<std::string> UndescribedSlots();
std::string DocumentSchema();
