/*
 * Takes models, folders and components through copy and paste, duplicate, import, export, delete,
 * group and ungroup, and checks the world afterwards. A typical test builds a small scene with
 * add_raw_entity and add_block_from_metadata, runs an operation on gm, then reads back entity
 * maps, block records and scripts. Parents and members are linked by id strings alone, so most
 * checks ask whether an id was renamed, kept or cleared along with what it names. Imports hand
 * back a task; the tests that let one run pump frames until it is done before they take the new
 * root's id.
 */
#include "editor_model/world_model_fixture.h"
#include "engine/core/json.h"
#include "engine/core/scene_tree.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "support/console_capture.h"

#include <QDir>
#include <QFile>
#include <QSet>

using engine::vec3;
using dvec3 = glm::dvec3;

namespace {

// The parent may be an entity or another block, which is how the tests chain blocks. Left empty,
// it makes a top-level block.
QVariantMap block_md(const QString& id, double x, double y, double z, const QString& parent = QString()) {
  return {{"id", id}, {"x", x}, {"y", y}, {"z", z}, {"parent_id", parent}, {"type", "Cube"}};
}

// A block without a record gives -999 on each axis, where no test puts a block, so a failed lookup
// shows up as a wrong position.
dvec3 pos_of(GameMain* gm, const QString& id) {
  const BlockRecord* r = gm->block_record(gm->get_block_by_id(id));
  return r ? dvec3(r->x, r->y, r->z) : dvec3(-999.0);
}

QString str(const QVariantMap& m, const char* key) { return m.value(QString::fromLatin1(key)).toString(); }

}  // namespace

// Copies get ids that a test cannot know ahead, so the helpers find them by member list, position
// or parent.
class EntityUnitsTest : public WorldModelTest {
protected:
  // A model "M" of blocks a (1, 0, 1) and b (3, 0, 1), b chained under a, and a
  // weld on a joining a and b.
  void welded_model() {
    add_raw_entity(gm, {{"Id", "M"}, {"Type", "Model"}, {"Name", "Cart"}, {"ParentId", ""}, {"PrimaryPart", "a"}});
    gm->add_block_from_metadata(block_md("a", 1, 0, 1, "M"));
    // The parent here is block a, not M, so b belongs to M only through the chain b, a, M. Code
    // that looks at direct children alone would miss it.
    gm->add_block_from_metadata(block_md("b", 3, 0, 1, "a"));
    add_raw_entity(gm, {{"Id", "W"}, {"Type", "Weld"}, {"ParentId", "a"}, {"C0", "a"}, {"C1", "b"}});
  }
  // The blocks under an entity, by their parent chain.
  QStringList members(const QString& id) { return gm->get_entity_member_ids(id); }
  // Compares doubles exactly, which holds because callers pass whole coordinates that are copied
  // without a shift. The first match wins, and an empty string means that no block stands there.
  QString block_at(const QStringList& ids, const dvec3& at) {
    for (const QString& id : ids) {
      if (pos_of(gm, id) == at) return id;
    }
    return QString();
  }
  // Gives an empty map when the block has no weld. str() then reads "" for C0 and C1, so comparing
  // them with a real id fails cleanly.
  QVariantMap weld_under(const QString& block) {
    for (const QVariant& v : gm->get_entities()) {
      const QVariantMap e = v.toMap();
      if (str(e, "Type") == "Weld" && str(e, "ParentId") == block) return e;
    }
    return {};
  }
};

