// The explorer puts right only the rows an edit names, and ends where a full
// listing of the world after the edit ends: the same rows in the same order,
// folds, selection and search results, after every edit of a table and its
// undo and redo.

#include "editor_model/editor_undo_manager.h"
#include "editor_model/game_main.h"
#include "editor_model/model_files.h"
#include "editor_model/undo_history.h"
#include "studio/edit/edit_step.h"
#include "studio/edit/edits.h"
#include "studio/panels/explorer_fixture.h"
#include "support/world_model_rig.h"

#include <QApplication>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using engine::vec3;

namespace {

// Every row in order: depth, text, kind, id, fold, selection, hidden; and
// the row the explorer finds for each id is that row.
std::string describe(const SceneExplorer& x) {
  QStringList out;
  if (!x.world_row()) return {};
  // An explicit stack walks the tree depth first. Children are pushed from last to first, so they
  // are popped from first to last and the lines come out in the order of the view.
  std::vector<std::pair<QTreeWidgetItem*, int>> stack{{x.world_row(), 0}};
  while (!stack.empty()) {
    const auto [row, depth] = stack.back();
    stack.pop_back();
    const QString id = SceneExplorer::row_id(row);
    QString line = QStringLiteral("%1%2 [%3 %4]").arg(QString(depth * 2, ' '), row->text(0), SceneExplorer::row_kind(row), id);
    // Only a row with children gets a fold mark. An expanded flag left on a row that lost its last
    // child is not visible and must not make two equal trees differ.
    if (row->childCount() > 0) line += row->isExpanded() ? " open" : " folded";
    if (row->isSelected()) line += " selected";
    if (row->isHidden()) line += " hidden";
    // The lookup by id has to return this very row. A stale index entry, or two rows sharing an
    // id, would otherwise go unnoticed because the visible text is the same.
    if (!id.isEmpty() && x.row_of(id) != row) line += " NOT-INDEXED";
    out << line;
    for (int i = row->childCount() - 1; i >= 0; --i) stack.emplace_back(row->child(i), depth + 1);
  }
  return out.join('\n').toStdString();
}

// One way of running the whole suite. The name becomes part of the test name, so it may hold only
// letters, digits and underscores; an empty search means that no search is set.
struct Mode {
  const char* name;
  bool chunked;  // listings spread over frames: Lighting stands first
  const char* search;
};

// Two explorers show one world: inc is changed only at the rows an edit names where that is
// possible, full is listed anew each time, and describe() must give the same text for both. What
// the edits announce gathers in heard until follow() takes it.
class ExplorerNamed : public ::testing::TestWithParam<Mode> {
protected:
  void SetUp() override {
    rig.build(false);
    gm = rig.gm;
    // The depth is shared static state. Set to its maximum, it cannot drop a step that a case
    // still has to undo or redo.
    UndoHistory::set_max_depth(UndoHistory::MAX_DEPTH);
    QVariantList blocks;
    // X is the number of blocks listed so far, so no two blocks share a place: b1 stands at 0 and
    // b7 at 6.
    auto block = [&](const char* id, const char* name, const char* parent) {
      blocks << QVariantMap{{"Id", id}, {"Name", name}, {"Type", "Cube"}, {"X", double(blocks.size())}, {"ParentId", parent}};
    };
    // House (m1) holds Wall, Roof and the folder Box (f1) with Crate in it; Hut (m2) holds Post;
    // Handle stands on Floor, and Step is loose. The cases below rely on this nesting.
    block("b1", "Wall", "m1");
    block("b2", "Roof", "m1");
    block("b3", "Floor", "");
    block("b4", "Crate", "f1");
    block("b5", "Post", "m2");
    block("b6", "Step", "");
    block("b7", "Handle", "b3");
    QVariantList entities{QVariantMap{{"Id", "m1"}, {"Type", "Model"}, {"Name", "House"}},
                          QVariantMap{{"Id", "f1"}, {"Type", "Folder"}, {"Name", "Box"}, {"ParentId", "m1"}},
                          QVariantMap{{"Id", "m2"}, {"Type", "Model"}, {"Name", "Hut"}},
                          QVariantMap{{"Id", "l1"}, {"Type", "Light"}, {"Name", "Lamp"}, {"ParentId", "b1"}}};
    gm->load_blocks_from_data({{"blocks", blocks}, {"entities", entities}});
    // Script ids are not chosen here, which is why the cases ask get_scripts() for its first or
    // last entry instead of naming one.
    gm->add_script("Door", "b1", "");
    gm->add_script("Spin", "m2", "");
    gm->add_script("Boot", "", "");

    EditorUndoManager::Shell shell;
    EditorUndoManager::bind_world_model(shell, gm);
    shell.hub_block_count = [this] { return gm->block_count(); };
    shell.ensure_connector = [] { return true; };
    // Undo and redo report the ids they touched through this call, and edits passes them on like
    // those of an edit. The lambda reads edits only when it runs, so it may be set up before edits
    // exists.
    shell.world_played = [this](const WorldEditIds& ids) { edits->announce_played(ids); };
    undo = std::make_unique<EditorUndoManager>(nullptr, shell);
    // The clock stands still, so nothing that depends on elapsed time can vary from run to run.
    undo->now_msec = [] { return qint64(0); };
    edits = std::make_unique<Edits>([this] { return gm.data(); }, Edits::Undo::of(undo.get()));
    // Changes pile up here, since one edit may announce more than one.
    QObject::connect(edits.get(), &Edits::changed, [this](const EditChange& c) { heard.append(c); });

    for (SceneExplorer* x : {&inc, &full}) {
      x->resize(300, 600);
      // Set before the first listing, because a listing selects its rows from the remembered ids.
      // Both explorers thus start with the same selection.
      x->selected_id = "b3";
      x->set_selected_entity_id("m1");
      list(*x);
    }
    // The user folds the hut; both explorers keep it folded.
    for (SceneExplorer* x : {&inc, &full}) {
      // Folding needs the row to exist, so it follows the listing. The search comes last and works
      // on rows that are already folded.
      x->row_of("m2")->setExpanded(false);
      if (*GetParam().search) x->set_search_query(QString::fromLatin1(GetParam().search));
    }
    // The two must agree before any edit, or a difference found later would be blamed on the wrong
    // case.
    ASSERT_EQ(describe(inc), describe(full));
  }
  void TearDown() override {
    // edits works through a raw pointer to undo, so it goes first, and both go before the rig
    // frees the world model they use.
    edits.reset();
    undo.reset();
    rig.free();
  }

