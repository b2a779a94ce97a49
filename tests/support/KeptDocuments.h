#pragma once

#include <string>
#include <vector>

#include "core/Document.h"
#include "document/JSONDeserializer.h"

// Loads a document and keeps it reachable to the end of the test binary, as
// the player keeps its documents; tests that check deletion delete their own.
inline Document* LoadKept(const std::string& text) {
  static auto* kept = new std::vector<Document*>();
  Document* document = LoadDocumentFromText(text);
  if (document) kept->push_back(document);
  return document;
}
