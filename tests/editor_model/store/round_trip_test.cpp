// Every block of the shipped default world, built into a block node and read
// back, gives the record it was built from: through the Studio's block store
// and through the game's world builder.

#include "editor_model/backup_reader.h"
#include "editor_model/backup_writer.h"
#include "editor_model/game_main.h"
#include "editor_model/project_manager.h"
#include "engine/core/json.h"
#include "engine/core/resources.h"
#include "engine/core/variant_util.h"
#include "engine/math/color_text.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/node3d.h"
#include "world/block_record.h"
#include "world/world_builder.h"

#include "editor_model/world_model_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <vector>

using engine::vec3;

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

namespace {

QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A save stamps the time it ran.
QByteArray without_save_time(QByteArray text) {
  static const QRegularExpression stamp(QStringLiteral("\"(modified|created)\": \"[^\"]*\""));
  return QString::fromUtf8(text).replace(stamp, QStringLiteral("\"\\1\": \"\"")).toUtf8();
}

}  // namespace

// Each border writes its file entries from the block records at that moment;
// what reaches the disk or a peer must be what the Studio wrote before, byte
// for byte, for a project of odd records: keys no field has, texts where
// numbers belong, a sculpture's operations, a repeated id and no id at all.
TEST_F(RoundTrip, EveryBorderWritesTheBytesItWroteBefore) {
  const QString dir = zvtest::temp_home() + "/block_forms";
  QDir().mkpath(dir);
  const QString path = dir + "/unusual.zvproj";
  QFile::remove(path);
  ASSERT_TRUE(QFile::copy(zvtest::fixture("block_forms/unusual.zvproj"), path));
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  ASSERT_TRUE(pm->load_project(path));
  // The file's blocks were read into records, not into the document.
  EXPECT_FALSE(pm->current_project_data.contains("blocks"));
  EXPECT_EQ(pm->get_blocks().size(), 7);
  // As the hub hands a loaded project to the world model.
  gm->load_blocks_from_data(pm->current_project_data);
  gm->load_scripts_from_data(pm->current_project_data);
  ASSERT_EQ(gm->block_count(), 7);

  struct Border {
    const char* golden;
    std::function<QByteArray()> write;
  };
  const auto saved = [&] { return without_save_time(read_all(path)); };
  const std::vector<Border> borders = {
      {"saved.zvproj", [&] { return gm->save_project() ? saved() : QByteArray(); }},
      // File > Save hands the store the world's snapshot entries.
      {"menu_saved.zvproj",
       [&] {
         pm->update_blocks(gm->get_all_blocks_data());
         return pm->save_project() ? saved() : QByteArray();
       }},
      {"backup.json",
       [&] {
         return BackupWriter::encode({dir + "/b.json", dir + "/b_prev.json", "edit", "unusual.zvproj",
                                      gm->get_world_backup()});
       }},
      // What co-editing sends of the world and of one block.
      {"snapshot.json",
       [&] { return engine::Json::write(gm->get_world_snapshot(), engine::Json::Indent::TwoSpaces); }},
      {"one_block.json",
       [&] { return engine::Json::write(gm->get_block_data("1_4"), engine::Json::Indent::TwoSpaces); }},
      {"saved_after_edits.zvproj",
       [&] {
         gm->update_block_property(gm->get_block_by_id("1_1"), "color", "#445566");
         gm->get_block_by_id("1_3")->set_position(vec3(1.5f, 2.0f, 3.0f));
         gm->save_block_to_json(gm->get_block_by_id("1_3"));
         gm->get_block_by_id("1_5")->set_meta("anchored", false);
         gm->rename_block(gm->get_blocks().last(), "Named now");
         return gm->save_project() ? saved() : QByteArray();
       }},
  };
  for (const Border& b : borders) {
    SCOPED_TRACE(b.golden);
    const QByteArray got = b.write();
    const QString golden = zvtest::fixture(QStringLiteral("block_forms/") + b.golden);
    ASSERT_FALSE(got.isEmpty());
    // As text, so that a failure shows the lines that differ.
    EXPECT_EQ(got.toStdString(), read_all(golden).toStdString());
  }
}

// The crash backup's typed reader gives the world the backup's dictionaries
// gave: restoring the backup of the odd project brings back, byte for byte,
// the snapshot the project itself gave.
TEST_F(RoundTrip, TheBackupReaderRestoresTheWorldTheBackupWasWrittenFrom) {
  const QByteArray backup = read_all(zvtest::fixture("block_forms/backup.json"));
  const std::optional<BackupFile> file = BackupFile::parse(backup);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->project_path, "unusual.zvproj");
  EXPECT_EQ(file->listed_blocks, 7);
  gm->add_block();
  gm->restore_world(file->world);
  EXPECT_EQ(engine::Json::write(gm->get_world_snapshot(), engine::Json::Indent::TwoSpaces).toStdString(),
            read_all(zvtest::fixture("block_forms/snapshot.json")).toStdString());

  // Elements that are no blocks count for the prompt and build nothing; a
  // file that is no object is no backup.
  const std::optional<BackupFile> odd =
      BackupFile::parse(R"({"blocks": [1, {"Id": "s", "Type": "SpawnBlock", "SizeY": 1}, "x"], "scripts": 3})");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->listed_blocks, 3);
  ASSERT_EQ(odd->world.blocks.size(), 1u);
  EXPECT_EQ(odd->world.blocks[0].size_y, BlockRecord::read({{"Type", "SpawnBlock"}, {"SizeY", 1}}).size_y);
  EXPECT_TRUE(odd->world.scripts.isEmpty());
  for (const char* text : {"[]", "{\"blocks\": [1,", "7"}) EXPECT_FALSE(BackupFile::parse(text)) << text;
  const std::optional<BackupFile> no_list = BackupFile::parse(R"({"blocks": {"Id": "a"}})");
  ASSERT_TRUE(no_list);
  EXPECT_EQ(no_list->listed_blocks, 0);
}