  QVariantList scripts() const {
    QVariantList out;
    for (const QVariantMap& s : gm->get_scripts()) out << s;
    return out;
  }
  void list(SceneExplorer& x) {
    if (!GetParam().chunked) {
      x.update_all(gm->get_entities(), scripts(), gm->blocks);
      return;
    }
    x.update_all_chunked(gm->get_entities(), scripts(), gm->blocks);
    // Old rows are freed over later frames, after the new ones stand. Waiting for both leaves a
    // settled tree for describe() to read.
    ASSERT_TRUE(zvtest::pump_until([&] { return !x.is_rebuilding() && !x.is_freeing_rows(); }, 200));
  }
  // What the Studio does after an edit: the named rows where the door named
  // them, a full listing where it could not; the other explorer lists whole.
  void follow(const QString& what, bool must_name = false) {
    SCOPED_TRACE(what.toStdString());
    // Taking the list empties it, so the next follow() sees only the changes of its own edit, undo
    // or redo.
    const QList<EditChange> told = std::exchange(heard, {});
    // No announcement at all counts as unnamed, and one change with something untold spoils the
    // rest: untold counts of 0 and 1 lead to a full listing of inc.
    bool named = !told.isEmpty();
    for (const EditChange& c : told) named = named && c.untold == 0;
    // Only the edit itself can be required to name its ids. After an undo, a redo or a prepare
    // step the full listing is accepted as well.
    EXPECT_TRUE(named || !must_name) << "the edit did not name what it changed";
    if (named) {
      // Several changes are applied one after the other, but each against the world as it stands
      // after all of them. An id in the first list may therefore already be gone or moved again.
      for (const EditChange& c : told) {
        EXPECT_TRUE(inc.update_named(gm->get_entities(), scripts(), gm->blocks, c.added + c.removed + c.changed));
      }
    } else {
      list(inc);
    }
    list(full);
    EXPECT_EQ(describe(inc), describe(full));
  }

  // A union bakes over frames; it ends as one step.
  void unite(const QStringList& ids) {
    bool done = false;
    QString made;
    // The lambda is a coroutine and takes everything as parameters. Captures would die with the
    // temporary lambda at the end of this statement, while parameters live on in the coroutine's
    // frame; made and done refer to locals that the wait below keeps alive.
    [](Edits& e, QStringList ids, QString& made, bool& done) -> engine::Task<> {
      made = co_await e.sculpt_union(ids);
      done = true;
    }(*edits, ids, made, done);
    ASSERT_TRUE(zvtest::pump_until([&] { return done; }, 200));
    // A union goes on under the id of its first block.
    ASSERT_EQ(made, ids.first());
  }

