/*
 * Checks CycleProof, which takes a list of planned connections and tells through Holds whether
 * making them all leaves the graph without a cycle. The tests then make the connections with
 * Slot::Connect and count the logged errors, since a refused connection logs one.
 */
#include <gtest/gtest.h>

#include "core/CycleProof.h"
#include "tests/core/NodeProbe.h"
#include "tests/support/LogCapture.h"

using namespace core;

namespace {

TEST(CycleProof, HoldsForConnectionsThatCloseNoCycleAndTheyAreMade) {
  NodeProbe a, b, c;
  Slot& ab = a.AddInput(NodeType::Any, false);
  Slot& bc = b.AddInput(NodeType::Any, true);
  LogCapture log;
  CycleProof proof({{&ab, &b}, {&bc, &c}});
  EXPECT_TRUE(proof.Holds());
  EXPECT_TRUE(ab.Connect(&b));
  EXPECT_TRUE(bc.Connect(&c));
  EXPECT_TRUE(proof.Holds());
  EXPECT_TRUE(log.Errors().empty()) << log.All();
}

// Either connection alone is harmless, so the first is accepted and only the second, which would
// close a to b to a, is refused with one error.
TEST(CycleProof, ConnectionsClosingACycleAreLeftToTheCheckOfEach) {
  NodeProbe a, b;
  Slot& ab = a.AddInput(NodeType::Any, false);
  Slot& ba = b.AddInput(NodeType::Any, false);
  LogCapture log;
  CycleProof proof({{&ab, &b}, {&ba, &a}});
  EXPECT_FALSE(proof.Holds());
  EXPECT_TRUE(ab.Connect(&b));
  EXPECT_FALSE(ba.Connect(&a));
  EXPECT_EQ(log.Errors().size(), 1u) << log.All();
}

TEST(CycleProof, ACycleThroughASlotANodeOffersAsItsOwnIsSeen) {
  // `offering` lists `owner`'s slot as its own, as a solid material lists
  // its stub's parameters: the cycle check walks up through it.
  NodeProbe owner, offering, x;
  Slot& offered = owner.AddInput(NodeType::Any, false);
  offering.AddSlot(&offered, true, true);
  Slot& back = x.AddInput(NodeType::Any, false);
  LogCapture log;
  // The loop runs from `offering` through the offered slot to `x`, and through `back` to
  // `offering` again. Following only the slots a node owns would miss it.
  CycleProof proof({{&offered, &x}, {&back, &offering}});
  EXPECT_FALSE(proof.Holds());
  EXPECT_TRUE(offered.Connect(&x));
  EXPECT_FALSE(back.Connect(&offering));
  EXPECT_EQ(log.Errors().size(), 1u) << log.All();
}

TEST(CycleProof, ChangesItDidNotCountOnEndIt) {
  NodeProbe a, b, c;
  Slot& ab = a.AddInput(NodeType::Any, false);
  Slot& bc = b.AddInput(NodeType::Any, false);
  Slot& ca = c.AddInput(NodeType::Any, false);
  LogCapture log;
  {
    CycleProof proof({{&ab, &b}});
    ASSERT_TRUE(proof.Holds());
    EXPECT_TRUE(bc.Connect(&c));
    // The connection from b to c was not in the list, so the proof no longer describes the graph.
    // With c to a added as well, connecting a to b would close a loop of three, and Connect has to
    // find that itself.
    EXPECT_FALSE(proof.Holds());
    EXPECT_TRUE(ca.Connect(&a));
    EXPECT_FALSE(ab.Connect(&b)) << "a covered connection is checked once the proof has ended";
  }
  EXPECT_EQ(log.Errors().size(), 1u) << log.All();
  NodeProbe e, f;
  Slot& ef = e.AddInput(NodeType::Any, false);
  CycleProof proof({{&ef, &f}});
  ASSERT_TRUE(proof.Holds());
  // No connection changes here: a new slot on a node the proof covers is enough to end it.
  f.AddInput(NodeType::Any, false);
  EXPECT_FALSE(proof.Holds()) << "a node took on a slot";
}

}  // namespace
