/*
 * Drives the world model (`gm`) and the project document (`pm`) together and checks that they
 * agree about blocks, scripts and entities. Changes mostly go in through `gm`; results are read
 * back from the nodes, from `doc_blocks()`, from the saved file, from the revision counters and
 * from captured console lines. A "blocks" list placed in `current_project_data` is what
 * `doc_blocks()` returns until the model drops it, after which the entries come from the model's
 * records. That drop is deferred, so a test that depends on it pumps a frame first, while revision
 * counters move at once.
 */
#include "editor_model/game_main.h"

#include "editor_model/project_manager.h"
#include "world/block_shapes.h"
#include "engine/core/console.h"
#include "engine/core/json.h"
#include "engine/core/variant_util.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/static_body.h"
#include "engine/scene/mesh_node.h"
#include "support/test_util.h"

#include <QFile>
#include <QRegularExpression>
#include "support/console_capture.h"

#include "editor_model/world_model_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using engine::MeshNode;
using engine::vec3;

namespace {

using Lines = zvtest::ConsoleCapture;

class Store : public WorldModelTest {
protected:
  // The document's blocks as it would write them.
  QVariantList doc_blocks() const { return pm->get_blocks(); }
};

// Uses the document's capitalised keys and sets no size or colour, so whatever loads it has to
// supply those. The name is derived from the id: record("a") is named "Ba".
QVariantMap record(const QString& id, const QString& type = "Cube", double x = 0) {
  return {{"Id", id}, {"Type", type}, {"X", x}, {"Name", "B" + id}};
}

}  // namespace

TEST_F(Store, NewBlocksGetTheirDefaults) {
  MeshNode* seat = gm->add_block("SeatBlock", vec3(1, 2, 3));
  ASSERT_NE(seat, nullptr);
  const QVariantMap r = gm->block_record(seat)->to_metadata();
  // The colour is kept in two spellings: the record has a leading "#", the node's meta (checked
  // below) does not. Code that compares the two must allow for that.
  EXPECT_EQ(r["color"].toString(), "#111111");
  EXPECT_EQ(r["name"].toString(), "SeatBlock");
  EXPECT_EQ(seat->scale(), vec3(1, 0.12f, 1));
  EXPECT_EQ(seat->position(), vec3(1, 2, 3));
  EXPECT_EQ(seat->get_meta("color").toString(), "111111");
  EXPECT_EQ(seat->parent_node(), hub);

  auto* body = qobject_cast<engine::StaticBody*>(seat->find_child("BlockBody", false));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->collision_layer(), 1u);
  EXPECT_EQ(body->collision_mask(), 1u);
  EXPECT_TRUE(body->is_ray_pickable());
  // The body carries its shape itself and has no shape child nodes. The shape stays at unit size
  // although the seat is only 0.12 high, because the body is a child of the scaled node.
  EXPECT_TRUE(body->shape_nodes().isEmpty());
  EXPECT_EQ(body->own_shape().size(), vec3(1.0f));

  MeshNode* pad = gm->add_block("SpawnBlock");
  EXPECT_EQ(pad->scale(), vec3(1, 0.1f, 1));
  EXPECT_NE(pad->find_child("Decal", false), nullptr);
  EXPECT_EQ(gm->get_block_metadata(pad)->value("color").toString(), "#FF8C00");

  // Each add is one change of the blocks.
  EXPECT_EQ(gm->blocks_revision(), 2);
  EXPECT_EQ(gm->block_count(), 2);
}

TEST_F(Store, AnAddedBlockIsInTheDocumentAndTheFileAtOnce) {
  const QString path = zvtest::temp_home() + "/added.zvproj";
  QFile::remove(path);
  pm->current_project_path = path;
  pm->current_project_data = {{"blocks", QVariantList()}};
  MeshNode* b = gm->add_block("Wedge", vec3(4, 0, 0));
  const QString id = gm->block_record(b)->id;
  // The add only schedules the drop of the empty list handed over above. Without this frame
  // `doc_blocks()` would still return that list.
  zvtest::pump_frames(1);
  ASSERT_EQ(doc_blocks().size(), 1);
  EXPECT_EQ(doc_blocks()[0].toMap()["Id"].toString(), id);

  // The store's own save, as File > Save runs it without the world model.
  ASSERT_TRUE(pm->save_project());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QVariantList saved = engine::Json::parse(f.readAll()).value.toMap()["blocks"].toList();
  ASSERT_EQ(saved.size(), 1);
  EXPECT_EQ(saved[0].toMap()["Type"].toString(), "Wedge");
}

