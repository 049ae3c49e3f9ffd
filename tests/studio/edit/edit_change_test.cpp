// What one announcement says after several edits of a step were folded into it.

#include "studio/edit/edit_change.h"

#include <gtest/gtest.h>

namespace {

// Checks how EditChange::merge folds a later change into an earlier one, on values built by hand
// without a world model or an edits door. The helper fills the three id lists and the field mask
// and marks the change as Blocks; what it leaves out, untold and from_partner, a test sets itself
// where it matters. The id lists, the joined masks and the partner flag are then tested apart from
// each other.
EditChange change(QStringList added, QStringList removed, QStringList changed, quint32 fields = 0) {
  EditChange c;
  c.added = std::move(added);
  c.removed = std::move(removed);
  c.changed = std::move(changed);
  c.fields = fields;
  c.parts = EditChange::Blocks;
  return c;
}

}  // namespace

TEST(EditChange, MergingLaterEditsKeepsEachIdInOneList) {
  struct Case {
    const char* what;
    EditChange first, later;
    QStringList added, removed, changed;
  };
  // Each row holds the first change, the later one, then the expected added, removed and changed
  // ids. In the third row "a" moves from changed to removed while "b", which the later change does
  // not mention, stays where it was.
  const Case cases[] = {
      {"added then removed is neither", change({"a"}, {}, {}), change({}, {"a"}, {}), {}, {}, {}},
      {"added then changed stays added", change({"a"}, {}, {}), change({}, {}, {"a"}), {"a"}, {}, {}},
      {"changed then removed is removed", change({}, {}, {"a", "b"}), change({}, {"a"}, {}), {}, {"a"}, {"b"}},
      {"changed twice is listed once", change({}, {}, {"a"}), change({}, {}, {"a", "c"}), {}, {}, {"a", "c"}},
      {"removed twice is listed once", change({}, {"a"}, {}), change({}, {"a"}, {}), {}, {"a"}, {}},
  };
  for (const Case& c : cases) {
    EditChange got = c.first;
    got.merge(c.later);
    EXPECT_EQ(got.added, c.added) << c.what;
    EXPECT_EQ(got.removed, c.removed) << c.what;
    EXPECT_EQ(got.changed, c.changed) << c.what;
  }
}

TEST(EditChange, MergingJoinsFieldsPartsAndTheUntoldParts) {
  EditChange a = change({}, {}, {"a"});
  a.add_field(BlockRecord::Color);
  EditChange b = change({}, {}, {"a"});
  b.add_field(BlockRecord::Transparency);
  b.parts = EditChange::Entities;
  b.untold = EditChange::Entities;
  a.merge(b);
  EXPECT_TRUE(a.has_field(BlockRecord::Color));
  EXPECT_TRUE(a.has_field(BlockRecord::Transparency));
  EXPECT_FALSE(a.has_field(BlockRecord::Material));
  EXPECT_TRUE(a.touches(EditChange::Blocks));
  EXPECT_TRUE(a.touches(EditChange::Entities));
  // Both parts are touched after the merge, but only Entities came in through untold, so listeners
  // can still trust the listed ids for Blocks.
  EXPECT_FALSE(a.all_of(EditChange::Blocks));
  EXPECT_TRUE(a.all_of(EditChange::Entities));
}

TEST(EditChange, AStepHoldingALocalChangeIsLocal) {
  struct Case {
    const char* what;
    bool first, later, merged;
  };
  // One local edit makes the whole merged step local, whichever side it comes from.
  const Case cases[] = {
      {"partner then partner", true, true, true},
      {"partner then local", true, false, false},
      {"local then partner", false, true, false},
  };
  for (const Case& c : cases) {
    EditChange got = change({}, {}, {"a"});
    got.from_partner = c.first;
    EditChange later = change({}, {}, {"b"});
    later.from_partner = c.later;
    got.merge(later);
    EXPECT_EQ(got.from_partner, c.merged) << c.what;
  }
  // An empty step takes what its first change says.
  EditChange empty;
  EditChange partner = change({"a"}, {}, {});
  partner.from_partner = true;
  empty.merge(partner);
  EXPECT_TRUE(empty.from_partner);
}