  // A model file of the model, imported as the asset box does: under the
  // plain undo bracket, then told made.
  void import_model(const QString& model, const QString& parent) {
    // The data is taken before the undo step opens, so the step holds only the import.
    const QVariantMap data = ModelFiles::wrap_model(gm->_serialize_entity(model));
    undo->push_undo("import");
    engine::Task<QString> task = gm->import_model_data(data, glm::dvec3(9, 0.5, 9), parent);
    ASSERT_TRUE(zvtest::pump_until([&] { return task.done(); }, 200));
    const QString made = task.await_resume();
    ASSERT_FALSE(made.isEmpty());
    // The import runs on the world model directly and not through edits, so edits has to be told
    // the new id. This comes before finish_undo() so that the id belongs to the step being closed.
    edits->tell_made(made);
    undo->finish_undo();
  }

  zvtest::WorldModelRig rig;
  // Clears itself when the rig deletes the world model; the fixture does not own it.
  QPointer<GameMain> gm;
  std::unique_ptr<EditorUndoManager> undo;
  std::unique_ptr<Edits> edits;
  QList<EditChange> heard;
  SceneExplorer inc;
  SceneExplorer full;
};

}  // namespace

TEST_P(ExplorerNamed, EveryEditAndItsUndoAndRedoEndAsAFullListing) {
  using T = EditTarget;
  // Each case starts from the same world, because the loop below undoes it and checks the
  // snapshot. An edit must therefore record exactly one step, whatever number of calls it makes.
  const struct {
    QString label;
    bool named;  // the door names every id it touched: no listing
    std::function<void()> edit;
    std::function<void()> prepare = {};  // not undone
  } cases[] = {
      {"delete", true, [this] { edits->remove_block("b6"); }},
      {"delete in a model", true, [this] { edits->remove_block("b2"); }},
      {"delete with a light and a script", true, [this] { edits->remove_block("b1"); }},
      {"delete a block with a block on it", true, [this] { edits->remove_block("b3"); }},
      {"cut a block with a block on it", true, [this] { edits->cut_blocks({"b3", "b6"}); }},
      {"delete a block with a light, its model and a script together", true,
       [this] { edits->remove_objects({{T::Block, "b1"}, {T::Entity, "m2"}, {T::Block, "b3"}}); }},
      {"paste", true,
       [this] {
         edits->copy_blocks({"b3", "b5"});
         edits->paste_blocks(vec3(5, 0, 5));
       }},
      {"group", true, [this] { edits->group_blocks({"b3", "b6"}); }},
      {"group a model", true, [this] { edits->group_blocks({"E:m2", "b3"}); }},
      {"group to folder", true, [this] { edits->group_to_folder("m2"); }},
      {"ungroup", true, [this] { edits->ungroup("m1"); }},
      {"ungroup a model with a script", true, [this] { edits->ungroup("m2"); }},
      {"drop a block, a model and a script", true,
       [this] {
         // The bracket joins both calls into one step. Without it the single undo in the loop
         // would take back only the second move and the snapshot would not match.
         const EditStep step(*edits, "reparent");
         edits->reparent({{T::Block, "b3"}}, "m2");
         edits->reparent({{T::Entity, "m2"}, {T::Script, gm->get_scripts().last().value("Id").toString()}}, "m1");
       }},
      {"drop into its own child is refused, the rest moves", true,
       [this] { edits->reparent({{T::Entity, "m1"}, {T::Block, "b6"}}, "f1"); }},
      {"rename", true,
       [this] {
         // Renames take no step of their own; this one holds two.
         const EditStep step(*edits, "rename");
         edits->rename({T::Block, "b5"}, "Pillar");
         edits->rename({T::Entity, "f1"}, "Crate box");
         edits->rename({T::Script, gm->get_scripts().first().value("Id").toString()}, "Latch");
       }},
      {"add a block into a model", true, [this] { edits->add_block("Wedge", vec3(3, 0, 3), "m2"); }},
      {"add a block", true, [this] { edits->add_block("Cube", vec3(3, 0, 3), ""); }},
      {"add a model", true, [this] { edits->add_entity("Model", ""); }},
      {"add a light", true, [this] { edits->add_entity("Light", "b3"); }},
      {"new script", true, [this] { edits->add_script("New Script", "b6"); }},
      {"paste a model", true,
       [this] {
         edits->copy_model("m1");
         edits->paste_model(QString());
       }},
      {"duplicate a model", true, [this] { edits->duplicate_objects({"m1"}, {"b6"}); }},
      {"duplicate a block with a light and a script", true, [this] { edits->duplicate_block("b1", false); }},
      {"duplicate blocks with a light and a script", true, [this] { edits->duplicate_blocks({"b1", "b3"}); }},
      {"delete a model", true, [this] { edits->delete_model("m2"); }},
      {"delete a model with a model in it", true,
       [this] { edits->remove_objects({{T::Entity, "m1"}, {T::Script, gm->get_scripts().last().value("Id").toString()}}); }},
      {"union two blocks, one with a block on it", true, [this] { unite({"b3", "b6"}); }},
      {"union takes a block with a light and a script", true, [this] { unite({"b6", "b1"}); }},
      {"negate", true, [this] { edits->sculpt_negate({"b6", "b3"}); }},
      {"import a model", true, [this] { import_model("m1", ""); }},
      {"import a model into the folded one", true, [this] { import_model("m1", "m2"); }},
      {"separate", true, [this] { ASSERT_TRUE(edits->sculpt_separate({"b3"})); },
       [this] { unite({"b3", "b6"}); }},
  };
  // inc keeps its rows from case to case, so a small error left by one edit can still surface in a
  // later one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label.toStdString());
    // What prepare does stays in the world, so the one case that has it stands last in the table;
    // a case after it would start from a united block.
    if (c.prepare) {
      c.prepare();
      follow("prepare");
    }
    // With the history empty, the undo below can reach only the case's own edit and never the
    // prepare step.
    UndoHistory::clear();
    const QVariantMap before = gm->get_world_snapshot();
    c.edit();
    // An edit that changed nothing would pass the comparisons below without testing anything.
    ASSERT_NE(gm->get_world_snapshot(), before);
    follow("edit", c.named);
    undo->undo_last();
    follow("undo");
    undo->redo_last();
    follow("redo");
    // The second undo tests rows that a redo has put in place, and returns the world to its start
    // for the next case.
    undo->undo_last();
    follow("undo again");
    ASSERT_EQ(gm->get_world_snapshot(), before);
  }
}