// Once loaded, the blocks live in the world model alone: the document lets
// go of the list it was read with and writes the model's records instead.
TEST_F(Store, ALoadedDocumentLeavesItsBlocksToTheWorldModel) {
  const QString path = zvtest::temp_home() + "/loaded.zvproj";
  QFile::remove(path);
  pm->current_project_path = path;
  pm->current_project_data = {{"meta", QVariantMap{{"name", "L"}}}, {"blocks", QVariantList{record("a"), record("b")}}};
  gm->load_blocks_from_data(pm->current_project_data);
  ASSERT_EQ(gm->block_count(), 2);
  zvtest::pump_frames(1);
  // Only the "blocks" key is let go; "meta" stays in the document, as the last check shows.
  EXPECT_FALSE(pm->current_project_data.contains("blocks"));
  EXPECT_EQ(gm->blocks_revision(), 0);  // a load is no edit
  gm->rename_block(gm->get_block_by_id("b"), "renamed");
  // No frame is pumped between the rename and this save, so the new name reaches the file only if
  // the save reads the model's records as they are now.
  ASSERT_TRUE(pm->save_project());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QVariantList saved = engine::Json::parse(f.readAll()).value.toMap()["blocks"].toList();
  ASSERT_EQ(saved.size(), 2);
  EXPECT_EQ(saved[1].toMap()["Name"].toString(), "renamed");
  EXPECT_EQ(pm->current_project_data.value("meta").toMap().value("name").toString(), "L");
}

TEST_F(Store, IdsCountUpFromOne) {
  // Blocks, scripts and entities draw from the same counter.
  const QRegularExpression form("^[0-9]+_([0-9]+)$");
  // Initialisers in braces are evaluated left to right, so the draws happen in the written order:
  // block, script, entity, block. Only the number after the underscore is compared, giving 1, 2,
  // 3, 4.
  const QStringList ids = {gm->add_block()->get_meta("id").toString(), gm->add_script("S")["Id"].toString(),
                           gm->add_entity("Folder").value("Id").toString(), gm->add_block()->get_meta("id").toString()};
  QStringList ends;
  for (const QString& id : ids) {
    const auto m = form.match(id);
    ASSERT_TRUE(m.hasMatch()) << id.toStdString();
    ends << m.captured(1);
  }
  EXPECT_EQ(ends, QStringList({"1", "2", "3", "4"}));
}

// An id from the caller is kept only if it is non-empty and no block holds it yet. Otherwise the
// new block gets a fresh id and the earlier owner keeps its own.
TEST_F(Store, AddFromMetadataKeepsOnlyUnusedIds) {
  // A value that is not a map builds nothing and is not counted as a change.
  EXPECT_EQ(gm->add_block_from_metadata(QString("nope")), nullptr);
  MeshNode* a = gm->add_block_from_metadata(QVariantMap{{"id", "keep"}, {"type", "Wedge"}, {"x", 2.0}, {"color", "#00FF00"},
                                                        {"transparency", 0.0}, {"size_x", 1.0}, {"size_y", 1.0}, {"size_z", 1.0}});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->get_meta("id").toString(), "keep");
  EXPECT_EQ(a->get_meta("name").toString(), "Block");
  EXPECT_EQ(a->mesh(), BlockShapes::create_mesh("Wedge"));
  EXPECT_EQ(a->position().x, 2.0f);
  MeshNode* b = gm->add_block_from_metadata(QVariantMap{{"id", "keep"}, {"color", "#00FF00"}, {"transparency", 0.0}});
  const QString bid = b->get_meta("id").toString();
  EXPECT_NE(bid, "keep");
  // The replacement id has to be in the record as well as in the node's meta, or the two would
  // name different blocks.
  EXPECT_EQ(gm->get_block_metadata(b)->value("id").toString(), bid);
  MeshNode* c = gm->add_block_from_metadata(QVariantMap{{"id", ""}, {"color", "#00FF00"}, {"transparency", 0.0}});
  EXPECT_FALSE(c->get_meta("id").toString().isEmpty());
  EXPECT_EQ(gm->get_block_by_id("keep"), a);
  EXPECT_EQ(gm->get_block_by_id(bid), b);
  // Three blocks were built, so the count is 3; the refused string at the top added nothing.
  EXPECT_EQ(gm->blocks_revision(), 3);
}

