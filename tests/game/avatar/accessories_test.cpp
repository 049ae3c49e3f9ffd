#include "avatar_fixture.h"

#include "engine/core/json.h"
#include "game/accessory_models.h"

#include <QFile>
#include <QHash>
#include <cmath>

using engine::vec3;

namespace {

constexpr float PI = 3.14159265f;

QByteArray model_text(const QVariantList& blocks) { return engine::Json::write(QVariantMap{{"blocks", blocks}}); }

// The holder of a category under its anchor part, or null.
engine::Node3D* holder(const AvatarRig* r, const char* category) {
  const char* anchor = QByteArray(category) == "back" ? AvatarRig::PART_TORSO : AvatarRig::PART_HEAD;
  engine::MeshNode* part = r->part(QString::fromLatin1(anchor));
  if (!part) return nullptr;
  return qobject_cast<engine::Node3D*>(part->find_child(QStringLiteral("Accessory_") + category, false));
}

QList<engine::MeshNode*> boxes(const engine::Node3D* h) {
  QList<engine::MeshNode*> out;
  if (!h) return out;
  for (engine::Node* c : h->children()) {
    if (auto* m = qobject_cast<engine::MeshNode*>(c)) out << m;
  }
  return out;
}

}  // namespace

class AccessoryTest : public AvatarTest {
protected:
  void SetUp() override {
    AvatarTest::SetUp();
    AccessoryModels::set_file_reader({});
  }
  void TearDown() override {
    AccessoryModels::set_file_reader({});
    AvatarTest::TearDown();
  }

  // Shipped model files come from `files` (relative path -> text) and are counted.
  void fake_files(QHash<QString, QByteArray> files) {
    AccessoryModels::set_file_reader([this, files](const QString& relative) -> std::optional<QByteArray> {
      ++reads[relative];
      if (!files.contains(relative)) return std::nullopt;
      return files.value(relative);
    });
  }

  // A custom cosmetic service that knows the files written so far.
  AvatarRig::CustomAssets custom_service() {
    return [this](const QString& id) {
      ++custom_asks;
      return custom_files.value(id);
    };
  }
  void download(const QString& id, const QByteArray& text) {
    const QString path = pictures.path() + "/" + id + ".zvmodel";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    custom_files.insert(id, path);
  }

  QHash<QString, int> reads;
  QHash<QString, QString> custom_files;
  int custom_asks = 0;
};

// Every item of the table has a shipped model with boxes.
TEST_F(AccessoryTest, EveryShippedItemHasAModel) {
  const QList<std::pair<const char*, const char*>> items = {{"hat", "cap"},         {"hat", "tophat"},     {"hat", "crown"},
                                                            {"glasses", "shades"},  {"glasses", "specs"},  {"mask", "bandana"},
                                                            {"mask", "visor"},      {"back", "backpack"},  {"back", "wings"}};
  for (const auto& [category, item] : items) {
    const QString file = AccessoryModels::file_name(category, item);
    // "<category>-<item>", but the round glasses' file is named by their shape.
    const QString expected = QString::fromLatin1(category) + "-" + (QLatin1String(item) == QLatin1String("specs") ? "round" : item);
    EXPECT_EQ(file, expected);
    EXPECT_FALSE(AccessoryModels::built_in(file).isEmpty()) << file.toStdString();
  }
  EXPECT_TRUE(AccessoryModels::file_name("hat", "backpack").isEmpty());
  EXPECT_TRUE(AccessoryModels::file_name("shoes", "cap").isEmpty());
  EXPECT_FLOAT_EQ(float(AccessoryModels::yaw("hat", "crown")), PI);
  EXPECT_EQ(AccessoryModels::yaw("hat", "cap"), 0.0);
  EXPECT_EQ(AccessoryModels::yaw("back", "crown"), 0.0);
}

