// The explorer in the Studio's root on the elevator world, without the 3D
// view: clicks select in the hub and the hub's selection selects rows, renames
// reach the world model, and drops re-parent in one undo step.

#include "editor_model/game_main.h"
#include "editor_model/undo_history.h"
#include "engine/core/resources.h"
#include "engine/core/file_util.h"
#include "studio/panels/explorer_fixture.h"
#include "studio/panels/properties_panel.h"
#include "studio/root_rig.h"
#include "support/console_capture.h"

#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// The fixture opens the Studio's root on a copy of the elevator project and reads x, gm and hub
// out of it once. They are borrowed pointers, so a test that opened another root would have to
// fetch them again.
class ExplorerShell : public RootRig {
protected:
  void SetUp() override {
    // The history is shared static state and the drop test expects exactly one step, so steps left
    // by an earlier test must go before the project opens.
    UndoHistory::clear();
    RootRig::SetUp();
    const QString path = zvtest::temp_home() + "/elevator.zvproj";
    QFile::remove(path + ".bak");
    // The project text is copied into the temporary home, so edits and saves work on the copy and
    // each test starts from the same world.
    const auto text = engine::Resources::read("Elevator Test.zvproj");
    ASSERT_TRUE(text.has_value());
    ASSERT_TRUE(engine::write_file_atomic(path, *text));
    studio = open(true, {path});
    ASSERT_TRUE(studio);
    zvtest::pump_frames(3);
    x = dynamic_cast<SceneExplorer*>(studio->my_explorer.get());
    ASSERT_TRUE(x);
    // An idle explorer is not enough: _updating is also false before a rebuild begins. Waiting for
    // the Car row as well shows that the project's own rows have arrived.
    ASSERT_TRUE(zvtest::pump_until([&] { return !x->_updating && row_named(x->world_row(), "Car"); }, 60));
    zvtest::pump_frames(1);
    // Read only now, after the frames above, when the root has loaded its world.
    gm = studio->_get_game_main();
    hub = studio->connector_ref.data();
    ASSERT_TRUE(gm && hub);
  }
  void TearDown() override {
    RootRig::TearDown();
    UndoHistory::clear();
  }
  // A name that is not found fails the test without stopping it and returns null, which row_parent
  // turns into an empty string.
  QTreeWidgetItem* row(const char* name) const {
    QTreeWidgetItem* r = row_named(x->world_row(), QString::fromUtf8(name));
    EXPECT_NE(r, nullptr) << name;
    return r;
  }
  void click(const char* name, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTreeWidgetItem* r = row(name);
    // A row outside the viewport has a rectangle outside it too, so the row is scrolled into view
    // before its position is read.
    x->scrollToItem(r);
    const QRect rect = x->visualItemRect(r);
    // The fold arrow lies left of the row's rectangle. 24 pixels in from its left edge lands on
    // the row itself, so the click selects and does not fold.
    const QPointF at(rect.left() + 24, rect.center().y());
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      // Qt counts the button as held during its press but no longer during its release.
      const Qt::MouseButtons held = t == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons();
      QMouseEvent ev(t, at, x->viewport()->mapToGlobal(at), Qt::LeftButton, held, mods);
      QApplication::sendEvent(x->viewport(), &ev);
    }
    // The explorer's guards against repeated signals stand until the frame ends; without this
    // frame a second click could be swallowed.
    zvtest::pump_frames(1);
  }
  // Reads the parent from the block in the world model, not from the tree, so model and rows are
  // checked apart. The id must name an existing block.
  QString parent_of_block(const QString& id) const {
    return gm->get_block_by_id(id)->get_meta(QStringLiteral("parent_id")).toString();
  }
  QString row_parent(const char* name) const {
    QTreeWidgetItem* r = row(name);
    return r && r->parent() ? r->parent()->text(0) : QString();
  }

  EditorUIBuilder* studio = nullptr;
  SceneExplorer* x = nullptr;
  GameMain* gm = nullptr;
  Connector* hub = nullptr;
};

