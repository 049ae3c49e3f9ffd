/*
 * Runs a real world model under a node tree and checks its script list, script clipboard and world
 * snapshots. A test edits through GameMain, takes a snapshot as a map or as typed records, changes
 * it by hand, restores it, and then looks at which nodes and records survived. Node identity
 * matters as much as values: pointers and material addresses taken before a restore are compared
 * with those after it. Freed nodes vanish at a frame, so tests that look for leftovers pump one
 * first. Refusals are checked through the exact console line as well as the unchanged world.
 */
#include "editor_model/game_main.h"

#include "editor_model/project_manager.h"
#include "engine/core/console.h"
#include "engine/scene/mesh_node.h"
#include "support/test_util.h"

#include "editor_model/world_model_fixture.h"
#include "support/console_capture.h"

#include <gtest/gtest.h>

using engine::MeshNode;
using engine::vec3;

namespace {

using Lines = zvtest::ConsoleCapture;

// Builds its own hub and world model, with nothing loaded, so counts such as the scripts revision
// start from a fresh GameMain in each test.
class World : public ::testing::Test {
protected:
  // The hub joins the tree before the model joins the hub, and init comes last, when both are in
  // place. The null arguments stand for collaborators that these tests do without.
  void SetUp() override {
    hub = new engine::Node(QStringLiteral("Hub"));
    zvtest::tree().root()->add_child(hub);
    gm = new GameMain();
    hub->add_child(gm);
    gm->init(hub, nullptr, nullptr, nullptr);
  }
  // The model is a child of the hub and goes with it, so it must not be deleted separately. The
  // pumped frame carries out the queued deletion before the next test adds its own hub.
  void TearDown() override {
    hub->queue_free();
    zvtest::pump_frames(1);
  }
  // Counts block nodes under the hub and not records, so that a node left behind by a restore
  // shows up as a difference from block_count(). Nodes already queued for deletion are left out.
  int block_nodes() const {
    int n = 0;
    for (engine::Node* c : hub->children()) n += (qobject_cast<MeshNode*>(c) && !c->is_queued_for_deletion()) ? 1 : 0;
    return n;
  }
  engine::Node* hub = nullptr;
  GameMain* gm = nullptr;
};

}  // namespace

TEST_F(World, ScriptRecordsAndLookups) {
  // This is a reference into the model's own list. The id is copied out of it below, because later
  // edits to the list may move the record.
  QVariantMap& s = gm->add_script("New Script");
  EXPECT_EQ(s["Enabled"], QVariant(true));
  EXPECT_EQ(s["ParentId"].toString(), "");
  EXPECT_EQ(s["Source"].toString(), "");
  EXPECT_FALSE(s.contains("Server"));
  const QString id = s["Id"].toString();
  // Compares addresses, not contents: a lookup that returned a copy would fail here.
  EXPECT_EQ(gm->get_script_by_id(id), &gm->get_scripts()[0]);  // the live record
  EXPECT_EQ(gm->get_script_by_id("missing"), nullptr);

  // Carriage return, tab, double spaces and the final newline must all come back as given; a store
  // that tidied line ends would fail.
  const QString src = "local x = 1\r\n\tprint( x )  -- kept as typed\n";
  EXPECT_TRUE(gm->update_script(id, {{"Source", src}, {"Server", true}}));
  EXPECT_EQ(gm->get_script_by_id(id)->value("Source").toString(), src);
  EXPECT_TRUE(gm->rename_script(id, "Renamed"));
  EXPECT_EQ(gm->get_scripts()[0]["Name"].toString(), "Renamed");
  // One step each for the add, the update and the rename: 1 + 1 + 1 = 3. The lookups in between do
  // not count.
  EXPECT_EQ(gm->scripts_revision(), 3);
  EXPECT_FALSE(gm->update_script("missing", {{"Name", "x"}}));

  // A lookup still finds records after callers edited the live list.
  gm->get_scripts().prepend({{"Id", "front"}, {"Name", "F"}});
  // The prepend went straight into the list and moved this record from index 0 to 1. A lookup
  // trusting a remembered position would now return "front".
  EXPECT_EQ(gm->get_script_by_id(id)->value("Name").toString(), "Renamed");
  EXPECT_EQ(gm->get_script_by_id("front"), &gm->get_scripts()[0]);
}