// Items go on their anchor part in the order hat, glasses, mask, back, the
// crown turned half a turn; a new look takes everything off first.
TEST_F(AccessoryTest, ItemsHangOnTheirPartsAndComeOffWithTheNextLook) {
  AvatarRig* r = rig();
  r->apply_appearance("", "", "", QVariantMap{{"hat", "crown"}, {"back", "wings"}});
  engine::Node3D* crown = holder(r, "hat");
  engine::Node3D* wings = holder(r, "back");
  ASSERT_TRUE(crown);
  ASSERT_TRUE(wings);
  EXPECT_NEAR(crown->rotation().y, PI, 1e-5f);
  EXPECT_NEAR(wings->rotation().y, 0.0f, 1e-6f);
  EXPECT_EQ(boxes(crown).size(), AccessoryModels::built_in("hat-crown").size());
  EXPECT_EQ(boxes(wings).size(), AccessoryModels::built_in("back-wings").size());
  EXPECT_TRUE(console.has("AvatarRig: accessories hat=crown, back=wings"));

  r->apply_appearance("", "", "", QVariantMap());
  EXPECT_FALSE(holder(r, "hat"));
  EXPECT_FALSE(holder(r, "back"));
  EXPECT_TRUE(r->accessory_holders().isEmpty());
  EXPECT_TRUE(console.has("AvatarRig: no accessories equipped"));

  // Listed in the order they are put on, whatever the map's order.
  r->apply_accessories(QVariantMap{{"back", "backpack"}, {"mask", "visor"}, {"glasses", "specs"}, {"hat", "cap"}});
  QStringList names;
  for (engine::Node3D* h : r->accessory_holders()) names << h->name();
  EXPECT_EQ(names, QStringList({"Accessory_hat", "Accessory_glasses", "Accessory_mask", "Accessory_back"}));
  EXPECT_TRUE(console.has("AvatarRig: accessories hat=cap, glasses=specs, mask=visor, back=backpack"));
  // Applying the same look again leaves one holder per category.
  r->apply_accessories(QVariantMap{{"hat", "cap"}});
  EXPECT_EQ(r->part("head")->find_children(QStringLiteral("Accessory_hat"), false).size(), 1);
  EXPECT_EQ(r->accessory_holders().size(), 1);
}

// Values that wear nothing: none of them warns.
TEST_F(AccessoryTest, NothingWornForEmptyUnknownOrForeignEntries) {
  const QList<std::pair<const char*, QVariantMap>> cases = {
      {"none", QVariantMap{{"hat", "none"}}},
      {"empty", QVariantMap{{"hat", ""}}},
      {"missing", QVariantMap{}},
      {"unknown item", QVariantMap{{"hat", "sombrero"}}},
      {"item of another category", QVariantMap{{"hat", "backpack"}}},
      {"foreign category", QVariantMap{{"shoes", "cap"}}},
  };
  AvatarRig* r = rig();
  for (const auto& [label, map] : cases) {
    console.lines.clear();
    r->apply_accessories(map);
    EXPECT_TRUE(r->accessory_holders().isEmpty()) << label;
    EXPECT_FALSE(console.has("AvatarRig: accessory model not found")) << label;
    EXPECT_TRUE(console.has("AvatarRig: no accessories equipped")) << label;
  }
}

// A missing shipped model warns at every look but is looked for once.
TEST_F(AccessoryTest, MissingShippedModelWarnsEachTimeButIsReadOnce) {
  fake_files({{"zvproj/hat-tophat.zvproj", model_text({QVariantMap{{"SizeX", 0.2}}})}});
  AvatarRig* r = rig();
  for (int i = 0; i < 3; ++i) r->apply_accessories(QVariantMap{{"hat", "cap"}, {"back", "none"}});
  EXPECT_EQ(console.count("AvatarRig: accessory model not found or empty: hat-cap"), 3);
  EXPECT_EQ(reads.value("zvproj/hat-cap.zvproj"), 1);
  EXPECT_FALSE(holder(r, "hat"));

  // Another rig shares what was read.
  AvatarRig* other = rig();
  other->apply_accessories(QVariantMap{{"hat", "tophat"}});
  r->apply_accessories(QVariantMap{{"hat", "tophat"}});
  EXPECT_TRUE(holder(other, "hat"));
  EXPECT_TRUE(holder(r, "hat"));
  EXPECT_EQ(reads.value("zvproj/hat-tophat.zvproj"), 1);
}