TEST_P(ExplorerNamed, AnEditItCannotPlaceLeavesTheRowsAsTheyWere) {
  // A rebuild running: its lists would go stale under a change of rows.
  inc.update_all_chunked(gm->get_entities(), scripts(), gm->blocks);
  edits->remove_block("b6");
  EXPECT_FALSE(inc.update_named(gm->get_entities(), scripts(), gm->blocks, {"b6"}));
  // What the Studio then asks for runs once the running rebuild is done,
  // over the lists of the world as it now stands.
  bool done = false;
  // Asked for while the first rebuild still runs over lists that hold b6. Its callback tells that
  // this second listing is through, not the first.
  inc.update_all_chunked(gm->get_entities(), scripts(), gm->blocks, [&] { done = true; });
  ASSERT_TRUE(zvtest::pump_until([&] { return done && !inc.is_rebuilding() && !inc.is_freeing_rows(); }, 400));
  EXPECT_EQ(inc.row_of("b6"), nullptr);
  list(full);
  // inc was listed over frames here, which puts Lighting first. In the other modes full is listed
  // at once and has it elsewhere, so the two orders can be compared only in the chunked mode.
  if (GetParam().chunked) {
    EXPECT_EQ(describe(inc), describe(full));
  }
  // Two objects of one id: rows are found by id, so only a full listing shows them.
  QVariantList entities = gm->get_entities();
  // The twin goes into a local copy of the list and the world model stays as it is. b3 is already
  // the block Floor, so one id now stands for two objects.
  entities << QVariantMap{{"Id", "b3"}, {"Type", "Folder"}, {"Name", "Twin"}};
  const std::string before = describe(inc);
  EXPECT_FALSE(inc.update_named(entities, scripts(), gm->blocks, {"b3"}));
  EXPECT_EQ(describe(inc), before);
}

// The letter o occurs in Roof and Floor but not in Wall or Crate, so the searching mode has names
// on both sides of the filter while rows come, go and are renamed.
INSTANTIATE_TEST_SUITE_P(Modes, ExplorerNamed,
                         ::testing::Values(Mode{"at_once", false, ""}, Mode{"over_frames", true, ""},
                                           Mode{"searching", false, "o"}),
                         [](const auto& info) { return std::string(info.param.name); });