TEST_F(World, ScriptClipboard) {
  const QString id = gm->add_script("Door", "block_1")["Id"].toString();
  EXPECT_FALSE(gm->has_script_clipboard());
  // Pasting with nothing copied gives an empty id, which is how a caller tells that no script was
  // made.
  EXPECT_EQ(gm->paste_script_from_clipboard(), "");
  EXPECT_TRUE(gm->copy_script_to_clipboard(id));
  // With no argument the copy goes under the parent of the script it was copied from, block_1; the
  // next paste names another parent, which wins.
  const QString p1 = gm->paste_script_from_clipboard();
  const QString p2 = gm->paste_script_from_clipboard("block_9");
  EXPECT_NE(p1, p2);
  EXPECT_EQ(gm->get_script_by_id(p1)->value("Name").toString(), "Door Copy");
  // The second paste is again "Door Copy" and not "Door Copy Copy": the suffix is added to the
  // name on the clipboard, which a paste leaves as it was.
  EXPECT_EQ(gm->get_script_by_id(p2)->value("Name").toString(), "Door Copy");
  EXPECT_EQ(gm->get_script_by_id(p1)->value("ParentId").toString(), "block_1");
  EXPECT_EQ(gm->get_script_by_id(p2)->value("ParentId").toString(), "block_9");

  EXPECT_TRUE(gm->cut_script_to_clipboard(id));
  EXPECT_EQ(gm->get_script_by_id(id), nullptr);
  // Even after a cut, when the old id is free again, the pasted script gets a new one. References
  // to the old id therefore do not find it.
  const QString back = gm->paste_script_from_clipboard();
  EXPECT_NE(back, id);
  EXPECT_NE(gm->get_script_by_id(back), nullptr);

  const QString dup = gm->duplicate_script(back);
  // The script pasted after the cut is already "Door Copy", and duplicating adds the suffix to the
  // name it has now.
  EXPECT_EQ(gm->get_script_by_id(dup)->value("Name").toString(), "Door Copy Copy");
  EXPECT_EQ(gm->duplicate_script("missing"), "");
  EXPECT_FALSE(gm->cut_script_to_clipboard("missing"));

  // Loading another world keeps the clipboard.
  gm->load_scripts_from_data({{"scripts", QVariantList{}}});
  EXPECT_TRUE(gm->has_script_clipboard());
}

TEST_F(World, RemoveScriptRefusesOtherObjects) {
  MeshNode* b = gm->add_block();
  // Put in through the fixture's helper, so that an entity with the known id "ent" exists for the
  // refusal below.
  add_raw_entity(gm, {{"Id", "ent"}, {"Type", "Model"}});
  Lines lines;
  const QString bid = b->get_meta("id").toString();
  EXPECT_FALSE(gm->remove_script(bid));
  // The return value is false for each of the three refusals, so the console line is what tells a
  // block, an entity and an unknown id apart.
  EXPECT_EQ(lines.count(QStringLiteral("remove_script: %1 — this is a block, not a script. The object was NOT deleted.").arg(bid)), 1);
  EXPECT_FALSE(gm->remove_script("ent"));
  EXPECT_EQ(lines.count("remove_script: ent — this is a entity, not a script."), 1);
  EXPECT_FALSE(gm->remove_script("ghost"));
  EXPECT_EQ(lines.count("remove_script: script ghost not found"), 1);
  EXPECT_EQ(gm->block_count(), 1);

  const QString sid = gm->add_script("S")["Id"].toString();
  EXPECT_TRUE(gm->remove_script(sid));
  EXPECT_EQ(lines.count("Script removed: " + sid), 1);
}