// A refused value must leave no trace: the node keeps its size and the revision does not move. An
// accepted value is applied to the node at once and counts as one change.
TEST_F(Store, UpdatePropertyRefusesNonFiniteNumbers) {
  MeshNode* b = gm->add_block();
  zvtest::pump_frames(1);
  const QVariantList before = doc_blocks();
  const qint64 rev = gm->blocks_revision();
  gm->update_block_property(b, "size_x", std::numeric_limits<double>::quiet_NaN());
  gm->update_block_property(b, "x", std::numeric_limits<double>::infinity());
  EXPECT_EQ(gm->blocks_revision(), rev);
  EXPECT_EQ(b->scale().x, 1.0f);

  // An integer is accepted as well as a double; 3 arrives as position 3.0f.
  gm->update_block_property(b, "x", 3);
  EXPECT_EQ(b->position().x, 3.0f);
  EXPECT_EQ(gm->blocks_revision(), rev + 1);
  gm->update_block_property(b, "size_z", 2.5);
  EXPECT_EQ(b->scale().z, 2.5f);
  gm->update_block_property(b, "rot_y", 0.5);
  EXPECT_NEAR(b->rotation().y, 0.5f, 1e-6);
  gm->update_block_property(b, "color", "00ff00");
  // The meta keeps the text just as it was passed, here without "#", and the material still turns
  // green.
  EXPECT_EQ(b->get_meta("color").toString(), "00ff00");
  auto m = std::dynamic_pointer_cast<engine::StandardMaterial>(b->surface_override_material(0));
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->albedo_color().is_equal_approx(engine::Color(0, 1, 0, 1)));
  gm->update_block_property(b, "transparency", 0.25);
  // Fetched again because an update may put another material on the block, and the old pointer
  // would then show the old look.
  m = std::dynamic_pointer_cast<engine::StandardMaterial>(b->surface_override_material(0));
  // Transparency is the inverse of alpha: 0.25 gives 1 - 0.25 = 0.75. The material must also
  // switch to alpha blending, or the alpha value would not show.
  EXPECT_NEAR(m->albedo_color().a, 0.75f, 1e-6);
  EXPECT_EQ(m->transparency(), engine::StandardMaterial::Transparency::Alpha);
  zvtest::pump_frames(1);
  // The document is never behind: it reads the records when asked.
  EXPECT_NE(doc_blocks(), before);
  EXPECT_EQ(doc_blocks()[0].toMap()["Transparency"], QVariant(0.25));
}

TEST_F(Store, MaterialsAreSharedByLookButOwnedPerBlock) {
  MeshNode* a = gm->add_block();
  MeshNode* b = gm->add_block("Cube", vec3(5, 0, 0));
  auto ma = std::dynamic_pointer_cast<engine::StandardMaterial>(a->surface_override_material(0));
  auto mb = std::dynamic_pointer_cast<engine::StandardMaterial>(b->surface_override_material(0));
  ASSERT_TRUE(ma && mb);
  // Two blocks that look alike have separate material objects, so changing one cannot recolour the
  // other. Texture and batch key are still equal, so the key has to come from the look and not
  // from the object's identity.
  EXPECT_NE(ma, mb);
  EXPECT_EQ(ma->albedo_texture(), mb->albedo_texture());
  EXPECT_EQ(ma->batch_key(), mb->batch_key());
  // Negated blocks show the red see-through look.
  gm->update_block_property(a, "sculpt_negate", true);
  auto neg = std::dynamic_pointer_cast<engine::StandardMaterial>(a->surface_override_material(0));
  EXPECT_TRUE(neg->albedo_color().is_equal_approx(engine::Color(0.9f, 0.2f, 0.2f, 0.45f)));
  EXPECT_EQ(neg->cull_mode(), engine::StandardMaterial::CullMode::Disabled);
  // The flag is held both in the record and in the node's meta, and the two must agree.
  EXPECT_TRUE(gm->get_block_metadata(a)->value("sculpt_negate").toBool());
  EXPECT_TRUE(a->get_meta("sculpt_negate").toBool());
  // ...while the record keeps the block's own colour.
  EXPECT_EQ(gm->get_block_data(a->get_meta("id").toString())["Color"].toString(), "#FF8C00");
}

// Each change raises the revision at once, but the drop of a handed list is scheduled only once
// however many changes come before it runs. The marker list makes a second drop visible.
TEST_F(Store, TenNotificationsInOneFrameDropHandedBlocksOnce) {
  MeshNode* b = gm->add_block();
  gm->rename_block(b, "n0");
  // Handed after the first scheduled drop: a second drop would take it away.
  zvtest::tree().call_deferred([this] { pm->current_project_data.insert("blocks", QVariantList{QString("marker")}); });
  for (int i = 1; i < 10; ++i) gm->rename_block(b, QStringLiteral("n%1").arg(i));
  // One add, the rename to "n0" and nine renames in the loop: 1 + 1 + 9 = 11.
  EXPECT_EQ(gm->blocks_revision(), 11);
  zvtest::pump_frames(1);
  EXPECT_EQ(doc_blocks(), QVariantList{QString("marker")});

  // Once the scheduled drop has run, the next change must be able to schedule a new one. This
  // rename does so, the marker goes, and the records show again.
  gm->rename_block(b, "final");
  zvtest::pump_frames(1);
  ASSERT_EQ(doc_blocks().size(), 1);
  EXPECT_EQ(doc_blocks()[0].toMap()["Name"].toString(), "final");
}