TEST_F(EntityUnitsTest, PastesStepOneMeterEachAndRestartAfterACopy) {
  welded_model();
  ASSERT_TRUE(gm->copy_entity_to_clipboard("M"));
  EXPECT_FALSE(gm->is_component_clipboard());
  // A refused copy must leave M on the clipboard, because the first row below pastes without
  // copying again.
  EXPECT_FALSE(gm->copy_entity_to_clipboard("nope"));

  // The rows share one world and one clipboard, so their order matters. Block a at (1, 0, 1) is
  // pasted at (2, 0, 2), then at (3, 0, 3); the new copy in the third row resets the step and it
  // lands on (2, 0, 2) again.
  const struct {
    bool copy_first;
    double shift;
  } cases[] = {{false, 1.0}, {false, 2.0}, {true, 1.0}};
  // Starts with the source ids and grows with each paste, so a new id must differ from the source
  // and from earlier pastes too.
  QSet<QString> seen = {"M", "a", "b", "W"};
  for (const auto& c : cases) {
    if (c.copy_first) {
      ASSERT_TRUE(gm->copy_entity_to_clipboard("M"));
    }
    const QString made = gm->paste_entity_from_clipboard();
    ASSERT_FALSE(made.isEmpty());
    EXPECT_FALSE(seen.contains(made));
    const QStringList blocks = members(made);
    ASSERT_EQ(blocks.size(), 2);
    // Relies on the member list giving a's copy before b's, the parent ahead of the block chained
    // under it. Only x and z move; the height stays at 0.
    EXPECT_EQ(pos_of(gm, blocks[0]), dvec3(1 + c.shift, 0, 1 + c.shift));
    EXPECT_EQ(pos_of(gm, blocks[1]), dvec3(3 + c.shift, 0, 1 + c.shift));
    // Links inside the copy name the copy's own blocks.
    EXPECT_EQ(gm->get_entity(made).value("PrimaryPart").toString(), blocks[0]);
    const QVariantMap weld = weld_under(blocks[0]);
    EXPECT_EQ(str(weld, "C0"), blocks[0]);
    EXPECT_EQ(str(weld, "C1"), blocks[1]);
    for (const QString& b : blocks) EXPECT_FALSE(seen.contains(b));
    seen.insert(made);
    for (const QString& b : blocks) seen.insert(b);
  }

  // A weld copied alone loses the blocks it joined.
  ASSERT_TRUE(gm->copy_entity_to_clipboard("W"));
  const QVariantMap alone = gm->get_entity(gm->paste_entity_from_clipboard());
  // str() reads a missing key as "", so this accepts a link that was blanked as well as one that
  // was removed.
  EXPECT_EQ(str(alone, "C0"), "");
  EXPECT_EQ(str(alone, "C1"), "");
}

TEST_F(EntityUnitsTest, AComponentPastedOnItsOwnBlockStandsOffTheFace) {
  gm->add_block_from_metadata(block_md("p", 0, 0, 0));
  gm->add_block_from_metadata(block_md("q", 5, 0, 0));
  add_raw_entity(gm, {{"Id", "T"}, {"Type", "TextLabel"}, {"ParentId", "p"}, {"Text", "Hi"}, {"Offset", 0.02}});
  ASSERT_TRUE(gm->copy_entity_to_clipboard("T"));
  EXPECT_TRUE(gm->is_component_clipboard());

  // An empty target falls back to p, the parent of the copied label. Each paste on that same block
  // adds 0.08: 0.02 + 0.08 = 0.10, then 0.02 + 0.16 = 0.18. On q the label keeps its copied 0.02.
  const struct {
    const char* target;
    const char* parent;
    double offset;
  } cases[] = {{"", "p", 0.10}, {"p", "p", 0.18}, {"q", "q", 0.02}};
  for (const auto& c : cases) {
    const QVariantMap made = gm->get_entity(gm->paste_entity_from_clipboard(c.target));
    EXPECT_EQ(str(made, "ParentId"), c.parent) << c.target;
    EXPECT_NEAR(made.value("Offset").toDouble(), c.offset, 1e-9) << c.target;
  }
  // The step must be worked out for each paste and not written back to the clipboard. Otherwise
  // the paste on q would have started from 0.18.
  EXPECT_NEAR(gm->entity_clipboard.value("entity").toMap().value("Offset").toDouble(), 0.02, 1e-12);
}

