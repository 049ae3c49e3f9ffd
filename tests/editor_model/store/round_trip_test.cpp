// Every block of the shipped default world, built into a block node and read
// back, gives the record it was built from: through the Studio's block store
// and through the game's world builder.

#include "editor_model/game_main.h"
#include "engine/core/resources.h"
#include "engine/core/variant_util.h"
#include "engine/math/color_text.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "world/block_record.h"
#include "world/world_builder.h"

#include "editor_model/world_model_fixture.h"

#include <gtest/gtest.h>

namespace {

QVariantList default_world() {
  return WorldBuilder::read_blocks_from_json(engine::Resources::path(WorldBuilder::DEFAULT_WORLD_PATH));
}

// The fields of the key table, compared as the writer gives them back: numbers
// within float precision, colours as the colour they name.
void expect_same_record(const QVariantMap& back, const QVariantMap& original) {
  for (int f = 0; f < BlockRecord::FieldCount; ++f) {
    const QString& key = BlockRecord::record_key(BlockRecord::Field(f));
    SCOPED_TRACE(key.toStdString());
    ASSERT_TRUE(back.contains(key));
    const QVariant want = original.value(key);
    const QVariant got = back.value(key);
    if (key == QLatin1String("Color")) {
      EXPECT_EQ(engine::ColorText::parse(got.toString()), engine::ColorText::parse(want.toString()));
    } else if (engine::is_number(want)) {
      EXPECT_NEAR(got.toDouble(), want.toDouble(), 1e-5);
    } else {
      EXPECT_EQ(got, want);
    }
  }
}

class RoundTrip : public WorldModelTest {};

}  // namespace

TEST_F(RoundTrip, DefaultWorldThroughTheStudioStoreAndTheWorldBuilder) {
  const QVariantList records = default_world();
  ASSERT_GE(records.size(), 10);

  gm->load_blocks_from_data({{"blocks", records}});
  const QVariantList studio = gm->get_all_blocks_data();

  auto* world = new engine::Node3D(QStringLiteral("World"));
  hub->add_child(world);
  WorldBuilder::build_world_from_data(world, records);
  const QVariantList game = WorldBuilder::collect_blocks_from_nodes(world);

  ASSERT_EQ(studio.size(), records.size());
  ASSERT_EQ(game.size(), records.size());
  for (int i = 0; i < records.size(); ++i) {
    const QVariantMap original = records[i].toMap();
    SCOPED_TRACE(original.value("Id").toString().toStdString());
    {
      SCOPED_TRACE("Studio");
      const QVariantMap back = studio[i].toMap();
      expect_same_record(back, original);
      // The Studio writes the colour text as it was given, and keeps _meta.
      EXPECT_EQ(back.value("Color"), original.value("Color"));
      EXPECT_EQ(back.value("_meta"), QVariant(QVariantMap()));
    }
    {
      SCOPED_TRACE("game");
      expect_same_record(game[i].toMap(), original);
    }
  }
}