// Begin and end nest: two begins need two ends before anything is passed on. Until then the
// document keeps the list it was handed and receives no scripts.
TEST_F(Store, BulkSyncDefersToTheLastEnd) {
  MeshNode* b = gm->add_block();
  // Lets the drop scheduled by the add run first; otherwise it would remove the list planted on
  // the next line and spoil the check inside the bulk section.
  zvtest::pump_frames(1);
  pm->current_project_data.insert("blocks", QVariantList());
  gm->begin_bulk_sync();
  gm->begin_bulk_sync();
  gm->rename_block(b, "x");
  gm->add_script("S");
  // Closes the inner level only, so the frame that follows must change nothing in the document.
  gm->end_bulk_sync();
  zvtest::pump_frames(1);
  EXPECT_TRUE(doc_blocks().isEmpty());
  EXPECT_TRUE(pm->current_project_data.value("scripts").toList().isEmpty());
  gm->end_bulk_sync();
  zvtest::pump_frames(1);
  EXPECT_EQ(doc_blocks().size(), 1);
  EXPECT_EQ(pm->current_project_data.value("scripts").toList().size(), 1);

  // An unmatched end still sends all three notifications.
  const qint64 br = gm->blocks_revision(), er = gm->entities_revision(), sr = gm->scripts_revision();
  gm->end_bulk_sync();
  // Checked without pumping a frame, since the counters move within the call itself.
  EXPECT_EQ(gm->blocks_revision(), br + 1);
  EXPECT_EQ(gm->entities_revision(), er + 1);
  EXPECT_EQ(gm->scripts_revision(), sr + 1);
}

TEST_F(Store, CopiesToTheDocumentAreCleaned) {
  MeshNode* b = gm->add_block();
  // The value is given as text on purpose; the entry the document writes must hold the number 0.5.
  gm->update_block_property(b, "transparency", "0.5");
  gm->rename_block(b, "t");
  zvtest::pump_frames(1);
  EXPECT_EQ(doc_blocks()[0].toMap()["Transparency"], QVariant(0.5));
}

// Saving a world with no blocks is refused when the open document or the file on disk still has
// some, so a world that was never filled cannot wipe a project. The refusal returns false and
// leaves the file byte for byte as it was.
TEST_F(Store, EmptyWorldNeverOverwritesSavedBlocks) {
  const QString path = zvtest::temp_home() + "/guard.zvproj";
  QVariantList twelve;
  for (int i = 0; i < 12; ++i) twelve << record(QString::number(i));
  const QByteArray text = engine::Json::write(QVariantMap{{"blocks", twelve}});
  {
    // The inner scope closes the file, which flushes the text to disk before the save looks at it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  pm->current_project_path = path;
  pm->current_project_data = {{"blocks", QVariantList()}};
  Lines lines;
  EXPECT_FALSE(gm->save_project());
  EXPECT_EQ(lines.first("🛑 SAVE BLOCKED"),
            "🛑 SAVE BLOCKED: blocks in scene = 0, but file has 12 block(s). The file was NOT overwritten.");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), text);

  // The open document's blocks are checked first.
  pm->current_project_data = {{"blocks", QVariantList{record("a"), record("b")}}};
  // The file still has 12 blocks and the document now has 2. The message names the 2, which shows
  // the document is looked at before the file.
  EXPECT_FALSE(gm->save_project());
  EXPECT_TRUE(lines.first("project has 2 block(s)").startsWith("🛑 SAVE BLOCKED: blocks in scene = 0, but project has 2"));
}

TEST_F(Store, SavesTheWorldAndAnEmptyOneOverNothing) {
  const QString path = zvtest::temp_home() + "/saved.zvproj";
  QFile::remove(path);
  pm->current_project_path = path;
  pm->current_project_data = {{"blocks", QVariantList()}};
  // There is no file and the document's list is empty, so nothing can be lost and the empty world
  // is written.
  EXPECT_TRUE(gm->save_project());
  EXPECT_TRUE(QFile::exists(path));

  gm->add_block("Sphere", vec3(1, 2, 3));
  gm->add_script("Hello", "", "print(1)");
  // No frame is pumped after the adds, so this save cannot lean on deferred work; it has to bring
  // in the new block and script itself.
  EXPECT_TRUE(gm->save_project());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QVariantMap doc = engine::Json::parse(f.readAll()).value.toMap();
  ASSERT_EQ(doc["blocks"].toList().size(), 1);
  EXPECT_EQ(doc["blocks"].toList()[0].toMap()["Type"].toString(), "Sphere");
  EXPECT_EQ(doc["scripts"].toList()[0].toMap()["Source"].toString(), "print(1)");
}