TEST_F(World, RestoreReusesNodesThatOnlyMoved) {
  MeshNode* keep = gm->add_block("Cube", vec3(0, 0, 0));
  MeshNode* gone = gm->add_block("Cube", vec3(5, 0, 0));
  MeshNode* morph = gm->add_block("Cube", vec3(9, 0, 0));
  // The snapshot an undo would bring back: one block moved, one deleted, one re-shaped.
  QVariantMap snap = gm->get_world_snapshot();
  // Lists and maps inside a QVariant come out as copies. Each changed entry has to be put back
  // into the list, and the list back into the snapshot, or the restore would see the old values.
  QVariantList blocks = snap["blocks"].toList();
  QVariantMap k = blocks[0].toMap();
  k["X"] = 3.0;
  blocks[0] = k;
  QVariantMap m = blocks[2].toMap();
  m["Type"] = "Sphere";
  blocks[2] = m;
  // Removed last, since it shifts the entries after it: the re-shaped block was edited at index 2
  // and is at index 1 in the restored world.
  blocks.removeAt(1);
  snap["blocks"] = blocks;

  // A QPointer turns null when its object is deleted, so the deletion can be checked after the
  // frame without touching a dangling pointer.
  QPointer<MeshNode> gone_ref(gone), morph_ref(morph);
  gm->restore_world_snapshot(snap);
  ASSERT_EQ(gm->block_count(), 2);
  EXPECT_EQ(gm->get_blocks()[0], keep);
  EXPECT_EQ(keep->position().x, 3.0f);
  EXPECT_NE(gm->get_blocks()[1], morph);  // its type changed: a new node
  EXPECT_EQ(gm->get_blocks()[1]->get_meta("type").toString(), "Sphere");
  zvtest::pump_frames(1);
  EXPECT_FALSE(gone_ref);
  EXPECT_FALSE(morph_ref);
  // Two records and two nodes: the replaced and the deleted block left nothing under the hub.
  EXPECT_EQ(block_nodes(), 2);

  // Moving back reuses every node and builds nothing.
  QList<MeshNode*> nodes;
  for (MeshNode* b : gm->get_blocks()) nodes << b;
  QVariantMap moved = gm->get_world_snapshot();
  QVariantList mb = moved["blocks"].toList();
  QVariantMap first = mb[0].toMap();
  first["X"] = -7.0;
  mb[0] = first;
  moved["blocks"] = mb;
  gm->restore_world_snapshot(moved);
  zvtest::pump_frames(1);
  ASSERT_EQ(gm->block_count(), 2);
  EXPECT_EQ(gm->get_blocks()[0], nodes[0]);
  EXPECT_EQ(gm->get_blocks()[1], nodes[1]);
  EXPECT_EQ(nodes[0]->position().x, -7.0f);
  EXPECT_EQ(block_nodes(), 2);
  // The id lookup must still lead to the reused node after the second restore.
  EXPECT_EQ(gm->get_block_by_id(nodes[0]->get_meta("id").toString()), nodes[0]);
}

TEST_F(World, EmptySnapshotNeverEmptiesAWorld) {
  gm->add_block();
  gm->add_script("S");
  Lines lines;
  // The script list is empty too, and the script has to stay: a refused restore changes nothing,
  // not just the blocks.
  gm->restore_world_snapshot({{"blocks", QVariantList()}, {"scripts", QVariantList()}});
  EXPECT_EQ(gm->block_count(), 1);
  EXPECT_EQ(gm->get_scripts().size(), 1);
  EXPECT_EQ(lines.count("🛑 UNDO BLOCKED: snapshot contains 0 blocks, but the scene has 1."), 1);
  // A snapshot without a "blocks" key counts as one with no blocks and is refused in the same way.
  gm->restore_world_snapshot({});
  EXPECT_EQ(gm->block_count(), 1);
}

