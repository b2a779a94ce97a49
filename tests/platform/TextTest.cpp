#include <gtest/gtest.h>

#include <string>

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

// Text that passes through wide strings on its way to the system.
TEST(Utf8, ValidTextComesBackAsItWas) {
  for (const char* text : {"", "demo.qmx", "d\xC3\xA9mo/\xE6\x97\xA5\xE6\x9C\xAC.shader", "\xF0\x9F\x8E\xB5 music"}) {
    EXPECT_EQ(platform::ToUtf8(platform::FromUtf8(text)), text);
  }
  EXPECT_EQ(platform::FromUtf8("d\xC3\xA9"), L"d\u00e9");
}

// Linux names files in bytes: a name that is no UTF-8 (Latin-1, a cut
// sequence, an overlong or surrogate encoding) comes back byte for byte,
// so a folder made under that name is the one written to. Windows names
// are UTF-16, and such bytes become U+FFFD.
TEST(Utf8, BytesThatAreNoUtf8ComeBackAsTheyWereOnLinux) {
  for (const char* text :
       {"caf\xE9", "\xC3", "a\xC3(", "\xC0\x80", "\xED\xB2\x80", "\xF4\x90\x80\x80", "\x80\xBF", "\xFF\xFEx"}) {
    const std::wstring wide = platform::FromUtf8(text);
#ifdef _WIN32
    EXPECT_NE(wide.find(L'\uFFFD'), std::wstring::npos) << text;
#else
    EXPECT_EQ(platform::ToUtf8(wide), text);
#endif
  }
}

}  // namespace