TEST_F(Store, SavingWithoutAProjectFileSaysNothingWasSaved) {
  gm->add_block();
  pm->current_project_path.clear();
  Lines lines;
  EXPECT_FALSE(gm->save_project());
  // A missing path is reported along with the number of blocks at stake, so the user learns that
  // the work exists only in memory.
  EXPECT_EQ(lines.count("Nothing saved"), 1);
  EXPECT_EQ(lines.count("blocks in scene: 1"), 1);

  // This one never had `init` called, so it has no project manager. That is a separate failure
  // with its own message, and the save must return false instead of using a null pointer.
  auto* bare = new GameMain();
  hub->add_child(bare);
  EXPECT_FALSE(bare->save_project());
  EXPECT_EQ(lines.count("No ProjectManager - cannot save (blocks in scene: 0)"), 1);
}

TEST_F(Store, DuplicateCopiesScriptsAndComponents) {
  MeshNode* src = gm->add_block("Cube", vec3(1, 2, 3));
  const QString sid = src->get_meta("id").toString();
  gm->add_script("A", sid);
  gm->add_script("B", sid);
  gm->add_script("Other", "");
  add_raw_entity(gm, {{"Id", "d1"}, {"Type", "Decal"}, {"ParentId", sid}, {"Name", "Sticker"}});
  // A Model under the block is not copied along, unlike the Decal. The loop below would fail on
  // its type if a copy of it turned up.
  add_raw_entity(gm, {{"Id", "m1"}, {"Type", "Model"}, {"ParentId", sid}});
  MeshNode* copy = gm->duplicate_block(src);
  ASSERT_NE(copy, nullptr);
  const QString nid = copy->get_meta("id").toString();
  EXPECT_NE(nid, sid);
  // A plain duplicate is shifted by one unit in x and z so that it does not hide inside its
  // source: (1, 2, 3) becomes (2, 2, 4). Passing true, as in the last check, keeps the place.
  EXPECT_EQ(copy->position(), vec3(2, 2, 4));
  int copied_scripts = 0;
  for (const QVariantMap& s : gm->get_scripts()) copied_scripts += s["ParentId"].toString() == nid ? 1 : 0;
  EXPECT_EQ(copied_scripts, 2);
  // Three scripts existed and the two attached to the source were copied: 3 + 2 = 5. "Other" has
  // no parent and stays single.
  EXPECT_EQ(gm->get_scripts().size(), 5);
  int decals = 0;
  for (const QVariant& ev : gm->get_entities()) {
    const QVariantMap e = ev.toMap();
    if (e["ParentId"].toString() != nid) continue;
    EXPECT_EQ(e["Type"].toString(), "Decal");
    EXPECT_EQ(e["Name"].toString(), "Sticker");
    // The copy needs an id of its own, or lookups by id could not tell it from "d1".
    EXPECT_NE(e["Id"].toString(), "d1");
    ++decals;
  }
  EXPECT_EQ(decals, 1);
  EXPECT_EQ(gm->duplicate_block(src, true)->position(), vec3(1, 2, 3));
}

// Light, Sound and TouchDetector entities go with their block. Models and scripts stay and keep a
// ParentId that no longer leads to a block, so code that follows ParentId must cope with a failed
// lookup.
TEST_F(Store, RemoveDropsAttachedComponentsButNotScripts) {
  MeshNode* b = gm->add_block();
  const QString id = b->get_meta("id").toString();
  for (const char* t : {"Light", "Sound", "TouchDetector", "Model"})
    add_raw_entity(gm, {{"Id", QString("e_") + t}, {"Type", t}, {"ParentId", id}});
  gm->add_script("Keep", id);
  // QPointer turns null when the object is deleted, which lets the checks below see when the node
  // is really freed.
  QPointer<MeshNode> ref(b);
  gm->remove_block(b);
  EXPECT_EQ(gm->get_entities().size(), 1);
  EXPECT_EQ(gm->get_entities()[0].toMap()["Type"].toString(), "Model");
  EXPECT_EQ(gm->get_scripts()[0]["ParentId"].toString(), id);
  // The block leaves lookup and the block list at once, while the node itself lives until the
  // frame ends. A pointer held by a caller therefore stays valid for the rest of the frame, but
  // not longer.
  EXPECT_EQ(gm->get_block_by_id(id), nullptr);
  EXPECT_TRUE(gm->get_blocks().isEmpty());
  EXPECT_TRUE(ref);  // freed at the end of the frame
  zvtest::pump_frames(1);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(gm->remove_block_by_id(id));
}

