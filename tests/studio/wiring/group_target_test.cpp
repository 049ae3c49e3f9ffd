// What Group takes from the explorer's rows, over the world model alone.

#include "studio/group_target.h"
#include "support/world_model_rig.h"

#include <gtest/gtest.h>

namespace {

class GroupTarget : public ::testing::Test {
protected:
  void SetUp() override {
    rig.build(false);
    gm = rig.gm;
    for (const char* id : {"b0", "b1", "b2", "b3", "b4"}) gm->add_block_from_metadata(QVariantMap{{"id", id}});
  }
  void TearDown() override { rig.free(); }
  zvtest::WorldModelRig rig;
  GameMain* gm = nullptr;
};

}  // namespace

TEST_F(GroupTarget, WholeModelsOutermostFirstAndLooseBlocksOnce) {
  const QString b = gm->group_blocks({"b0", "b1"});
  // Model a holds model b and block b2, so its blocks are b0, b1 and b2; b3 and b4 stay loose.
  const QString a = gm->group_blocks({"E:" + b, "b2"});
  ASSERT_EQ(gm->get_entity(b).value("ParentId").toString(), a);
  // A Light on b3 is a component and no group member, so its row drops out of the result.
  const QString light = gm->add_entity("Light", "", "b3").value("Id").toString();
  ASSERT_FALSE(light.isEmpty());
  struct Case {
    QStringList raw;
    QStringList group;
  };
  // All of a's blocks give a alone, listed before b3 even when b3 was picked first. b0 and b2 fill
  // neither model, so they stay loose, and b0 beside a's own row is dropped as already inside it.
  const QList<Case> cases{
      {{"b0", "b1", "b2", "b3"}, {"E:" + a, "b3"}},
      {{"b3", "b2", "b0", "b1"}, {"E:" + a, "b3"}},
      {{"b0", "b1"}, {"E:" + b}},
      {{"b0", "b2"}, {"b0", "b2"}},  // loose blocks in the order they come
      {{"b2", "b0"}, {"b2", "b0"}},
      {{"E:" + b, "b2"}, {"E:" + b, "b2"}},
      {{"E:" + a, "b0"}, {"E:" + a}},
      {{"E:" + light, "b3"}, {"b3"}},
      {{"E:" + a, "E:" + a, "b4", "b4"}, {"E:" + a, "b4"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw.join(' ').toStdString());
    EXPECT_EQ(group_target_ids(*gm, c.raw), c.group);
  }
}
