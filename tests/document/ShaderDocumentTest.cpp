/*
 * Loads small JSON documents through LoadKept and checks what becomes of their stubs and passes,
 * from the log messages up to the GPU program. Nodes refer to each other by id, so a test walks
 * from the document to its graph to the pass, calls Apply, and then looks at the program. The
 * global stubLibrary is shared state: each test sets it before loading and clears it at the end.
 * The tests that apply a pass also add a stub named "uber" first.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Document.h"
#include "core/Graph.h"
#include "document/JSONDeserializer.h"
#include "render/GlobalUniforms.h"
#include "shaders/Pass.h"
#include "shaders/StubLibrary.h"
#include "shaders/StubNode.h"
#include "tests/support/KeptDocuments.h"
#include "tests/support/LogCapture.h"

using namespace core;
using namespace render;
using namespace document;
using namespace shaders;

namespace {

TEST(ShaderDocument, StubsAndPassesLoadAndBuildAProgram) {
  stubLibrary = new StubLibrary();
  stubLibrary->AddStub("uber", ":name \"uber\"\nSHADER {}\n");
  LogCapture log;
  Document* document = LoadKept(R"({"nodes":[
    {"node":"Document","id":1,"slots":{"graphs":[2]}},
    {"node":"Graph","id":2,"slots":{"nodes":[3]}},
    {"node":"Pass","id":3,"slots":{"Vertex shader":4,"Fragment shader":5,"Face mode":{"default":0.5}}},
    {"node":"Stub","id":4,"source":":name \"V\"\n:input vec3 aPosition\nSHADER { gl_Position = vec4(aPosition, 1.0); }\n"},
    {"node":"Stub","id":5,"source":":name \"F\"\n:param vec4 color\n:output vec4 GBufferTargetA\nSHADER { GBufferTargetA = color; }\n",
     "slots":{"color":{"default":{"x":1,"y":0,"z":0,"w":1},"id":6}}},
    {"node":"Vec4","id":6,"value":{"x":0,"y":1,"z":0,"w":1}}
  ]})");
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(log.Errors().empty()) << log.All();
  // The cast is unchecked and relies on the JSON above: graph 2 is the document's only graph, and
  // node 3, the Pass, is that graph's only node.
  auto* pass = static_cast<Pass*>(document->graphs.Get(0)->nodes.GetNode(0));
  GlobalUniforms globals{};
  pass->Apply(globals);
  EXPECT_TRUE(pass->HasProgram()) << log.All();
  // Fatal on a mismatch, because the next line indexes the first element.
  ASSERT_EQ(pass->GetSource()->uniforms.size(), 1u);
  // The "color" slot gives both a default and id 6. The connected Vec4 node must be what feeds the
  // uniform, even though its entry comes after the stub's.
  EXPECT_EQ(pass->GetSource()->uniforms[0].node->GetType(), NodeType::Vec4);
  EXPECT_EQ(pass->renderState.cullMode, CullMode::None);
  LogCapture missing;
  LoadKept(R"({"nodes":[{"node":"Stub","id":1}]})");
  EXPECT_TRUE(missing.Contains("'source'"));
  // Clearing the pointer after the delete keeps the global from dangling into the next test.
  delete stubLibrary;
  stubLibrary = nullptr;
}

// An entry whose id another entry has already used applies its slots to
// the same node: a parameter the first connected to a stub's result is set,
// not unset, and is no value to print.
TEST(ShaderDocument, AParameterConnectedByAnEarlierEntryOfTheSameIdIsNotReportedUnset) {
  stubLibrary = new StubLibrary();
  LogCapture log;
  // The second entry for id 6 has no slots, so judging "opacity" by that entry alone would report
  // it unset.
  LoadKept(R"({"nodes":[{"node":"Document","id":1},
    {"node":"Stub","id":7,"source":":name \"s\"\n:returns float\nfloat f() { return 1.0; }\n"},
    {"node":"Stub","id":6,"source":":name \"a\"\n:param float opacity\n","slots":{"opacity":{"default":1,"id":7}}},
    {"node":"Stub","id":6,"source":":name \"a\"\n:param float opacity\n"}]})");
  EXPECT_FALSE(log.Contains("slot 'opacity' is not set")) << log.All();
  delete stubLibrary;
  stubLibrary = nullptr;
}

// Each parameter a slot, worked out once: a stub of 100,000 parameters
// used to take 40 s to load, each slot rescanning those before it. The
// device then refuses that many uniforms, and says so.
TEST(ShaderDocument, AStubOfAHundredThousandParametersLoadsAndIsRefusedByTheDevice) {
  stubLibrary = new StubLibrary();
  stubLibrary->AddStub("uber", ":name \"uber\"\nSHADER {}\n");
  constexpr int kParams = 100000;
  // As JSON text: quotes and line ends escaped.
  std::string fragment = R"(:name \"F\"\n:output vec4 GBufferTargetA\n)";
  // The raw string keeps the backslash and the n as two characters, which the JSON parser turns
  // into a line end; i = 0 appends ":param float p0" and that escape.
  for (int i = 0; i < kParams; ++i) fragment += ":param float p" + std::to_string(i) + R"(\n)";
  fragment += R"(SHADER { GBufferTargetA = vec4(p0); }\n)";
  LogCapture log;
  Document* document = LoadKept(R"({"nodes":[
    {"node":"Document","id":1,"slots":{"graphs":[2]}},
    {"node":"Graph","id":2,"slots":{"nodes":[3]}},
    {"node":"Pass","id":3,"slots":{"Vertex shader":4,"Fragment shader":5}},
    {"node":"Stub","id":4,"source":":name \"V\"\n:input vec3 aPosition\nSHADER { gl_Position = vec4(aPosition, 1.0); }\n"},
    {"node":"Stub","id":5,"source":")" +
                                fragment + R"("}]})");
  ASSERT_NE(document, nullptr);
  auto* pass = static_cast<Pass*>(document->graphs.Get(0)->nodes.GetNode(0));
  StubNode* stub = nullptr;
  for (Slot* slot : pass->GetInputSlots()) {
    // GetName returns a pointer, so it is dereferenced to compare the text rather than the
    // address.
    if (*slot->GetName() == "Fragment shader") stub = static_cast<StubNode*>(slot->GetNode());
  }
  ASSERT_NE(stub, nullptr);
  GlobalUniforms globals{};
  pass->Apply(globals);
  // Checked apart from the program: the stub must hold a slot for every parameter even though the
  // build fails.
  EXPECT_GE(stub->GetInputSlots().size(), static_cast<size_t>(kParams));
  EXPECT_FALSE(pass->HasProgram());
  EXPECT_FALSE(log.Errors().empty());
  delete stubLibrary;
  stubLibrary = nullptr;
}

}  // namespace