// Loading keeps blocks with repeated ids, whereas adding from metadata gives the later one a new
// id. Lookup returns the first in order and must move on to the next when that one is removed.
TEST_F(Store, LookupFollowsTheFirstOfRepeatedIds) {
  gm->load_blocks_from_data(
      {{"blocks", QVariantList{record("same", "Cube", 1), record("same", "Cube", 2), QString("junk"), record("other")}}});
  // Of the four entries the string is skipped, which leaves three blocks.
  ASSERT_EQ(gm->block_count(), 3);
  MeshNode* first = gm->get_block_by_id("same");
  EXPECT_EQ(first->position().x, 1.0f);
  gm->remove_block(first);
  ASSERT_NE(gm->get_block_by_id("same"), nullptr);
  EXPECT_EQ(gm->get_block_by_id("same")->position().x, 2.0f);
  // An empty id matches nothing.
  EXPECT_EQ(gm->get_block_by_id(""), nullptr);
}

// Builds a prism from six corner points, three for each end; five points are refused with null.
TEST_F(Store, GapFillPrism) {
  EXPECT_EQ(gm->add_gap_fill_block({vec3(0), vec3(1), vec3(2), vec3(3), vec3(4)}), nullptr);
  const QList<vec3> pts = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 4}, {2, 0, 4}, {0, 2, 4}};
  MeshNode* g = gm->add_gap_fill_block(pts);
  ASSERT_NE(g, nullptr);
  // The block sits at the average of its points: x is (0 + 2 + 0 + 0 + 2 + 0) / 6 = 2/3, y is the
  // same, and z is (4 + 4 + 4) / 6 = 2.
  EXPECT_TRUE(engine::is_equal_approx(g->position(), vec3(2.0f / 3, 2.0f / 3, 2), 1e-5f));
  const QVariantList gap = gm->get_block_metadata(g)->value("gap_points").toList();
  // Six points with three coordinates each are stored as one flat list of 18 numbers. They are
  // relative to the block's position, so the numbers of each axis add up to zero; without that,
  // the position would be counted twice.
  ASSERT_EQ(gap.size(), 18);
  for (int axis = 0; axis < 3; ++axis) {
    double sum = 0;
    for (int i = axis; i < 18; i += 3) sum += gap[i].toDouble();
    EXPECT_NEAR(sum, 0.0, 1e-5);
  }
  // Two end triangles and three sides of two triangles each make 8 triangles, and 8 * 3 = 24
  // vertices with none shared.
  EXPECT_EQ(g->mesh()->surface(0).positions.size(), 24u);
  EXPECT_NE(g->mesh(), BlockShapes::create_mesh("Cube"));
  auto* body = qobject_cast<engine::StaticBody*>(g->find_child("BlockBody", false));
  EXPECT_EQ(body->own_shape().type(), engine::Shape::Type::ConvexHull);
  // Written out and read back, the prism survives under _meta.
  const QVariantMap out = gm->get_block_data(g->get_meta("id").toString());
  EXPECT_EQ(out["_meta"].toMap()["gap_points"].toList(), gap);
}

// A project that carries the `_loaded_by_connector` flag is ignored when `project_loaded` fires,
// so blocks already in the world are not replaced.
TEST_F(Store, LoadedByConnectorIsLeftAlone) {
  gm->add_block();
  Lines lines;
  Q_EMIT pm->project_loaded({{"blocks", QVariantList{record("x"), record("y")}}, {"_loaded_by_connector", true}});
  EXPECT_EQ(gm->block_count(), 1);
  EXPECT_EQ(lines.count("GameMain: project already loaded by Connector, skipping"), 1);
  Q_EMIT pm->project_loaded({{"blocks", QVariantList{record("x"), record("y")}},
                          {"scripts", QVariantList{QVariantMap{{"Id", "s"}, {"Name", "S"}}}}});
  // Without the flag the load replaces the world: the block added at the start is gone, so the
  // count is 2 and not 3.
  EXPECT_EQ(gm->block_count(), 2);
  EXPECT_EQ(gm->get_scripts().size(), 1);
  EXPECT_EQ(lines.count("Loaded 2 blocks from ProjectManager"), 1);
  // Data with no known key is reported and must not clear what is loaded.
  gm->load_blocks_from_data({{"nothing", 1}});
  EXPECT_EQ(lines.count("ERROR: Unknown data format"), 1);
  EXPECT_EQ(gm->block_count(), 2);
}