// Shipped files that give no boxes, and what counts as a box.
TEST_F(AccessoryTest, ShippedModelFileForms) {
  const QVariantMap box{{"SizeX", 0.2}};
  const QList<std::tuple<const char*, QByteArray, int>> cases = {
      {"not JSON", "{blocks", 0},
      {"an array", "[{\"SizeX\": 1}]", 0},
      {"no blocks", "{\"meta\": {}}", 0},
      {"blocks not a list", "{\"blocks\": {\"a\": {}}}", 0},
      {"empty blocks", "{\"blocks\": []}", 0},
      {"non-maps left out", model_text({box, 5, "x", box}), 2},
      {"reference blocks left out",
       model_text({box, QVariantMap{{"Reference", true}}, QVariantMap{{"reference", true}},
                   QVariantMap{{"_meta", QVariantMap{{"reference", true}}}}, QVariantMap{{"Reference", false}}}),
       2},
  };
  for (const auto& [label, text, count] : cases) EXPECT_EQ(AccessoryModels::parse_built_in(text).size(), count) << label;

  // Shipped files read capitalised keys only.
  const AccessoryBlocks b = AccessoryModels::parse_built_in(model_text({QVariantMap{{"x", 0.3}, {"X", 0.5}, {"size_x", 2.0}}}));
  ASSERT_EQ(b.size(), 1);
  EXPECT_FLOAT_EQ(b[0].position.x, 0.5f);
  EXPECT_FLOAT_EQ(b[0].size.x, 0.1f);
}

// Custom files: the entity tree (or the object itself), blocks before nested
// trees, lower-case keys first, defaults.
TEST_F(AccessoryTest, CustomModelFileForms) {
  const QVariantMap a{{"x", 0.1}, {"X", 0.5}, {"Color", "#FF0000"}, {"color", "#00FF00"}};
  const QVariantMap b{{"X", 0.7}, {"size_y", 0.3}, {"RotZ", 1.0}, {"transparency", 0.25}};
  const QVariantMap c{{"X", 0.9}};
  const QVariantMap tree{{"blocks", QVariantList{a, QVariantMap{{"Reference", true}}}},
                         {"nested", QVariantList{QVariantMap{{"nested", QVariantList{QVariantMap{{"blocks", QVariantList{c}}}}},
                                                             {"blocks", QVariantList{b, "x"}}},
                                                 7}}};
  const AccessoryBlocks blocks = AccessoryModels::parse_custom(
      engine::Json::write(QVariantMap{{"format", 1}, {"version", 3}, {"entity", tree}}));
  ASSERT_EQ(blocks.size(), 3);
  EXPECT_FLOAT_EQ(blocks[0].position.x, 0.1f);
  EXPECT_EQ(blocks[0].color, "#00FF00");
  EXPECT_EQ(blocks[0].size, vec3(0.1f));
  EXPECT_FLOAT_EQ(blocks[1].position.x, 0.7f);
  EXPECT_FLOAT_EQ(blocks[1].size.y, 0.3f);
  EXPECT_FLOAT_EQ(blocks[1].rotation.z, 1.0f);
  EXPECT_DOUBLE_EQ(blocks[1].transparency, 0.25);
  EXPECT_EQ(blocks[1].color, "#FFFFFF");
  EXPECT_FLOAT_EQ(blocks[2].position.x, 0.9f);

  // Without `entity` the object itself is the tree; an `entity` that is no map gives nothing.
  EXPECT_EQ(AccessoryModels::parse_custom(engine::Json::write(tree)).size(), 3);
  EXPECT_TRUE(AccessoryModels::parse_custom(engine::Json::write(QVariantMap{{"entity", QVariantList{tree}}})).isEmpty());
  EXPECT_TRUE(AccessoryModels::parse_custom("[1]").isEmpty());
  EXPECT_TRUE(AccessoryModels::parse_custom("").isEmpty());
}

// A custom item still downloading warns and is asked for again at the next
// look; once its file is there it is worn, and remembered.
TEST_F(AccessoryTest, CustomItemAppearsOnceDownloaded) {
  AvatarRig* r = rig(custom_service());
  const QVariantMap look{{"glasses", "u_round7"}};
  r->apply_accessories(look);
  EXPECT_TRUE(console.has("AvatarRig: accessory model not found or empty: u_round7"));
  EXPECT_FALSE(holder(r, "glasses"));

  // A file that gives no boxes is not remembered either.
  download("u_round7", "{\"entity\": {\"blocks\": [{\"reference\": true}]}}");
  r->apply_accessories(look);
  EXPECT_FALSE(holder(r, "glasses"));
  EXPECT_EQ(console.count("AvatarRig: accessory model not found or empty: u_round7"), 2);

  download("u_round7", model_text({QVariantMap{{"x", 0.05}}, QVariantMap{{"x", -0.05}}}));
  r->apply_accessories(look);
  ASSERT_TRUE(holder(r, "glasses"));
  EXPECT_EQ(boxes(holder(r, "glasses")).size(), 2);
  EXPECT_TRUE(console.has("AvatarRig: accessories glasses=u_round7"));
  const int asked = custom_asks;

  // Remembered for every rig, even one that has no service.
  AvatarRig* other = rig();
  other->apply_accessories(look);
  EXPECT_TRUE(holder(other, "glasses"));
  r->apply_accessories(look);
  EXPECT_EQ(custom_asks, asked);
}

