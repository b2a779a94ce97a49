/*
 * Compares pairs of file names through platform::SameFileName. Case is ignored on Windows,
 * accented letters included, and counts elsewhere.
 */
#include <gtest/gtest.h>

#include "platform/Text.h"

namespace {

struct NameCase {
  const char* a;
  const char* b;
  bool sameOnWindows;
  bool sameElsewhere;
};

// Names compared as the file system compares them.
TEST(SameFileName, FollowsTheFileSystemsTreatmentOfCase) {
  // The last two pairs differ on every system: a trailing blank and a changed letter are not
  // matters of case.
  const NameCase cases[] = {
      {"demo.qmx", "demo.qmx", true, true},    {"Demo.qmx", "demo.qmx", true, false},
      {"C:/Prod/", "c:/prod/", true, false},   {"d\xC3\xA9mo.qmx", "D\xC3\x89MO.QMX", true, false},
      {"demo.qmx", "demo.qmx ", false, false}, {"demo.qmx", "deme.qmx", false, false},
  };
  for (const NameCase& c : cases) {
#ifdef _WIN32
    EXPECT_EQ(platform::SameFileName(c.a, c.b), c.sameOnWindows) << c.a << " and " << c.b;
#else
    EXPECT_EQ(platform::SameFileName(c.a, c.b), c.sameElsewhere) << c.a << " and " << c.b;
#endif
  }
}

}  // namespace