// `apply_block_data` looks the record up by id. A known id updates that block's node, so pointers
// to it stay valid; an unknown id builds a new block.
TEST_F(Store, UpsertUpdatesInPlaceOrBuilds) {
  gm->load_blocks_from_data({{"blocks", QVariantList{record("a", "Wedge", 1)}}});
  MeshNode* a = gm->get_block_by_id("a");
  const engine::MeshPtr mesh = a->mesh();
  const qint64 rev = gm->blocks_revision();
  QVariantMap changed = record("a", "Wedge", 4);
  changed["Name"] = "Moved";
  EXPECT_EQ(gm->apply_block_data(changed), a);
  EXPECT_EQ(a->position().x, 4.0f);
  EXPECT_EQ(a->get_meta("name").toString(), "Moved");
  // The type did not change, so the mesh is kept and not replaced.
  EXPECT_EQ(a->mesh(), mesh);
  // Lower-case records are read the same way.
  MeshNode* b = gm->apply_block_data(QVariantMap{{"id", "b"}, {"type", "Sphere"}, {"y", 2.0}});
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);
  EXPECT_EQ(b->position().y, 2.0f);
  EXPECT_EQ(gm->get_block_by_id("b"), b);
  // Anything but a map is refused with null.
  EXPECT_EQ(gm->apply_block_data(QVariantList()), nullptr);
  // Neither the update nor the build counts as an edit, so a caller cannot rely on the revision to
  // notice applied data.
  EXPECT_EQ(gm->blocks_revision(), rev);
  // Data read out has the capitalised keys even though this block came in with lower-case ones.
  EXPECT_EQ(gm->get_block_data("b")["Type"].toString(), "Sphere");
  EXPECT_TRUE(gm->get_block_data("nope").isEmpty());
}

TEST_F(Store, LoadsBlocksFromTheProjectFile) {
  const QString path = zvtest::temp_home() + "/load.zvproj";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(engine::Json::write(QVariantMap{{"blocks", QVariantList{record("1"), 5, record("2", "SpawnBlock")}},
                                          {"entities", QVariantList{QVariantMap{{"Id", "e"}, {"Type", "Folder"}}}}}));
  // Closed before loading so that the whole text is on disk when the reader opens the file.
  f.close();
  pm->file_io->init(path);
  Lines lines;
  gm->load_blocks_from_json();
  // The bare 5 between the two records is skipped with a warning and does not stop the load.
  EXPECT_EQ(gm->block_count(), 2);
  EXPECT_EQ(gm->get_entities().size(), 1);
  EXPECT_EQ(lines.count("WARNING: Skipping non-dictionary item"), 1);
  EXPECT_EQ(lines.count("Loaded 2 blocks from JSON"), 1);
  // The file gives no size for this block, so it gets the flat default height of its type, 0.1.
  EXPECT_EQ(gm->get_block_by_id("2")->scale().y, 0.1f);
  EXPECT_EQ(gm->blocks_revision(), 0);
}

// With only the first argument given, `init` must find the project manager by itself and create a
// file reader. The reader becomes a child of the new object.
TEST_F(Store, InitFindsTheStoreAndMakesAReader) {
  Lines lines;
  auto* other = new GameMain();
  hub->add_child(other);
  other->init(hub, nullptr, nullptr, nullptr);
  EXPECT_EQ(other->project_manager(), pm);
  EXPECT_EQ(lines.count("✅ GameMain: ProjectManager found by self-search"), 1);
  ASSERT_NE(other->file_io(), nullptr);
  EXPECT_EQ(other->file_io()->parent_node(), other);
}

