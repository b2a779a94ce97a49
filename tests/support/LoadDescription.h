/*
 * Turns the result of loading a document into plain text, so that two ways of loading can be
 * compared line by line. DescribeLoad() loads once, collects the log, writes each node with its
 * slots and payload, and deletes the document. LoadsAlike() does this for both payload readings
 * and reports the first line that differs. Whatever is not written into the description cannot be
 * noticed as a difference.
 */
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/Document.h"
#include "core/ValueNode.h"
#include "core/ValueSlot.h"
#include "document/JSONDeserializer.h"
#include "render/Mesh.h"
#include "render/Texture.h"
#include "scene/MeshNode.h"
#include "tests/support/LogCapture.h"
#include "timeline/FloatSplineNode.h"

namespace load_description {

// Tries the slot types in turn; a slot of another type gets no default but still has its name and
// connections listed. Connection order is part of the text, so a different order counts as a
// difference.
inline void DescribeSlot(std::ostream& out, core::Slot* slot) {
  out << "  slot " << *slot->GetName() << ":";
  if (auto* s = dynamic_cast<core::FloatSlot*>(slot)) out << " default " << *s->DefaultNode().GetValue();
  if (auto* s = dynamic_cast<core::Vec2Slot*>(slot)) {
    const core::Vec2& v = *s->DefaultNode().GetValue();
    out << " default " << v.x << "," << v.y;
  }
  if (auto* s = dynamic_cast<core::Vec3Slot*>(slot)) {
    const core::Vec3& v = *s->DefaultNode().GetValue();
    out << " default " << v.x << "," << v.y << "," << v.z;
  }
  if (auto* s = dynamic_cast<core::Vec4Slot*>(slot)) {
    const core::Vec4& v = *s->DefaultNode().GetValue();
    out << " default " << v.x << "," << v.y << "," << v.z << "," << v.w;
  }
  if (auto* s = dynamic_cast<core::StringSlot*>(slot)) out << " default '" << *s->DefaultNode().GetValue() << "'";
  for (core::Node* connected : slot->GetConnections()) out << " -> " << connected->Describe();
  out << "\n";
}

inline void DescribePayload(std::ostream& out, core::Node* node) {
  if (auto* meshNode = dynamic_cast<scene::MeshNode*>(node)) {
    if (render::Mesh* mesh = meshNode->GetMesh()) {
      out << "  mesh format " << mesh->format->mask << ", " << mesh->vertexCount << " vertices:";
      const auto* floats = reinterpret_cast<const float*>(mesh->vertexData.get());
      // The vertex data is printed as a flat run of floats whatever the format: 44 bytes give 11
      // numbers.
      for (int32_t i = 0; i < mesh->vertexBytes / 4; ++i) out << " " << floats[i];
      out << "\n  " << mesh->indexCount << " indices:";
      for (uint32_t index : mesh->indexData) out << " " << index;
      out << "\n";
    }
  }
  if (node->GetType() == core::NodeType::Texture) {
    // GetValue() yields a pointer to the texture pointer; a node whose texture is null adds no
    // line.
    if (render::Texture* texture = *static_cast<core::TextureNode*>(node)->GetValue()) {
      out << "  texture " << texture->width << "x" << texture->height << " format " << texture->format << ":";
      // The conversion to int prints a byte as a number; streamed as it is, it would come out as a
      // character.
      for (int32_t i = 0; i < texture->pixelBytes; ++i) out << " " << int(texture->pixels[i]);
      out << "\n";
    }
  }
  if (auto* spline = dynamic_cast<timeline::FloatSplineNode*>(node)) {
    for (int32_t c = 0; c < timeline::SplineComponentType::kCount; ++c) {
      for (const timeline::SplineKey& key : spline->GetComponent(c).keys) {
        out << "  key " << c << " " << key.time << " " << key.value << " " << key.autotangent << key.breakpoint
            << key.linear << "\n";
      }
    }
  }
}

}  // namespace load_description

// Everything a load leaves to see: its messages in order, then every node it
// made with its name, position, slot defaults, connections and payload.
inline std::string DescribeLoad(const std::string& text, document::PayloadReading reading) {
  std::ostringstream out;
  // Nine significant digits tell any two different floats apart, so a difference in the last bit
  // still shows.
  out.precision(9);
  core::Document* document;
  {
    // The inner block ends the capture right after the load, so messages logged while describing
    // or deleting the document stay out of the text.
    LogCapture log;
    document = LoadDocumentFromText(text, nullptr, reading);
    out << log.All();
  }
  // A failed load still returns its messages, so two failures are alike only if they logged the
  // same.
  if (!document) return out.str() + "no document\n";
  std::vector<core::Node*> nodes = document->GetOwned();
  // The document is a node too and is described first, ahead of the nodes it owns.
  nodes.insert(nodes.begin(), document);
  for (core::Node* node : nodes) {
    core::Vec2 position = node->GetPosition();
    out << node->Describe() << " '" << node->GetName() << "' at " << position.x << "," << position.y << "\n";
    for (core::Slot* slot : node->GetInputSlots()) load_description::DescribeSlot(out, slot);
    load_description::DescribePayload(out, node);
  }
  // Deleted before returning, so the second load of a comparison does not run beside the first
  // document.
  delete document;
  return out.str();
}

// Payloads decoded while parsing must give what reading them from the
// whole tree gives, messages and all. A difference is shown by its first
// line, as a description holds every pixel and vertex.
inline ::testing::AssertionResult LoadsAlike(const std::string& text) {
  std::istringstream streamed(DescribeLoad(text, document::PayloadReading::kWhileParsing));
  std::istringstream fromTree(DescribeLoad(text, document::PayloadReading::kFromTree));
  std::string a, b;
  for (int line = 1;; ++line) {
    // Both streams advance in every round to stay in step. Comparing the two flags matters when
    // one text ends where the other has an empty line: a and b are then both empty.
    bool moreA = static_cast<bool>(std::getline(streamed, a)), moreB = static_cast<bool>(std::getline(fromTree, b));
    if (!moreA && !moreB) return ::testing::AssertionSuccess();
    if (a != b || moreA != moreB) {
      return ::testing::AssertionFailure() << "line " << line << " differs:\n  while parsing: " << a.substr(0, 300)
                                           << "\n  from the tree: " << b.substr(0, 300);
    }
  }
}

// A macro, so that a failure is reported at the line of the calling test.
#define EXPECT_LOADS_ALIKE(text) EXPECT_TRUE(LoadsAlike(text))