TEST_F(World, EmptySnapshotOntoEmptyWorldReplacesTheRest) {
  gm->add_script("Old");
  // There are no blocks to lose here, so the restore goes ahead although the snapshot has none.
  // The bare 7 is not a record and is dropped, which leaves one script.
  gm->restore_world_snapshot({{"scripts", QVariantList{QVariantMap{{"Id", "n"}, {"Name", "New"}}, 7}},
                              {"entities", QVariantList{QVariantMap{{"Id", "e"}, {"Type", "Folder"}}}}});
  ASSERT_EQ(gm->get_scripts().size(), 1);
  EXPECT_EQ(gm->get_scripts()[0]["Name"].toString(), "New");
  EXPECT_EQ(gm->get_entities().size(), 1);
  // A value that is not a list reads as an empty list, and so does the missing "entities" key;
  // both stores end up empty.
  gm->restore_world_snapshot({{"scripts", "not a list"}});
  EXPECT_TRUE(gm->get_scripts().isEmpty());
  EXPECT_TRUE(gm->get_entities().isEmpty());
}

TEST_F(World, SnapshotRoundTripKeepsRecords) {
  MeshNode* b = gm->add_block("Wedge", vec3(1, 2, 3));
  gm->update_block_property(b, "rot_y", 1.0);
  gm->update_block_property(b, "material", "Granite");
  gm->update_block_property(b, "custom_key", "kept");
  gm->add_script("S", b->get_meta("id").toString(), "x = 1");
  const QVariantMap snap = gm->get_world_snapshot();
  // A key that is no field of the record travels under "_meta" in the snapshot entry, while
  // to_metadata() below gives it back beside the ordinary keys.
  EXPECT_EQ(snap["blocks"].toList()[0].toMap()["_meta"].toMap()["custom_key"].toString(), "kept");
  // Loading an empty list does clear the world, unlike restoring one. The restore that follows
  // must therefore build the block from the snapshot alone.
  gm->load_blocks_from_data({{"blocks", QVariantList()}});
  gm->load_scripts_from_data({});
  gm->restore_world_snapshot(snap);
  ASSERT_EQ(gm->block_count(), 1);
  const QVariantMap r = gm->block_record(gm->get_blocks()[0])->to_metadata();
  EXPECT_EQ(r["material"].toString(), "Granite");
  EXPECT_EQ(r["custom_key"].toString(), "kept");
  EXPECT_NEAR(gm->get_blocks()[0]->rotation().y, 1.0f, 1e-5);
  // Taking the snapshot again must give equal entries, so nothing is lost or altered on the way in
  // and out.
  EXPECT_EQ(gm->get_world_snapshot()["blocks"], snap["blocks"]);
  EXPECT_EQ(gm->get_scripts()[0]["Source"].toString(), "x = 1");
}

// A restore compares each block's record with the state it brings: a block it
// finds as it stands (nested extra keys and operations included) is left
// alone, not drawn again; any difference, however small, is applied.
TEST_F(World, RestoreLeavesBlocksItFindsUnchangedAlone) {
  // An integer, a double and a null inside nested containers: the comparison has to go all the way
  // down to find this block unchanged.
  const QVariantMap extra{{"nested", QVariantMap{{"a", QVariantList{1, 2.5, QVariant::fromValue(nullptr)}}}}};
  const QVariantList ops{QVariantMap{{"op", "union"}, {"block", QVariantMap{{"type", "Cube"}, {"x", 1.0}}}}};
  gm->load_blocks_from_data({{"blocks", QVariantList{
                                            QVariantMap{{"Id", "a"}, {"Type", "Cube"}, {"X", 1.0}, {"_meta", extra}},
                                            QVariantMap{{"Id", "b"}, {"Type", "Wedge"}, {"SculptureOps", ops}},
                                            QVariantMap{{"Id", "c"}, {"Type", "Cube"}, {"Transparency", 0.5}},
                                            QVariantMap{{"Id", "d"}, {"Type", "Cube"}, {"Y", 2.0}},
                                        }}});
  // The material's address shows whether a block was drawn again: applying a record gives it a new
  // material, and a block left alone keeps the old one.
  const auto look = [this](const char* id) { return gm->get_block_by_id(id)->surface_override_material(0).get(); };
  const QList<const void*> before{look("a"), look("b"), look("c"), look("d")};
  gm->get_block_by_id("c")->set_meta("anchored", false);  // a script flipped a flag on the node
  const QVariantMap snap = gm->get_world_snapshot();
  // Set back after the snapshot, so the world holds true where the snapshot holds false, and block
  // "c" has a difference to apply.
  gm->get_block_by_id("c")->set_meta("anchored", true);

  QVariantList blocks = snap["blocks"].toList();
  QVariantMap d = blocks[3].toMap();
  // As a float this rounds to 2.0, the value the block already has, so node positions could not
  // show the change. It is seen because the records hold doubles.
  d["Y"] = 2.0000001;
  blocks[3] = d;
  QVariantMap changed = snap;
  changed["blocks"] = blocks;
  gm->restore_world_snapshot(changed);
  ASSERT_EQ(gm->block_count(), 4);
  EXPECT_EQ(look("a"), before[0]);
  EXPECT_EQ(look("b"), before[1]);
  EXPECT_NE(look("c"), before[2]);
  EXPECT_NE(look("d"), before[3]);
  EXPECT_FALSE(gm->block_record(gm->get_block_by_id("c"))->anchored);
  EXPECT_EQ(gm->block_record(gm->get_block_by_id("d"))->y, 2.0000001);
}

