#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <map>
#include <string>

#include "document/EntryPayload.h"
#include "document/JSONDeserializer.h"

namespace document {

// Parses a document's text into `dom`, taking the payloads out while
// parsing when `reading` asks it to; false when the text was refused, which
// is logged with its line and column.
bool ParseDocument(const std::string& text, rapidjson::Document& dom, PayloadReading reading,
                   std::map<size_t, EntryPayload>& payloads);

}  // namespace document