// A rig out of the scene tree does not ask for custom files.
TEST_F(AccessoryTest, CustomItemsAreAskedForOnlyInTheTree) {
  auto* r = new AvatarRig(custom_service());
  r->build_from_blocks(PlayerModel::built_in_model());
  r->apply_accessories(QVariantMap{{"mask", "u_outside"}});
  EXPECT_EQ(custom_asks, 0);
  EXPECT_TRUE(console.has("AvatarRig: accessory model not found or empty: u_outside"));
  delete r;
}

// How each block becomes a box in its holder.
TEST_F(AccessoryTest, BlocksBecomeBoxes) {
  const QVariantList blocks = {
      QVariantMap{{"SizeX", 0}, {"SizeY", -1}, {"SizeZ", 0.3}, {"X", 0.1}, {"Y", 0.2}, {"Z", -0.3}, {"RotY", 0.5}, {"Color", "143,208,107"}},
      QVariantMap{{"Transparency", 1}},
      QVariantMap{{"Transparency", 0.0005}, {"Color", "abc"}},
      QVariantMap{{"Transparency", 0.4}, {"Color", "#8fd06b"}},
      QVariantMap{{"Transparency", -3}},
  };
  fake_files({{"zvproj/mask-bandana.zvproj", model_text(blocks)}});
  AvatarRig* r = rig();
  r->apply_accessories(QVariantMap{{"mask", "bandana"}});
  const QList<engine::MeshNode*> b = boxes(holder(r, "mask"));
  ASSERT_EQ(b.size(), 5);

  EXPECT_EQ(b[0]->get_aabb().size, vec3(0.001f, 0.001f, 0.3f));
  EXPECT_EQ(b[0]->position(), vec3(0.1f, 0.2f, -0.3f));
  EXPECT_NEAR(b[0]->rotation().y, 0.5f, 1e-5f);
  const engine::Color green = AvatarRig::parse_color("#8fd06b");
  EXPECT_NEAR(material(b[0])->albedo_color().g, green.g, 1e-6f);
  EXPECT_EQ(b[1]->get_aabb().size, vec3(0.1f));

  const QList<std::tuple<int, float, bool>> looks = {{0, 1.0f, false}, {1, 0.0f, true}, {2, 0.9995f, false}, {3, 0.6f, true}, {4, 1.0f, false}};
  for (const auto& [i, alpha, blended] : looks) {
    const auto m = material(b[i]);
    ASSERT_TRUE(m) << i;
    EXPECT_NEAR(m->albedo_color().a, alpha, 1e-5f) << i;
    EXPECT_EQ(m->is_transparent(), blended) << i;
    EXPECT_EQ(m->shading_mode(), engine::StandardMaterial::ShadingMode::PerPixel) << i;
    EXPECT_EQ(b[i]->visibility_range_end(), 90.0f) << i;
  }
  // Six characters that are no colour give white.
  EXPECT_EQ(material(b[2])->albedo_color().r, 1.0f);
}

// Holders need their anchor part; a rig with nothing built wears nothing.
TEST_F(AccessoryTest, MissingAnchorPartWearsNothingThere) {
  QVariantList headless;
  for (const QVariant& v : PlayerModel::built_in_model()) {
    if (v.toMap().value("Name").toString().toLower() != "head") headless << v;
  }
  AvatarRig* r = rig(AvatarRig::CustomAssets(), headless);
  r->apply_accessories(QVariantMap{{"hat", "cap"}, {"back", "backpack"}});
  EXPECT_FALSE(console.has("AvatarRig: accessory model not found"));
  ASSERT_EQ(r->accessory_holders().size(), 1);
  EXPECT_EQ(r->accessory_holders()[0]->name(), "Accessory_back");
  EXPECT_TRUE(console.has("AvatarRig: accessories back=backpack"));

  auto* empty = new AvatarRig();
  scene->add_child(empty);
  empty->apply_accessories(QVariantMap{{"hat", "cap"}});
  EXPECT_TRUE(empty->accessory_holders().isEmpty());

  // Rebuilding forgets the holders with the parts they hung on.
  r->build_from_blocks(PlayerModel::built_in_model());
  EXPECT_TRUE(r->accessory_holders().isEmpty());
}
