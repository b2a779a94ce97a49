/*
 * Settles a stub's text first, from a named file or from the entry itself, then stores and
 * analyses it; every failure returns before the node is touched.
 */
#include "shaders/StubPayload.h"

#include <string>

#include "document/FilePayloads.h"
#include "document/PayloadSource.h"
#include "shaders/StubNode.h"

using namespace core;
using namespace document;

namespace shaders {

void ReadStubPayload(PayloadSource& source, Node* node) {
  std::string text;
  if (source.Member("file")) {
    if (!ReadStubFile(source.Entry(), source.Id(), source.NamedFiles(), &text)) return;
  } else {
    const rapidjson::Value* member = source.Member("source");
    if (!member || !member->IsString()) {
      source.Report("has no string member", "source");
      return;
    }
    // The explicit length carries a NUL byte inside the JSON string over instead of ending the
    // text there.
    text.assign(member->GetString(), member->GetStringLength());
  }
  auto* stub = static_cast<StubNode*>(node);
  stub->source.DefaultNode().SetValue(text);
  stub->Update();
}

}  // namespace shaders