TEST_F(EntityUnitsTest, ADuplicateStandsOnTheSourceAndItsWeldsJoinTheCopies) {
  add_raw_entity(gm, {{"Id", "F"}, {"Type", "Folder"}, {"ParentId", ""}});
  welded_model();
  // M needs a parent of its own here, or the two values of top_level would give the same result:
  // false keeps the copy in F, true puts it at the top.
  ASSERT_TRUE(gm->set_parent("M", "F", "entity"));
  // A model inside the model, with a block of its own, shows that the copy goes below the first
  // level. It is the third block counted in each duplicate.
  add_raw_entity(gm, {{"Id", "N"}, {"Type", "Model"}, {"ParentId", "M"}});
  gm->add_block_from_metadata(block_md("n1", 9, 0, 9, "N"));
  gm->add_script("S", "b", "print(1)");
  const int scripts_before = int(gm->get_scripts().size());

  const struct {
    bool top_level;
    const char* parent;
  } cases[] = {{false, "F"}, {true, ""}};
  for (const auto& c : cases) {
    const QString made = gm->duplicate_entity("M", c.top_level);
    ASSERT_FALSE(made.isEmpty());
    const QVariantMap rec = gm->get_entity(made);
    // Unlike a paste, which points PrimaryPart at the copied block, a duplicate drops the key
    // altogether.
    EXPECT_FALSE(rec.contains("PrimaryPart"));
    EXPECT_EQ(str(rec, "Name"), "Cart");
    EXPECT_EQ(str(rec, "ParentId"), c.parent);
    const QStringList blocks = members(made);
    ASSERT_EQ(blocks.size(), 3);
    // The duplicate is not shifted, so the source coordinates find its blocks. The search runs
    // over the new members only, as the source blocks stand on the same spots.
    const QString a = block_at(blocks, dvec3(1, 0, 1)), b = block_at(blocks, dvec3(3, 0, 1));
    EXPECT_FALSE(a.isEmpty() || b.isEmpty());
    EXPECT_FALSE(block_at(blocks, dvec3(9, 0, 9)).isEmpty());
    const QVariantMap weld = weld_under(a);
    EXPECT_EQ(str(weld, "C0"), a);
    EXPECT_EQ(str(weld, "C1"), b);
  }
  // The single script sits on b, and each of the two duplicates brings one copy of it.
  EXPECT_EQ(int(gm->get_scripts().size()), scripts_before + 2);
  EXPECT_EQ(gm->duplicate_entity("nope"), "");
  // The source keeps its own.
  EXPECT_EQ(str(weld_under("a"), "C1"), "b");
}

TEST_F(EntityUnitsTest, ImportPutsThePivotOnTheBaseOffset) {
  // The primary block p at (4, 2, 0) has to land on the base offset (10, 0.5, 3), so everything
  // moves by (6, -1.5, 3). Block o goes from (5, 2.5, 1) to (11, 1, 4), and the block without an
  // id from (7, 2, 0) to (13, 0.5, 3). Name and ParentId stand only beside the inner "entity" map,
  // yet both must reach the new root.
  const QVariantMap tree{{"Id", "m"},
                         {"Type", "Model"},
                         {"Name", "Crate"},
                         {"ParentId", "gone"},
                         {"entity", QVariantMap{{"Id", "m"}, {"Type", "Model"}, {"PrimaryPart", "p"}}},
                         {"PrimaryPart", "p"},
                         {"blocks", QVariantList{block_md("p", 4, 2, 0, "m"), block_md("o", 5, 2.5, 1, "m"),
                                                 QVariantMap{{"x", 7}, {"y", 2}, {"z", 0}, {"parent_id", "m"}}}},
                         {"nested", QVariantList{}},
                         {"scripts", QVariantList{QVariantMap{{"Id", "s"}, {"Name", "S"}, {"ParentId", "p"}}}}};
  QVariantMap bare = tree;
  bare.remove("entity");
  // A bare tree of the older form imports like a wrapped one; ids are fresh.
  for (const QVariantMap& data : {ModelFiles::wrap_model(tree), bare}) {
    engine::Task<QString> task = gm->import_model_data(data, dvec3(10, 0.5, 3), "");
    ASSERT_TRUE(zvtest::pump_until([&] { return task.done(); }, 60));
    const QString root = task.await_resume();
    ASSERT_FALSE(root.isEmpty());
    EXPECT_NE(root, "m");
    const QVariantMap rec = gm->get_entity(root);
    EXPECT_EQ(str(rec, "Name"), "Crate");
    // No entity called "gone" is made in this test; the import keeps the parent id from the data
    // as it is.
    EXPECT_EQ(str(rec, "ParentId"), "gone");
    const QString primary = str(rec, "PrimaryPart");
    EXPECT_EQ(pos_of(gm, primary), dvec3(10, 0.5, 3));
    const QStringList blocks = members(root);
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks.size(), QSet<QString>(blocks.begin(), blocks.end()).size());
    EXPECT_EQ(pos_of(gm, blocks[1]), dvec3(11, 1.0, 4));
    EXPECT_EQ(pos_of(gm, blocks[2]), dvec3(13, 0.5, 3));
    // Takes the last script in the list as the one this import just added. Its parent was p in the
    // data and must now be the new id of that block.
    EXPECT_EQ(str(*gm->get_script_by_id(gm->get_scripts().last().value("Id").toString()), "ParentId"), primary);
  }
  // Two imports have run and the value is 1, not 2, so it does not add up from one import to the
  // next.
  EXPECT_EQ(gm->_entity_paste_offset, 1);

  const struct {
    const char* what;
    QVariantMap data;
  } refused[] = {{"empty", {}}, {"no type", {{"Type", ""}, {"blocks", QVariantList{block_md("x", 0, 0, 0)}}}}};
  for (const auto& r : refused) {
    engine::Task<QString> task = gm->import_model_data(r.data);
    // Refused data must finish the task within the call itself; no frame is pumped before this
    // check.
    ASSERT_TRUE(task.done()) << r.what;
    EXPECT_EQ(task.await_resume(), "") << r.what;
  }
}

