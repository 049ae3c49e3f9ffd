#include "engine/input/physical_keys.h"

#include <gtest/gtest.h>

using engine::HeldInput;
using engine::PhysicalKey;
using engine::PhysicalKeys;

// The place counts, not the letter: on a French layout the key at W's place types Z.
TEST(PhysicalKeys, PlacesAreReadByScanCodeWhateverTheLayoutPrints) {
  const QList<quint32> w = PhysicalKeys::scan_codes(PhysicalKey::W);
  if (w.isEmpty()) GTEST_SKIP() << "no scan codes known on this platform";
  HeldInput held;
  held.press_key(Qt::Key_Z, w.first());
  EXPECT_TRUE(PhysicalKeys::is_pressed(held, PhysicalKey::W));
  // The letter W typed elsewhere on the keyboard is not the W place.
  held.press_key(Qt::Key_W, PhysicalKeys::scan_codes(PhysicalKey::S).first() + 1000);
  held.release_key(Qt::Key_Z, w.first());
  EXPECT_FALSE(PhysicalKeys::is_pressed(held, PhysicalKey::W));
  // Either Ctrl and either Shift.
  for (const PhysicalKey k : {PhysicalKey::Ctrl, PhysicalKey::Shift}) {
    for (const quint32 code : PhysicalKeys::scan_codes(k)) {
      HeldInput h;
      h.press_key(PhysicalKeys::us_meaning(k), code);
      EXPECT_TRUE(PhysicalKeys::is_pressed(h, k)) << code;
    }
  }
}

// Events without a scan code (synthetic ones) are read by their meaning until released.
TEST(PhysicalKeys, KeysWithoutAPlaceCountByMeaning) {
  HeldInput held;
  held.press_key(Qt::Key_Space);
  EXPECT_TRUE(held.is_unplaced_key_pressed(Qt::Key_Space));
  EXPECT_TRUE(PhysicalKeys::is_pressed(held, PhysicalKey::Space));
  held.release_key(Qt::Key_Space);
  EXPECT_FALSE(PhysicalKeys::is_pressed(held, PhysicalKey::Space));
  held.press_key(Qt::Key_Shift);
  held.clear();
  EXPECT_FALSE(held.is_unplaced_key_pressed(Qt::Key_Shift));
}