TEST_F(ExplorerShell, ClicksSelectInTheViewAndTheViewSelectsRows) {
  zvtest::ConsoleCapture console;
  click("Car");
  EXPECT_EQ(hub->get_selected_id(), "car");
  EXPECT_TRUE(console.has("📦 Explorer -> block_selected: car"));

  // A model: its member blocks, the row left as clicked.
  click("Elevator");
  EXPECT_TRUE(console.has("🧩 Explorer -> entity_selected: elevator"));
  // Sorted because only the set of member blocks matters here, not the order in which the hub
  // lists them.
  QStringList members = hub->get_multi_selection();
  members.sort();
  EXPECT_EQ(members, QStringList({"button_high", "button_low", "car", "display"}));
  EXPECT_EQ(x->get_raw_selected_ids(), QStringList({"E:elevator"}));
  EXPECT_TRUE(hub->is_whole_model_selection("car"));

  // Ctrl-clicks: the hub gets the blocks, the rows stay as picked.
  click("Ground");
  click("Pillar", Qt::ControlModifier);
  EXPECT_EQ(hub->get_multi_selection(), QStringList({"ground", "pillar"}));
  EXPECT_EQ(x->get_raw_selected_ids(), QStringList({"ground", "pillar"}));

  click("Lighting");
  EXPECT_TRUE(console.has("💡 Explorer -> lighting selected"));

  // The other way: the view's selection selects rows and sends nothing back.
  console.lines.clear();
  // The console was emptied just before, so the filter at the end sees only lines caused by the
  // hub's two calls. A row selected by the hub that emitted again would show up there.
  hub->select_block("landing");
  EXPECT_EQ(x->get_raw_selected_ids(), QStringList({"landing"}));
  hub->clear_selection();
  EXPECT_TRUE(x->get_raw_selected_ids().isEmpty());
  EXPECT_TRUE(console.lines.filter("Explorer ->").isEmpty());
}

TEST_F(ExplorerShell, InlineRenamesReachTheWorldModelAndTheTree) {
  // One object of each kind with a name: a block, a light and a script.
  const std::tuple<const char*, const char*> cases[] = {{"Pillar", "Column"}, {"CarLight", "Lamp"}, {"main", "car_logic"}};
  for (const auto& [name, to] : cases) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(x->start_rename(row(name)));
    // The padding checks trimming: "  Column " has to arrive as "Column", or the row lookup below
    // finds nothing.
    x->rename_popup()->field()->setText(QStringLiteral("  %1 ").arg(to));
    Q_EMIT x->rename_popup()->field()->returnPressed();
    ASSERT_TRUE(zvtest::pump_until([&] { return !x->_updating; }, 30));
    EXPECT_NE(row_named(x->world_row(), to), nullptr);
  }
  EXPECT_EQ(gm->get_object_name("pillar"), "Column");
  // The page of a selected block shows the new name at once.
  click("Column");
  ASSERT_TRUE(x->start_rename(row("Column")));
  x->rename_popup()->field()->setText("Post");
  Q_EMIT x->rename_popup()->field()->returnPressed();
  auto* panel = dynamic_cast<PropertiesPanel*>(studio->properties_panel.get());
  ASSERT_TRUE(panel && panel->name_edit);
  // No frame is pumped between the return key and this check, so the panel has to be updated
  // within the rename itself.
  EXPECT_EQ(panel->name_edit->text(), "Post");
  EXPECT_EQ(gm->get_entity("car_light").value("Name"), "Lamp");
  EXPECT_EQ(gm->get_script_by_id("script_main")->value("Name"), "car_logic");
}

TEST_F(ExplorerShell, ADropReparentsInOneUndoStep) {
  ASSERT_EQ(parent_of_block("car"), "elevator");
  zvtest::ConsoleCapture console;
  ExplorerDragPayload p;
  // A bare id is a block and "S:" marks a script, so one drop moves two kinds of object and must
  // still record a single step.
  p.ids = {"car", "S:script_display"};
  x->drop_payload(p, row("Pillar"));
  EXPECT_EQ(parent_of_block("car"), "pillar");
  EXPECT_EQ(gm->get_script_by_id("script_display")->value("ParentId"), "pillar");
  EXPECT_EQ(UndoHistory::step_count(), 1);
  EXPECT_FALSE(console.lines.filter("📚 history: step \"reparent\"").isEmpty());
  ASSERT_TRUE(zvtest::pump_until([&] { return !x->_updating; }, 30));
  EXPECT_EQ(row_parent("Car"), "Pillar");

  studio->undo_last();
  EXPECT_EQ(parent_of_block("car"), "elevator");
  EXPECT_EQ(gm->get_script_by_id("script_display")->value("ParentId"), "display");
  // Undo puts the rows back through a rebuild that may not have begun yet, hence the wait for the
  // Car row as well.
  ASSERT_TRUE(zvtest::pump_until([&] { return !x->_updating && row_named(x->world_row(), "Car"); }, 30));
  zvtest::pump_frames(2);
  EXPECT_EQ(row_parent("Car"), "Elevator");

  // The model onto its own block: nothing is asked, nothing is recorded.
  const int steps = UndoHistory::step_count();
  // Car stands under Elevator again after the undo, so this drop would make the model a child of
  // its own child.
  p.ids = {"E:elevator"};
  x->drop_payload(p, row("Car"));
  EXPECT_EQ(UndoHistory::step_count(), steps);
  EXPECT_EQ(gm->get_entity("elevator").value("ParentId"), "");
  EXPECT_EQ(row_parent("Elevator"), "World");
}

}  // namespace