TEST_F(EntityUnitsTest, PlacementMeasuresTheBlocks) {
  // Without ids the pivot is the origin. Sizes left out count as 1, and capital X, Y, Z are read
  // like small ones. The first block spans x 1.5 to 2.5 and y 0 to 2, the second x 3.5 to 4.5 and
  // y 0 to 1, which gives the box from (1.5, 0, -0.5) to (4.5, 2, 0.5).
  const QVariantMap no_ids{{"Type", "Model"},
                           {"blocks", QVariantList{QVariantMap{{"x", 2}, {"y", 1}, {"z", 0}, {"size_y", 2}},
                                                   QVariantMap{{"X", 4}, {"Y", 0.5}, {"Z", 0}}}}};
  const std::optional<ModelPlacement> p = gm->get_model_placement_info("", no_ids);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->pivot, dvec3(0.0));
  EXPECT_EQ(p->min, dvec3(1.5, 0, -0.5));
  EXPECT_EQ(p->max, dvec3(4.5, 2, 0.5));
  EXPECT_EQ(p->size, dvec3(3, 2, 1));
  EXPECT_DOUBLE_EQ(p->half_height, 1.0);
  EXPECT_DOUBLE_EQ(p->bottom_offset, 0.0);

  // With ids the pivot is the middle, (2, 2, 1). The lower block reaches down to y = 0.5, so
  // bottom_offset, the drop from pivot to lowest point, is 2 - 0.5 = 1.5.
  const QVariantMap with_ids{{"Type", "Model"},
                             {"blocks", QVariantList{block_md("a", 0, 1, 0), block_md("b", 4, 3, 2)}}};
  const std::optional<ModelPlacement> q = gm->get_model_placement_info("", with_ids);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->pivot, dvec3(2, 2, 1));
  EXPECT_DOUBLE_EQ(q->bottom_offset, 1.5);
  EXPECT_FALSE(gm->get_model_placement_info("", {{"Type", "Model"}}));
  EXPECT_FALSE(gm->get_model_placement_info(QDir(zvtest::temp_home()).filePath("missing.zvmodel")));

  // Files that are no model read as empty.
  const QString dir = QDir(zvtest::temp_home()).filePath("bad_models");
  QDir().mkpath(dir);
  // The second text is valid JSON but an array, so parsing alone is not enough: the top value must
  // be an object.
  for (const QByteArray& text : {QByteArray("not json"), QByteArray("[1]"), QByteArray("")}) {
    QFile f(dir + "/m.zvmodel");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    EXPECT_TRUE(gm->read_model_data(f.fileName()).isEmpty()) << text.constData();
  }
}

