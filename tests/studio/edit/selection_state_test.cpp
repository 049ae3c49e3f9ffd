// The selection state: what "the selection" means to an edit, and one
// signal per real change.

#include "studio/edit/selection_state.h"

#include <gtest/gtest.h>

TEST(SelectionState, TargetsAreTheMultiSelectionOrElseThePrimary) {
  struct Case {
    QString primary;
    QStringList ids;
    QStringList targets;
  };
  const Case cases[] = {
      {"", {}, {}},
      {"a", {}, {"a"}},
      {"a", {"a"}, {"a"}},
      {"b", {"a", "b"}, {"a", "b"}},
      // A lone stale id without a primary means nothing.
      {"", {"a"}, {}},
  };
  for (const Case& c : cases) {
    SelectionState s;
    s.primary = c.primary;
    s.ids = c.ids;
    EXPECT_EQ(s.targets(), c.targets) << c.primary.toStdString() << " / " << c.ids.join(',').toStdString();
  }
}

TEST(SelectionState, TellsOnlyWhatReallyChanged) {
  SelectionState s;
  int told = 0;
  QObject::connect(&s, &SelectionState::changed, [&] { ++told; });
  s.set("a", {"a", "b"});
  EXPECT_EQ(told, 1);
  s.set("a", {"a", "b"});
  EXPECT_EQ(told, 1);
  s.set_primary("b");
  EXPECT_EQ(told, 2);
  EXPECT_EQ(s.ids, (QStringList{"a", "b"}));
  s.set("b");
  EXPECT_EQ(told, 3);
  EXPECT_TRUE(s.ids.isEmpty());
  s.clear();
  s.clear();
  EXPECT_EQ(told, 4);
  EXPECT_TRUE(s.empty());
}
