/*
 * Checks the mouse family table: rows that share a key agree on the fields the key selects, and
 * the lookups fall back for unknown codes and keys.
 */
#include "device/families.h"

#include <gtest/gtest.h>

namespace vexmo::device {
namespace {

TEST(Families, RowsOfOneKeyAgreeOnWhatTheKeyDecides) {
  // The settings and the pages know a mouse only by its key.
  for (const Family& a : kFamilies) {
    for (const Family& b : kFamilies) {
      if (a.key != b.key) continue;
      EXPECT_EQ(a.wheelRate, b.wheelRate) << a.code << " " << b.code;
      EXPECT_EQ(a.pictures.button, b.pictures.button) << a.code << " " << b.code;
      EXPECT_EQ(a.pictures.dpi, b.pictures.dpi) << a.code << " " << b.code;
      EXPECT_EQ(a.pictures.panel, b.pictures.panel) << a.code << " " << b.code;
    }
  }
}

TEST(Families, LookUps) {
  EXPECT_EQ(familyOf(8).key, "rv10");
  EXPECT_EQ(familyOf(0).key, "rv9");
  // An unknown code gives a row with code -1 and rv9's key. An unknown key has no row but still
  // gets rv9's pictures.
  EXPECT_EQ(familyOf(42).code, -1) << "an unknown code";
  EXPECT_EQ(familyOf(42).key, "rv9");
  EXPECT_EQ(familyWithKey("mx1"), nullptr);
  EXPECT_EQ(picturesOf("mx1").button, picturesOf("rv9").button);
  EXPECT_FALSE(hasWheelRate(""));

  struct Case {
    int code;
    int firmware;
    bool upgrade;
  };
  for (const Case& c : {Case{8, 58, true}, Case{8, 59, false}, Case{9, 10, false},
                        Case{1, 1, false}, Case{42, 1, false}}) {
    // Of these cases, only family 8 below firmware 59 needs an upgrade.
    EXPECT_EQ(needsUpgrade(c.code, c.firmware), c.upgrade) << c.code << " v" << c.firmware;
  }
}

}  // namespace
}  // namespace vexmo::device