TEST_F(EntityUnitsTest, ALargeImportIsSpreadOverFramesAndSurvivesADeletion) {
  QVariantList blocks;
  for (int i = 0; i < 200; ++i) blocks.append(block_md(QString("b%1").arg(i), i, 0, 0, "m"));
  const QVariantMap tree{{"Id", "m"}, {"Type", "Model"}, {"Name", "Car"}, {"blocks", blocks}};
  zvtest::ConsoleCapture console;
  QList<QPair<int, int>> progress;
  QList<int> block_counts;
  // The window's progress line is told the same as the caller.
  engine::WorkProgress& window = engine::SceneTree::instance()->progress();
  QStringList shown;
  const int before = gm->block_count();
  // The callback holds the lists by reference and runs on later frames. They are declared before
  // the task, so they outlive it.
  engine::Task<QString> task = gm->import_model_data(tree, dvec3(0.0), "", [&](int done, int total) {
    progress.append({done, total});
    block_counts.append(gm->block_count() - before);
    // latest() may give no entry. An empty string is stored then, so that shown keeps one item for
    // each report.
    const engine::WorkProgress::Entry* e = window.latest();
    shown.append(e ? QString("%1 %2/%3").arg(e->text).arg(e->done).arg(e->total) : QString());
  });
  EXPECT_EQ(gm->_entity_paste_offset, 0);
  // A block of the model removed while the import runs.
  zvtest::pump_frames(1);
  ASSERT_GT(gm->block_count(), before);
  // New blocks are appended to the list, so index before is the first one this import made.
  gm->remove_block(gm->get_blocks().at(before));
  ASSERT_TRUE(zvtest::pump_until([&] { return task.done(); }, 60));
  EXPECT_FALSE(task.await_resume().isEmpty());
  // Reports come at the start, after each 96 blocks and at 200, which is given twice. The count is
  // of blocks worked through, so it still reaches 200 although one has been removed.
  const QList<QPair<int, int>> want = {{0, 200}, {96, 200}, {192, 200}, {200, 200}, {200, 200}};
  EXPECT_EQ(progress, want);
  EXPECT_EQ(shown, (QStringList{"Inserting \"Car\" 0/200", "Inserting \"Car\" 96/200", "Inserting \"Car\" 192/200",
                                "Inserting \"Car\" 200/200", "Inserting \"Car\" 200/200"}));
  EXPECT_TRUE(window.entries().isEmpty()) << "the line goes when the import ends";
  // The third report still sees 192 blocks, so it came before the removal. Later counts include
  // the missing block and are not compared.
  EXPECT_EQ(block_counts.mid(0, 3), (QList<int>{0, 96, 192}));
  EXPECT_EQ(gm->block_count(), before + 199);
  EXPECT_EQ(gm->_entity_paste_offset, 1);
  // Timings differ from run to run, so each line is matched only up to a measured value.
  for (const char* line : {"[PERF] import_model_data: tasks=1 blocks=200 prep_ms=", "[PERF] import_model_data: blocks_ms=",
                           "[PERF] import_model_data: end_bulk_sync_ms=", "[PERF] import_model_data: components_ms=",
                           "[PERF] import_model_data: total_ms="})
    EXPECT_TRUE(console.has(line)) << line;
  EXPECT_TRUE(console.first("blocks_ms=").endsWith("done=200"));
}

TEST_F(EntityUnitsTest, AnExportedNestedModelImportsAsATopLevelModel) {
  welded_model();
  add_raw_entity(gm, {{"Id", "N"}, {"Type", "Model"}, {"Name", "Inner"}, {"ParentId", "M"}});
  gm->add_block_from_metadata(block_md("n1", 9, 0, 9, "N"));
  add_raw_entity(gm, {{"Id", "NN"}, {"Type", "Model"}, {"ParentId", "N"}});
  gm->add_block_from_metadata(block_md("n2", 9, 1, 9, "NN"));
  gm->add_script("S", "NN", "print(1)");
  const QString path = QDir(zvtest::temp_home()).filePath("inner.zvmodel");
  ASSERT_TRUE(gm->export_entity_model("N", path));
  EXPECT_FALSE(gm->export_entity_model("nope", path + "2"));
  // Below a file no folder can be made.
  EXPECT_FALSE(gm->export_entity_model("N", path + "/x.zvmodel"));

  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  // QVariantMap keeps its keys sorted, which puts "entity" ahead of "format" and "version" in the
  // text.
  EXPECT_TRUE(text.startsWith("{\n\t\"entity\": {")) << text.left(40).constData();
  const QVariantMap data = gm->read_model_data(path);
  EXPECT_EQ(str(data, "format"), "zvmodel");
  EXPECT_EQ(data.value("version").toInt(), 1);
  const QVariantMap tree = data.value("entity").toMap();
  // The parent id is held both in the tree and in its inner entity map. Both must be cleared,
  // since N's parent M is not part of the export.
  EXPECT_EQ(str(tree, "ParentId"), "");
  EXPECT_EQ(str(tree.value("entity").toMap(), "ParentId"), "");
  ASSERT_EQ(tree.value("nested").toList().size(), 1);
  EXPECT_EQ(tree.value("nested").toList().first().toMap().value("scripts").toList().size(), 1);

  engine::Task<QString> task = gm->import_model_file(path);
  ASSERT_TRUE(zvtest::pump_until([&] { return task.done(); }, 60));
  const QString root = task.await_resume();
  EXPECT_EQ(str(gm->get_entity(root), "ParentId"), "");
  const QSet<QString> old_ids = {"M", "N", "NN", "a", "b", "n1", "n2"};
  QSet<QString> new_ids;
  for (const QString& id : members(root)) new_ids.insert(id);
  for (const QVariant& v : gm->get_entities()) {
    if (gm->_is_inside_entity(str(v.toMap(), "Id"), root)) new_ids.insert(str(v.toMap(), "Id"));
  }
  // Two blocks, the copy of NN and the root itself make four. The root is in the set because
  // _is_inside_entity counts an entity as inside itself.
  EXPECT_EQ(new_ids.size(), 4);
  for (const QString& id : new_ids) EXPECT_FALSE(old_ids.contains(id)) << id.toStdString();
  engine::Task<QString> none = gm->import_model_file(path + ".missing");
  EXPECT_EQ(none.await_resume(), "");
}

