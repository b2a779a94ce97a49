#pragma once

#include <string>
#include <vector>

#include "core/Document.h"
#include "document/JSONDeserializer.h"

// Loads a document and keeps it reachable to the end of the test binary, as
// the player keeps its documents; tests that check deletion delete their own.
inline core::Document* LoadKept(const std::string& text) {
  static auto* kept = new std::vector<core::Document*>();
  core::Document* document = document::LoadDocumentFromText(text);
  if (document) kept->push_back(document);
  return document;
}