// The typed snapshot holds what the map snapshot spells (a node's flag ahead
// of its record, extra keys, operations), and its restore keeps nodes, applies
// changes and refuses to empty a world just as the map's does.
TEST_F(World, TypedSnapshotIsTheMapSnapshotUnspelled) {
  const QVariantList ops{QVariantMap{{"op", "union"}, {"block", QVariantMap{{"type", "Cube"}, {"x", 1.0}}}}};
  gm->load_blocks_from_data({{"blocks", QVariantList{
                                            QVariantMap{{"Id", "a"}, {"Type", "Cube"}, {"X", "2"}, {"_meta", QVariantMap{{"k", "v"}}}},
                                            QVariantMap{{"Id", "b"}, {"Type", "Wedge"}, {"SculptureOps", ops}},
                                            QVariantMap{{"Type", "Cube"}, {"Name", QVariant::fromValue(nullptr)}},
                                            QVariantMap{{"Id", "d"}, {"Type", "Cube"}, {"Y", 2.0}},
                                        }}});
  gm->add_script("S", "a", "x = 1");
  // Set on the node alone. Both snapshots are taken next, with no edit between them, and both must
  // read this flag and not the record's.
  gm->get_block_by_id("d")->set_meta("anchored", false);
  const QVariantMap spelled = gm->get_world_snapshot();
  WorldSnapshot typed = gm->take_world();
  // Spelling the typed records out as entries makes the two forms comparable, order included.
  QVariantList entries;
  for (const BlockRecord& r : typed.blocks) entries << r.to_entry();
  EXPECT_EQ(entries, spelled["blocks"].toList());
  EXPECT_EQ(typed.scripts, spelled["scripts"].toList());
  EXPECT_EQ(typed.entities, spelled["entities"].toList());

  gm->get_block_by_id("d")->set_meta("anchored", true);
  MeshNode* a = gm->get_block_by_id("a");
  QPointer<MeshNode> b_ref(gm->get_block_by_id("b"));
  typed.blocks[0].x = -4.0;
  // Drops "b" and leaves "a", the block that came without an id, and "d": the three blocks counted
  // below.
  typed.blocks.erase(typed.blocks.begin() + 1);
  typed.scripts.clear();
  gm->restore_world(typed);
  zvtest::pump_frames(1);
  ASSERT_EQ(gm->block_count(), 3);
  EXPECT_EQ(gm->get_block_by_id("a"), a);
  EXPECT_EQ(a->position().x, -4.0f);
  EXPECT_FALSE(b_ref);
  EXPECT_FALSE(gm->block_record(gm->get_block_by_id("d"))->anchored);
  EXPECT_TRUE(gm->get_scripts().isEmpty());
  EXPECT_EQ(block_nodes(), 3);

  Lines lines;
  // A default snapshot holds no blocks, so the refusal is the same as for the map form, with the
  // scene's count of 3 in the message.
  gm->restore_world(WorldSnapshot{});
  EXPECT_EQ(gm->block_count(), 3);
  EXPECT_EQ(lines.count("🛑 UNDO BLOCKED: snapshot contains 0 blocks, but the scene has 3."), 1);
}