TEST_F(EntityUnitsTest, AnObjectExportHoldsTheRootAndEverythingBelowIt) {
  welded_model();
  gm->add_block_from_metadata(block_md("c", 0, 5, 0, "b"));
  gm->add_block_from_metadata(block_md("loose", 0, 9, 0));
  gm->add_script("S", "c", "");
  gm->add_script("Other", "loose", "");
  const QVariantMap out = gm->build_object_json_data("b");
  EXPECT_EQ(str(out, "format"), "zolvar-object");
  EXPECT_EQ(str(out, "root"), "b");
  QStringList blocks;
  for (const QVariant& v : out.value("blocks").toList()) blocks << str(v.toMap(), "Id");
  EXPECT_EQ(blocks, (QStringList{"b", "c"}));
  // The weld joins b but its parent is a, so it is not below b. Exporting M does take it, which
  // gives the two entities M and W.
  EXPECT_TRUE(out.value("entities").toList().isEmpty());
  ASSERT_EQ(out.value("scripts").toList().size(), 1);
  EXPECT_EQ(gm->build_object_json_data("M").value("entities").toList().size(), 2);
  EXPECT_TRUE(gm->build_object_json_data("").isEmpty());
  EXPECT_TRUE(gm->build_object_json_data("nope").isEmpty());

  const QString path = QDir(zvtest::temp_home()).filePath("b.json");
  ASSERT_TRUE(gm->export_object_json("b", path));
  // Uses the path of the export that worked, so the read below also shows that a refused export
  // leaves the file alone.
  EXPECT_FALSE(gm->export_object_json("nope", path));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(engine::Json::parse(f.readAll()).value.toMap(), out);
}

TEST_F(EntityUnitsTest, DeleteTakesTheWholeSubtreeWithItsNodes) {
  welded_model();
  add_raw_entity(gm, {{"Id", "N"}, {"Type", "Model"}, {"ParentId", "M"}});
  gm->add_block_from_metadata(block_md("n1", 9, 0, 9, "N"));
  add_raw_entity(gm, {{"Id", "L"}, {"Type", "Light"}, {"ParentId", "n1"}});
  add_raw_entity(gm, {{"Id", "T"}, {"Type", "TextLabel"}, {"ParentId", "n1"}});
  add_raw_entity(gm, {{"Id", "NL"}, {"Type", "Light"}, {"ParentId", "N"}});
  gm->add_block_from_metadata(block_md("keep", 0, 9, 0));
  gm->add_script("S1", "N", "");
  gm->add_script("S2", "n1", "");
  gm->add_script("Keep", "keep", "");
  zvtest::pump_frames(1);
  // The nodes must exist before the delete, or finding none afterwards would prove nothing.
  ASSERT_NE(gm->get_entity_node("L"), nullptr);
  ASSERT_NE(gm->get_entity_node("T"), nullptr);

  EXPECT_FALSE(gm->delete_entity("nope"));
  ASSERT_TRUE(gm->delete_entity("M"));
  zvtest::pump_frames(1);
  EXPECT_EQ(gm->block_count(), 1);
  EXPECT_EQ(gm->get_entities().size(), 0);
  ASSERT_EQ(gm->get_scripts().size(), 1);
  EXPECT_EQ(str(gm->get_scripts().first(), "Name"), "Keep");
  for (const char* id : {"L", "T", "NL", "W"}) EXPECT_EQ(gm->get_entity_node(id), nullptr) << id;
  EXPECT_EQ(gm->component_nodes().light_count(), 0);
}

