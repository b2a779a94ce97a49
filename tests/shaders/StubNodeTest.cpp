/*
 * Changes the source text of stub nodes and checks what happens to their slots, metadata and
 * connected readers. Setting the text notifies readers at once, but metadata and slots are
 * replaced only by Update, so the tests call it before looking at them. A NodeProbe connected as
 * reader records the messages, and its list is cleared after connecting so that only later
 * messages count. The library and the stubs come from the shared fixture.
 */
#include <gtest/gtest.h>

#include "core/ValueNode.h"
#include "shaders/StubLibrary.h"
#include "shaders/StubNode.h"
#include "tests/core/NodeProbe.h"
#include "tests/shaders/StubFixture.h"
#include "tests/support/LogCapture.h"

using namespace core;
using namespace shaders;

namespace {

using StubNodeTest = StubFixture;

const char* const kTwoParams = ":name \"s\"\n:param float a\n:param vec3 b\nSHADER {}\n";

// Slots are matched by name and type, not by position. Here a and b swap places around a new c,
// yet a keeps its node and b stays the same object.
TEST_F(StubNodeTest, AddingAParameterKeepsTheOthersWithTheirConnections) {
  StubNode* stub = MakeStub(kTwoParams);
  FloatNode value;
  Param<FloatSlot>(stub, "a").Connect(&value);
  Slot* b = &Param<Vec3Slot>(stub, "b");
  stub->source.DefaultNode().SetValue(":name \"s\"\n:param vec3 b\n:param vec4 c\n:param float a\nSHADER {}\n");
  stub->Update();
  EXPECT_EQ(Param<FloatSlot>(stub, "a").GetNode(), &value);
  EXPECT_EQ(&Param<Vec3Slot>(stub, "b"), b) << "reordering keeps slots";
  EXPECT_EQ(stub->GetInputSlots().size(), 3u);
}

// Parameter a keeps its name but turns from float to vec3, which is enough to lose its slot. The
// discarded slot must also remove itself from the node's referrers, or the node would go on
// notifying a slot that is gone.
TEST_F(StubNodeTest, ChangedOrRenamedParameterGetsANewSlotAndLetsGoOfItsNode) {
  StubNode* stub = MakeStub(kTwoParams);
  FloatNode value;
  Param<FloatSlot>(stub, "a").Connect(&value);
  stub->source.DefaultNode().SetValue(":name \"s\"\n:param vec3 a\n:param vec3 renamed\nSHADER {}\n");
  stub->Update();
  EXPECT_TRUE(value.GetReferrers().empty());
  EXPECT_TRUE(Param<Vec3Slot>(stub, "a").IsDefault());
  EXPECT_EQ(stub->GetInputSlots().size(), 2u);
}

TEST_F(StubNodeTest, ParameterSlotsAcceptTheirValueTypeOrAStub) {
  StubNode* stub = MakeStub(":name \"s\"\n:param float f\n:param sampler2D t\n:param mat4 m\nSHADER {}\n");
  StubNode* other = MakeStub(":name \"o\"\n:returns float\nSHADER { return 1.0; }\n");
  FloatNode f;
  Vec3Node v;
  TextureNode t;
  FloatSlot& floatSlot = Param<FloatSlot>(stub, "f");
  // A float slot takes a FloatNode or a stub, and a new connection replaces the previous one. A
  // texture slot takes no stub.
  EXPECT_TRUE(floatSlot.Connect(other));
  EXPECT_TRUE(floatSlot.Connect(&f));
  EXPECT_FALSE(floatSlot.Connect(&v));
  EXPECT_FALSE(floatSlot.Connect(&t));
  TextureSlot& textureSlot = Param<TextureSlot>(stub, "t");
  EXPECT_TRUE(textureSlot.Connect(&t));
  EXPECT_FALSE(textureSlot.Connect(other));
  EXPECT_EQ(stub->GetParamSlot(stub->GetMetadata()->params[2].get()), nullptr) << "mat4 has no slot";
}

TEST_F(StubNodeTest, SameTextPostsNothingAndAFailedAnalysisKeepsTheOldState) {
  StubNode* stub = MakeStub(kTwoParams);
  NodeProbe reader;
  reader.AddInput(NodeType::Stub, false).Connect(stub);
  // Drops whatever connecting the probe posted, so that an empty list afterwards really means
  // silence.
  reader.messages.clear();
  stub->source.DefaultNode().SetValue(kTwoParams);
  EXPECT_TRUE(reader.messages.empty());
  EXPECT_TRUE(stub->IsUpToDate());
  LogCapture log;
  const StubMetadata* before = stub->GetMetadata();
  stub->source.DefaultNode().SetValue(":param float only\n");
  // The reader is told about the new text before anyone knows that its analysis will fail.
  EXPECT_EQ(reader.Count(MessageKind::ValueChanged), 1);
  stub->Update();
  // The same pointer and both slots remain, so a stub broken in the middle of an edit keeps its
  // last good state and its connections.
  EXPECT_EQ(stub->GetMetadata(), before);
  EXPECT_EQ(stub->GetInputSlots().size(), 2u);
  EXPECT_TRUE(log.Contains("Shader stub has no name."));
}

TEST_F(StubNodeTest, StubsOfOneTextShareItsAnalysisButEachReportsItsProblems) {
  StubNode* first = MakeStub(kTwoParams);
  StubNode* second = MakeStub(kTwoParams);
  // Equal pointers show that the two stubs share one metadata object, which must therefore not be
  // changed on behalf of one stub.
  EXPECT_EQ(first->GetMetadata(), second->GetMetadata());
  FloatNode value;
  Param<FloatSlot>(first, "a").Connect(&value);
  EXPECT_TRUE(Param<FloatSlot>(second, "a").IsDefault()) << "the slots stay each stub's own";
  // A metadata line the analyser cannot read, and a quote the tokenizer
  // finds unfinished.
  for (const char* withProblem : {":name \"p\"\n:param float\nSHADER {}\n", ":name \"q\"\nSHADER { \"x; }\n"}) {
    // The second round meets a text that has been analysed already, and the first round's stub is
    // still alive in the fixture. The problem must be logged again all the same, not only when the
    // text is first read.
    for (int i = 0; i < 2; ++i) {
      LogCapture log;
      StubNode* stub = MakeStub(withProblem);
      EXPECT_NE(stub->GetMetadata(), nullptr);
      EXPECT_EQ(log.Errors().size(), 1u) << "analysis " << i << " of " << withProblem << "\n" << log.All();
    }
  }
}

// A new value only changes the output, while a new text in an inner stub reaches the outer stub's
// reader as ValueChanged. The two kinds let a reader tell changed numbers from changed shader
// code.
TEST_F(StubNodeTest, ValueChangesReportOutputStubChangesReportValue) {
  StubNode* stub = MakeStub(kTwoParams);
  StubNode* inner = MakeStub(":name \"i\"\n:returns float\n:param float k\nSHADER { return k; }\n");
  NodeProbe reader;
  reader.AddInput(NodeType::Stub, false).Connect(stub);
  FloatNode value;
  Param<FloatSlot>(stub, "a").Connect(&value);
  reader.messages.clear();
  value.SetValue(3.0f);
  EXPECT_EQ(reader.Count(MessageKind::OutputChanged), 1);
  EXPECT_EQ(reader.Count(MessageKind::ValueChanged), 0);
  Param<FloatSlot>(stub, "a").Connect(inner);
  reader.messages.clear();
  inner->source.DefaultNode().SetValue(":name \"i\"\n:returns float\nSHADER { return 2.0; }\n");
  EXPECT_EQ(reader.Count(MessageKind::ValueChanged), 1);
}

// Adding a stub under an existing name puts the new text into the same node, so connected readers
// stay and are notified. Equal text posts nothing, but a single extra space counts as a change.
TEST_F(StubNodeTest, LibraryStoresTextAndFindsStubsByName) {
  NodeProbe reader;
  reader.AddInput(NodeType::Stub, false).Connect(stubLibrary->GetStub("uber"));
  reader.messages.clear();
  stubLibrary->AddStub("uber", kUber);
  EXPECT_TRUE(reader.messages.empty());
  stubLibrary->AddStub("uber", ":name \"uber\"\nSHADER { }\n");
  EXPECT_EQ(reader.Count(MessageKind::ValueChanged), 1);
  // GetStub throws for an unknown name, so callers that are unsure ask HasStub first.
  EXPECT_THROW(stubLibrary->GetStub("missing"), std::out_of_range);
  EXPECT_FALSE(stubLibrary->HasStub("missing"));
}

}  // namespace