// The document keeps no entry of its own between writes; whatever way a
// block changes, what it writes next carries the change.
TEST_F(Store, EveryKindOfChangeReachesTheDocumentAfterAnEarlierWrite) {
  // `key` is the capitalised key to look up in the written entry. `expected` also fixes the type
  // of the value, not just its content.
  struct Case {
    const char* what;
    std::function<void(GameMain*, MeshNode*)> change;
    const char* key;
    QVariant expected;
  };
  // A snapshot of the world with one key of the first block changed, restored.
  auto restore_with = [](const QString& key, const QVariant& value) {
    return [key, value](GameMain* g, MeshNode*) {
      QVariantMap snap = g->get_world_snapshot();
      QVariantList blocks = snap["blocks"].toList();
      QVariantMap first = blocks[0].toMap();
      first[key] = value;
      blocks[0] = first;
      snap["blocks"] = blocks;
      g->restore_world_snapshot(snap);
    };
  };
  const std::vector<Case> cases = {
      {"property", [](GameMain* g, MeshNode* b) { g->update_block_property(b, "color", "#112233"); }, "Color", "#112233"},
      {"rename", [](GameMain* g, MeshNode* b) { g->rename_block(b, "renamed"); }, "Name", "renamed"},
      {"node moved", [](GameMain*, MeshNode* b) { b->set_position(vec3(3, 4, 5)); }, "Y", 4.0},
      {"node resized", [](GameMain*, MeshNode* b) { b->set_scale(vec3(2, 1, 1)); }, "SizeX", 2.0},
      {"node flag", [](GameMain*, MeshNode* b) { b->set_meta("anchored", false); }, "Anchored", false},
      {"script record", [](GameMain* g, MeshNode* b) { g->get_block_metadata(b)->insert("Material", "Wood"); }, "Material",
       "Wood"},
      {"restore", restore_with("Color", "#abcdef"), "Color", "#abcdef"},
      {"restored extra key", restore_with("_meta", QVariantMap{{"custom", 7}}), "_meta", QVariantMap{{"custom", 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (MeshNode* n : gm->get_blocks()) gm->remove_block(n);
    zvtest::pump_frames(1);
    MeshNode* b = gm->add_block();
    MeshNode* other = gm->add_block();
    // Gives the second block a name of its own, so a change that lands on the wrong entry shows
    // up.
    gm->rename_block(other, "other");
    zvtest::pump_frames(1);
    ASSERT_EQ(doc_blocks().size(), 2);
    // Reading the document here is the earlier write: an entry remembered from it would come back
    // stale in the reading after the change.
    const QVariantMap other_before = doc_blocks()[1].toMap();

    c.change(gm, b);
    // Some cases alter the node or the record directly and not through a GameMain call, so the
    // notification is sent by hand for all of them alike.
    gm->_sync_blocks_to_project();
    zvtest::pump_frames(1);
    EXPECT_FALSE(pm->current_project_data.contains("blocks"));
    QVariantList now = doc_blocks();
    ASSERT_EQ(now.size(), 2);
    const QVariant got = now[0].toMap().value(c.key);
    // Compared separately because QVariant treats numbers of different types as equal: an integer
    // 4 would pass for 4.0.
    EXPECT_EQ(got.typeId(), c.expected.typeId()) << got.toString().toStdString();
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(now[1].toMap(), other_before);
    // Made for this reading only: nothing else holds the entry.
    QVariantMap entry = now[1].toMap();
    now.clear();
    // QVariantMap shares its data between copies and `isDetached()` is true only for a sole
    // holder. With `now` cleared, `entry` should be the last one left; an entry kept inside the
    // model or the document would make this false.
    EXPECT_TRUE(entry.isDetached());
  }
}

// Snapshots are made from the records at each take and keep nothing behind;
// every kind of change shows in the next one.
TEST_F(Store, EveryKindOfChangeReachesTheNextSnapshotAndNothingIsKept) {
  // Needs neither a notification nor a pumped frame after the change, since a snapshot reads the
  // current state of records and nodes directly.
  const struct {
    const char* what;
    std::function<void(GameMain*, MeshNode*)> change;
    const char* key;
    QVariant expected;
  } cases[] = {
      {"property", [](GameMain* g, MeshNode* b) { g->update_block_property(b, "color", "#112233"); }, "Color", "#112233"},
      {"rename", [](GameMain* g, MeshNode* b) { g->rename_block(b, "renamed"); }, "Name", "renamed"},
      {"node moved", [](GameMain*, MeshNode* b) { b->set_position(vec3(3, 4.5, 5)); }, "Y", 4.5},
      {"node resized", [](GameMain*, MeshNode* b) { b->set_scale(vec3(2, 1, 1)); }, "SizeX", 2.0},
      {"node flag", [](GameMain*, MeshNode* b) { b->set_meta("anchored", false); }, "Anchored", false},
      {"script record", [](GameMain* g, MeshNode* b) { g->get_block_metadata(b)->insert("Material", "Wood"); }, "Material",
       "Wood"},
  };
  const auto blocks = [this] { return gm->get_world_snapshot().value("blocks").toList(); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (MeshNode* n : gm->get_blocks()) gm->remove_block(n);
    zvtest::pump_frames(1);
    MeshNode* b = gm->add_block();
    MeshNode* other = gm->add_block();
    gm->rename_block(other, "other");
    const QVariantList before = blocks();
    ASSERT_EQ(before.size(), 2);
    // Two takes with no change between them must be equal, so taking a snapshot alters nothing
    // itself.
    EXPECT_EQ(blocks(), before);

    c.change(gm, b);
    QVariantList after = blocks();
    ASSERT_EQ(after.size(), 2);
    const QVariant got = after[0].toMap().value(c.key);
    EXPECT_EQ(got.typeId(), c.expected.typeId()) << got.toString().toStdString();
    EXPECT_EQ(got, c.expected);
    // `before` was taken ahead of the change and must still show the old state. If the two
    // snapshots shared live data, they would be equal here.
    EXPECT_NE(after[0].toMap(), before[0].toMap());
    EXPECT_EQ(after[1].toMap(), before[1].toMap());
    // The entries are what a fresh entry of each block gives, held by the
    // snapshot alone.
    EXPECT_EQ(after[0].toMap(), gm->_block_entry(b));
    EXPECT_EQ(after[1].toMap(), gm->_block_entry(other));
    QVariantMap entry = after[1].toMap();
    after.clear();
    // `before` is still alive at this point, so this also shows that two snapshots do not share
    // the entry of a block that did not change.
    EXPECT_TRUE(entry.isDetached());
  }
}