TEST_F(EntityUnitsTest, UngroupHandsTheChildrenToTheParent) {
  const struct {
    const char* parent;
  } cases[] = {{"F"}, {""}};
  add_raw_entity(gm, {{"Id", "F"}, {"Type", "Folder"}, {"ParentId", ""}});
  int n = 0;
  for (const auto& c : cases) {
    // Both rows run in the same world, so the number keeps the ids of the second apart from those
    // of the first.
    const QString m = QString("M%1").arg(n), a = QString("a%1").arg(n), b = QString("b%1").arg(n), x = QString("x%1").arg(n);
    ++n;
    add_raw_entity(gm, {{"Id", m}, {"Type", "Model"}, {"ParentId", c.parent}});
    add_raw_entity(gm, {{"Id", x}, {"Type", "Model"}, {"ParentId", m}});
    gm->add_block_from_metadata(block_md(a, 0, 0, 0, m));
    gm->add_block_from_metadata(block_md(b, 0, 1, 0, a));
    const QString script = gm->add_script("S", m, "").value("Id").toString();
    ASSERT_TRUE(gm->ungroup_entity(m));
    EXPECT_FALSE(gm->_is_entity_id(m));
    // The parent id of a block is kept twice, in the node's meta and in its record, and ungrouping
    // has to change both.
    EXPECT_EQ(gm->get_block_by_id(a)->get_meta("parent_id").toString(), c.parent);
    EXPECT_EQ(gm->block_record(gm->get_block_by_id(a))->parent(), c.parent);
    // Only direct children move up. b hangs under a and must stay there, or the chain would be
    // broken.
    EXPECT_EQ(gm->block_record(gm->get_block_by_id(b))->parent(), a);
    EXPECT_EQ(str(gm->get_entity(x), "ParentId"), c.parent);
    EXPECT_EQ(str(*gm->get_script_by_id(script), "ParentId"), c.parent);
  }
  EXPECT_FALSE(gm->ungroup_entity("nope"));
}

TEST_F(EntityUnitsTest, GroupingFindsTheCommonParent) {
  welded_model();
  gm->add_block_from_metadata(block_md("c", 5, 0, 1, "M"));
  gm->add_block_from_metadata(block_md("loose", 0, 9, 0));
  zvtest::ConsoleCapture console;

  // Each row works on what the one before it left. In the last, "E:" marks M as an entity, and a
  // is not counted because it is already inside M: one block, loose, and one model.
  const struct {
    QStringList ids;
    const char* parent;
    int blocks, models;
  } cases[] = {
      {{"a", "c"}, "M", 2, 0},
      {{"c", "loose"}, "", 2, 0},
      {{"E:M", "a", "loose"}, "", 1, 1},
  };
  for (const auto& c : cases) {
    const QString made = gm->group_blocks(c.ids);
    ASSERT_FALSE(made.isEmpty()) << c.ids.join(",").toStdString();
    EXPECT_EQ(str(gm->get_entity(made), "ParentId"), c.parent) << c.ids.join(",").toStdString();
    EXPECT_TRUE(console.has(QString("📦 Model created with %1 block(s) and %2 nested model(s): %3").arg(c.blocks).arg(c.models).arg(made)));
    // The id is taken by value because remove() changes it in place.
    for (QString id : c.ids) {
      id.remove("E:");
      if (id == "a") continue;  // inside M, which went in whole
      EXPECT_TRUE(gm->_is_inside_entity(id, made)) << id.toStdString();
    }
  }
  // The last grouping took M in whole and left a inside it.
  EXPECT_TRUE(gm->_is_inside_entity("a", "M"));
  EXPECT_EQ(gm->group_blocks({"", "nope", "E:nope"}), "");

  // A folder made around an object takes it out of its model.
  const QString folder = gm->group_to_folder("b");
  EXPECT_EQ(str(gm->get_entity(folder), "Type"), "Folder");
  EXPECT_EQ(gm->block_record(gm->get_block_by_id("b"))->parent(), folder);
  const QString empty = gm->group_to_folder("");
  EXPECT_EQ(str(gm->get_entity(empty), "ParentId"), "");
  EXPECT_TRUE(gm->_is_entity_id(empty));
}
