// Script objects work on the Studio's live block records: what a script holds
// stays the block's own record however many blocks come after it.

#include "editor_model/game_main.h"
#include "engine/scene/mesh_node.h"
#include "zollua/objects/world_host.h"
#include "zollua/objects/zollua_api.h"
#include "zollua/zol_ops.h"
#include "zollua/zollua_runtime.h"

#include "editor_model/world_model_fixture.h"

#include <gtest/gtest.h>

namespace {

// The world model's blocks as a script host serves them: the live record and
// a change callback that applies it again and hands the blocks over.
class BlockHost : public WorldHost {
public:
  explicit BlockHost(GameMain* gm) : _gm(gm) {}
  std::optional<QVariantMap> zollua_get_instance(const QString& id) override {
    if (!_gm->get_block_by_id(id)) return QVariantMap();
    return QVariantMap{{"Id", id}, {"Name", _gm->get_object_name(id)}, {"Type", "Block"}, {"ParentId", ""}};
  }
  engine::Node* zollua_get_block_node(const QString& id) override { return _gm->get_block_by_id(id); }
  std::shared_ptr<ZolRecord> zollua_get_block_meta(const QString& id) override { return _gm->live_block_record(id); }
  std::optional<Changed> zollua_block_changed(const QString& id) override {
    return Changed([this, id] {
      if (engine::MeshNode* b = _gm->get_block_by_id(id)) {
        _gm->apply_block_record(b);
        _gm->_sync_blocks_to_project();
      }
    });
  }

private:
  GameMain* _gm;
};

class LiveRecords : public WorldModelTest {};

}  // namespace

TEST_F(LiveRecords, AScriptKeepsItsBlocksRecordWhileTenThousandMoreArrive) {
  engine::MeshNode* held = gm->add_block("Cube", engine::vec3(1, 2, 3));
  const QString id = held->get_meta("id").toString();
  const BlockRecord* record = gm->block_record(held);
  BlockHost host(gm);

  ZolLuaRuntime runtime;
  ScriptGlobals globals;
  globals.values.push_back({QStringLiteral("target"), ZolLuaAPI::create_instance_for_host(&host, id)});
  const RunScriptResult start = runtime.run_script(QStringLiteral("s"), QStringLiteral(R"(
    local b = target
    wait(0.05)
    seen_color = b.color
    seen_material = b.material
    b.color = "#00FF00"
    b.anchored = false
    b:setpos(7, 8, 9)
    done = true
  )"), globals);
  ASSERT_TRUE(start.ok) << start.error.toStdString();

  for (int i = 0; i < 10000; ++i) gm->add_block("Wedge", engine::vec3(float(i), 0.0f, 0.0f));
  ASSERT_EQ(gm->block_count(), 10001);
  gm->update_block_property(held, "material", "Wood");

  for (int i = 0; i < 30 && runtime.active_count() > 0; ++i) runtime.process_frame(1.0 / 60.0);
  ASSERT_TRUE(start.entry->vm->global("done").as_bool()) << start.entry->vm->error().toStdString();

  // The reads saw the record as it is now, the writes landed in it.
  EXPECT_EQ(ZolOps::text_of(start.entry->vm->global("seen_color")), "#ff8c00");
  EXPECT_EQ(ZolOps::text_of(start.entry->vm->global("seen_material")), "Wood");
  EXPECT_EQ(gm->block_record(held), record);
  const QVariantMap md = gm->block_record(held)->to_metadata();
  EXPECT_EQ(md.value("color").toString(), "#00ff00");
  EXPECT_FALSE(md.value("anchored").toBool());
  EXPECT_EQ(held->position(), engine::vec3(7, 8, 9));
  const QVariantMap written = gm->get_block_data(id);
  EXPECT_EQ(written.value("Color").toString(), "#00ff00");
  EXPECT_FALSE(written.value("Anchored").toBool());
  EXPECT_NEAR(written.value("X").toDouble(), 7.0, 1e-6);
  // The change callback applied the record to the node.
  EXPECT_EQ(held->get_meta("color").toString(), "00ff00");
}

TEST_F(LiveRecords, UndoRestoresIntoTheRecordAScriptHolds) {
  engine::MeshNode* b = gm->add_block("Cube");
  const QString id = b->get_meta("id").toString();
  const std::shared_ptr<ZolRecord> live = gm->live_block_record(id);
  ASSERT_NE(live, nullptr);
  QVariantMap snap = gm->get_world_snapshot();
  QVariantList blocks = snap["blocks"].toList();
  QVariantMap first = blocks[0].toMap();
  first["Color"] = "#123456";
  blocks[0] = first;
  snap["blocks"] = blocks;
  gm->restore_world_snapshot(snap);
  ASSERT_EQ(gm->get_block_by_id(id), b);
  EXPECT_EQ(live->value("color").toString(), "#123456");
  live->insert("Color", "#654321");
  EXPECT_EQ(gm->get_block_metadata(b)->value("color").toString(), "#654321");
  EXPECT_EQ(gm->live_block_record("nope"), nullptr);

  // The panels' handle is the same live record; a node that is no block gets an empty one.
  gm->get_block_metadata(b)->insert("material", "Wood");
  EXPECT_EQ(live->value("Material").toString(), "Wood");
  EXPECT_EQ(gm->get_block_data(id).value("Material").toString(), "Wood");
  engine::MeshNode stray;
  EXPECT_FALSE(gm->get_block_metadata(&stray)->contains("id"));
}
