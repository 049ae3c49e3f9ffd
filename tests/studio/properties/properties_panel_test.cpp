/*
 * Tests PropertiesPanel against a real hub and model, with the rest of the Studio replaced by
 * callbacks that write down what they are told. A test loads a small project, builds the panel,
 * selects blocks, acts on widgets or calls the panel's slots, and then compares the block records,
 * the shown fields and the logs. Edits pass through an Edits door that shares the panel's undo
 * callbacks, so a complete step reads as a push followed by a finish. Changes made outside the
 * panel show up when its process runs, which is why tests call frame() before they look. The
 * display unit is a global that the fixture saves and restores.
 */
#include "editor_model/game_main.h"
#include "engine/core/variant_util.h"
#include "engine/scene/mesh_node.h"
#include "world/block_keys.h"
#include "world/materials.h"
#include "shell/settings.h"
#include "shell/snap_check.h"
#include "shell/units.h"
#include "studio/hub/hub_fixture.h"
#include "studio/panels/properties_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// A block as the project file holds it, lengths in metres. The name equals the id, so the name
// field tells which block the page shows.
QVariantMap cube(const QString& id, double x, double size_x = 1.0, const QString& type = "Cube") {
  return {{"Id", id}, {"Name", id}, {"Type", type}, {"X", x}, {"Y", 0.5}, {"Z", 0.0}, {"SizeX", size_x},
          {"SizeY", 1.0}, {"SizeZ", 1.0}, {"Anchored", true}, {"CanCollide", true}};
}

class PropertiesTest : public HubTest {
protected:
  void SetUp() override {
    HubTest::SetUp();
    // Units::current is shared by the whole process and many tests change it, so the value found
    // here is put back in TearDown.
    saved_unit = Units::current;
    enter();
    zvtest::pump_frames(1);
  }
  void TearDown() override {
    Units::current = saved_unit;
    // The panel goes first, while the door and the hub that its callbacks reach still exist; the
    // base fixture goes last. Deleting a null panel or host is harmless for a test that made none.
    delete panel;
    delete host;
    door.reset();
    HubTest::TearDown();
  }
  // Writes the blocks and entities to a project file and loads that, so records take the same way
  // in as saved ones. A failed ASSERT leaves only this helper, and the test body carries on.
  void load(const QVariantList& blocks, const QVariantList& entities = {}) {
    ASSERT_TRUE(pm->load_project(write_project("props.zvproj", {{"blocks", blocks}, {"entities", entities}})));
    zvtest::pump_frames(1);
  }
  void make_panel() {
    host = new QWidget();
    host->resize(320, 900);
    PropertiesPanel::Builder calls;
    // The callbacks ask the hub for its model at the time of each call and keep no pointer to it
    // themselves.
    calls.connector_ref = [this] { return hub; };
    calls.get_game_main = [this] { return hub->get_game_main(); };
    calls.push_undo = [this](const QString& label) { undo << "push " + label; };
    calls.finish_undo = [this] { undo << "finish"; };
    // The Studio's door, its steps on the same bracket.
    door = std::make_unique<Edits>([this] { return hub->get_game_main(); }, Edits::Undo{calls.push_undo, calls.finish_undo});
    door->watch(hub->get_game_main());
    // The hub is given the same door that the panel gets through calls.edits, so edits from either
    // side end up in told.
    hub->use_edits(door.get());
    QObject::connect(door.get(), &Edits::changed, [this](const EditChange& c) { told.append(c); });
    calls.edits = [this] { return door.get(); };
    calls.on_entity_rename_inline = [this](const QString& id, const QString& name) { renames << id + "=" + name; };
    calls.update_explorer_blocks = [this] { ++explorer_updates; };
    panel = new PropertiesPanel();
    panel->init(calls, host);
    host->show();
  }
  // For use inside a loop. A second make_panel would overwrite panel and host, and TearDown
  // deletes only the pair held at the end.
  void make_panel_once() {
    if (!panel) make_panel();
  }
  GameMain* gm() const { return hub->get_game_main(); }
  engine::MeshNode* node(const QString& id) const { return gm()->get_block_by_id(id); }
  const BlockRecord* rec(const QString& id) const { return gm()->block_record(node(id)); }
  // Fills the page at once as well as telling the hub. With hub->select_block alone the page would
  // still show the former block until the next frame.
  void select(const QString& id) {
    hub->select_block(id, false);
    panel->show_block_props(node(id));
  }
  // One frame of the Studio.
  void frame() { panel->process(1.0 / 60.0); }
  // What a drag tells of its blocks each frame.
  void dragged(const QList<engine::MeshNode*>& blocks) { door->tell_moving(blocks); }

  Units::Unit saved_unit = Units::Unit::CENTIMETERS;
  QWidget* host = nullptr;
  PropertiesPanel* panel = nullptr;
  // Owned here; the hub and the panel's callback hold plain pointers to it, so it has to outlive
  // the panel.
  std::unique_ptr<Edits> door;
  QList<EditChange> told;
  // Calls in the order they came: "push " plus the label when a step opens, "finish" when it
  // closes. Nothing is really undone by these callbacks.
  QStringList undo;
  QStringList renames;
  int explorer_updates = 0;
};

// Lengths in the display unit, rotations in degrees, both ways.
TEST_F(PropertiesTest, FieldsShowAndWriteInTheDisplayUnit) {
  load({cube("a", 0.0, 2.0)});
  make_panel();
  // shown_width is the 2 m block in the unit under test, and typed is in that unit too. Typing 50
  // in centimetres must store 0.5 m, and 250 in millimetres 0.25 m.
  struct Case {
    Units::Unit unit;
    double shown_width;
    const char* suffix;
    double typed;
    double written_m;
  };
  for (const Case& c : {Case{Units::Unit::CENTIMETERS, 200.0, "cm", 50.0, 0.5}, Case{Units::Unit::METERS, 2.0, "m", 3.0, 3.0},
                        Case{Units::Unit::MILLIMETERS, 2000.0, "mm", 250.0, 0.25}}) {
    SCOPED_TRACE(c.suffix);
    Units::current = c.unit;
    // The round before left its typed width in the record, 0.5 m after the centimetre case, so the
    // width is set back to 2 m before the page is filled under the new unit.
    gm()->update_block_property(node("a"), "size_x", 2.0);
    select("a");
    EXPECT_NEAR(panel->size_spin[0]->value(), c.shown_width, 1e-6);
    EXPECT_EQ(panel->size_spin[0]->suffix(), QString::fromLatin1(c.suffix));
    EXPECT_EQ(panel->pos_spin[1]->suffix(), QString::fromLatin1(c.suffix));
    // The suffix itself is the bare unit, as checked above; the field's text must still put a
    // space between number and unit, as in "200 cm".
    EXPECT_TRUE(panel->size_spin[0]->text().startsWith(QString::number(c.shown_width) + " "));
    panel->size_spin[0]->setValue(c.typed);
    EXPECT_NEAR(engine::to_double(rec("a")->size_x, 0), c.written_m, 1e-9);
  }
  EXPECT_TRUE(panel->rot_spin[1]->suffix().isEmpty());
  // The field holds degrees and the record radians: 90 is stored as pi/2, and a stored pi/4 reads
  // back as 45.
  panel->rot_spin[1]->setValue(90.0);
  EXPECT_NEAR(engine::to_double(rec("a")->rot_y, 0), M_PI / 2, 1e-9);
  gm()->update_block_property(node("a"), "rot_y", M_PI / 4);
  select("a");
  EXPECT_NEAR(panel->rot_spin[1]->value(), 45.0, 1e-4);
}

// A baked sculpture stands at scale one with a mesh as large as its operands:
// its size fields show that extent and a typed size sets it.
TEST_F(PropertiesTest, SculptureSizeIsItsBakedExtent) {
  auto operand = [](double x, double size_x) {
    return QVariantMap{{"op", "union"},
                       {"block", QVariantMap{{"type", "Cube"}, {"x", x}, {"y", 0.5}, {"z", 0.0}, {"size_x", size_x},
                                             {"size_y", 1.0}, {"size_z", 1.0}, {"material", "Plastic"},
                                             {"color", "#FFFFFF"}}}};
  };
  // The operands span -1 to 1 and 1 to 2.5, so the whole is 3.5 m wide with its middle at 0.75,
  // where the sculpture stands. Its own SizeX of 1 is deliberately different from that extent, so
  // a page showing the record's size would fail.
  QVariantMap sculpture = cube("s", 0.75, 1.0, "Sculpture");
  sculpture["SculptureOps"] = QVariantList{operand(0.0, 2.0), operand(1.75, 1.5)};  // x from -1 to 2.5
  load({sculpture});
  make_panel();
  // The baked mesh is not there straight after loading. Waiting for a width above 3 tells the 3.5
  // m result from a mesh of the recorded 1 m size.
  ASSERT_TRUE(zvtest::pump_until([&] { return node("s")->mesh() && node("s")->mesh()->aabb().size.x > 3.0f; }, 120));
  Units::current = Units::Unit::CENTIMETERS;
  select("s");
  EXPECT_NEAR(panel->size_spin[0]->value(), 350.0, 0.05);
  EXPECT_NEAR(panel->size_spin[1]->value(), 100.0, 0.05);
  panel->size_spin[0]->setValue(700.0);
  // 700 cm over a 3.5 m mesh means a scale of 2. Checking scale times mesh width tests the size as
  // seen, however it is split between the two.
  EXPECT_NEAR(node("s")->scale().x * node("s")->mesh()->aabb().size.x, 7.0f, 1e-3f);
  frame();
  EXPECT_NEAR(panel->size_spin[0]->value(), 700.0, 0.05);
}

// Rounding happens in the display unit: 0.123456 m is 12.3456 cm and shows three decimals as
// 12.346, while in metres it shows five as 0.12346. Both steps are a hundredth of a millimetre.
// Trailing zeros are dropped, so double(1.8f), slightly under 1.8, reads "180 cm".
TEST_F(PropertiesTest, LengthsShowRoundedToTheUnitsPrecision) {
  load({cube("a", 0.0, 2.0)});
  make_panel();
  struct Case {
    Units::Unit unit;
    double meters;
    const char* shown;
  };
  // Sizes stored in single precision come back a hair off.
  const Case cases[] = {{Units::Unit::CENTIMETERS, double(1.8f), "180 cm"},
                        {Units::Unit::METERS, double(0.3f), "0.3 m"},
                        {Units::Unit::MILLIMETERS, double(0.1f), "100 mm"},
                        {Units::Unit::CENTIMETERS, 0.123456, "12.346 cm"},
                        {Units::Unit::METERS, 0.123456, "0.12346 m"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Units::current = c.unit;
    gm()->update_block_property(node("a"), "size_x", c.meters);
    select("a");
    EXPECT_EQ(panel->size_spin[0]->text(), QString::fromLatin1(c.shown));
  }
  Units::current = Units::Unit::CENTIMETERS;
}

// A drag's moves show in the fields as they happen, beyond the fields'
// thresholds and never in the field being typed in; the page itself reads
// nothing until something is told.
TEST_F(PropertiesTest, ADragsMovesShowBeyondThresholdsAndNeverInAFocusedField) {
  // With metres as the display unit, a field's value and a node's coordinate are the same number,
  // so offsets can be added to one and written to the other.
  Units::current = Units::Unit::METERS;
  load({cube("a", 0.0), cube("b", 4.0)});
  make_panel();
  select("a");
  engine::MeshNode* a = node("a");
  struct Case {
    double dx, drot_deg;
    bool pos_refreshed, rot_refreshed;
  };
  // The first case stays under both thresholds and the second passes both, which places the
  // position threshold between 0.000005 and 0.00002 m and the rotation threshold between 0.0005
  // and 0.002 degrees.
  for (const Case& c : {Case{0.000005, 0.0005, false, false}, Case{0.00002, 0.002, true, true}}) {
    SCOPED_TRACE(c.dx);
    select("a");
    const double before_x = panel->pos_spin[0]->value(), before_r = panel->rot_spin[2]->value();
    // The node is moved directly, with no write through the door, so the fields can learn of it
    // only from the dragged() call below.
    a->set_position(engine::vec3(float(before_x + c.dx), a->position().y, a->position().z));
    engine::vec3 r = a->rotation();
    r.z = float((before_r + c.drot_deg) * M_PI / 180.0);
    a->set_rotation(r);
    dragged({a});
    EXPECT_EQ(panel->pos_spin[0]->value() != before_x, c.pos_refreshed);
    EXPECT_EQ(panel->rot_spin[2]->value() != before_r, c.rot_refreshed);
  }
  // Another block's drag leaves the page; a move nobody tells is not seen.
  const double shown_x = panel->pos_spin[0]->value();
  a->set_position(engine::vec3(7.0f, 0.5f, 0.0f));
  dragged({node("b")});
  frame();
  EXPECT_EQ(panel->pos_spin[0]->value(), shown_x);
  // A new selection fills the page at the next frame.
  hub->select_block("b", false);
  EXPECT_EQ(panel->name_edit->text(), "a");
  frame();
  EXPECT_EQ(panel->name_edit->text(), "b");

  // The field being typed in keeps its text while the block moves.
  host->activateWindow();
  // A widget has keyboard focus only while its window is the active one, and activation may take a
  // few event rounds, hence the wait below.
  QApplication::setActiveWindow(host);
  panel->pos_spin[0]->setFocus();
  ASSERT_TRUE(zvtest::pump_until([&] { return panel->pos_spin[0]->hasFocus(); }, 30));
  const double typed = panel->pos_spin[0]->value();
  node("b")->set_position(engine::vec3(9.0f, 0.5f, 0.0f));
  dragged({node("b")});
  EXPECT_EQ(panel->pos_spin[0]->value(), typed);
  // Block b moved from 4 to 9 while the field was focused. Once focus is gone, the next tell
  // brings the field up to date.
  panel->pos_spin[0]->clearFocus();
  dragged({node("b")});
  EXPECT_NEAR(panel->pos_spin[0]->value(), 9.0, 1e-6);
  EXPECT_TRUE(undo.isEmpty()) << "following a drag writes nothing";
}

// A block placed a hair off the field's decimals (a new block lands at
// 0.500001 m) must not have its fields set again at every drag frame: each set
// repaints the panel, and the window then composites its 3D view every frame.
TEST_F(PropertiesTest, AValueFinerThanTheFieldShowsIsNotSetAgainEachDragFrame) {
  load({cube("a", 0.0)});
  make_panel();
  select("a");
  engine::MeshNode* a = node("a");
  // Fields round to 0.00001 m, so 0.500001 shows as 0.5 and the field cannot equal the node. A
  // plain comparison of the two would find a difference at each frame and set the field again.
  a->set_position(engine::vec3(0.0f, 0.500001f, 4.0f));
  a->set_rotation(engine::vec3(0.0f, float(30.00001 * M_PI / 180.0), 0.0f));
  dragged({a});
  // A condition that stays false makes this a plain wait, so that paints caused by the first fill
  // are over before the counting starts.
  zvtest::wait_until([] { return false; }, 50);
  struct Repaints : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++count;
      // Returning false lets each event go on to its widget; the filter only counts.
      return false;
    }
  } repaints;
  QWidget* fields[] = {panel->pos_spin[1], panel->rot_spin[1]};
  for (QWidget* f : fields) {
    f->installEventFilter(&repaints);
    // The spin box draws its text in an inner line edit, which is a widget with paint events of
    // its own, so both are watched.
    if (QWidget* edit = f->findChild<QLineEdit*>()) edit->installEventFilter(&repaints);
  }
  const double y = panel->pos_spin[1]->value(), turn = panel->rot_spin[1]->value();
  for (int i = 0; i < 5; ++i) {
    dragged({a});
    frame();
    // Setting a field only schedules its repaint. The events must be processed in the loop, or the
    // count would stay at zero even if the fields were set each time.
    QApplication::processEvents();
  }
  EXPECT_EQ(repaints.count, 0) << "an unchanged block's fields were set again";
  EXPECT_EQ(panel->pos_spin[1]->value(), y);
  EXPECT_EQ(panel->rot_spin[1]->value(), turn);
  for (QWidget* f : fields) f->removeEventFilter(&repaints);
}

// A label wider than the panel has to give way instead of pushing its pick button out of view. The
// texts are set by hand to force this, and the PrimaryPart row is shown by hand because the
// selected object is a block, not a model.
TEST_F(PropertiesTest, ThePickButtonsStayInsideThePanelAtEveryWidth) {
  load({cube("a", 0.0)});
  make_panel();
  select("a");
  panel->parent_label->setText(QStringLiteral("A model with a very long name that is wider than any panel"));
  panel->primary_label->setText(panel->parent_label->text());
  panel->primary_row->setVisible(true);
  for (int width : {180, 240, 320, 640}) {
    SCOPED_TRACE(width);
    host->resize(width, 900);
    QApplication::processEvents();
    const QRect view = panel->scroll->viewport()->rect();
    for (QPushButton* b : {panel->parent_pick_btn.data(), panel->primary_pick_btn.data()}) {
      // The button's rectangle is mapped into the viewport's coordinates, as contains compares
      // plain numbers and both must share one origin.
      const QRect r(b->mapTo(panel->scroll->viewport(), QPoint(0, 0)), b->size());
      EXPECT_TRUE(view.contains(r)) << r.x() << "+" << r.width() << " in " << view.width();
      // Staying inside is not enough: a button squeezed below its preferred width would cut its
      // caption.
      EXPECT_GE(b->width(), b->sizeHint().width());
    }
  }
}

// The first block is the reference whose values the fields show. Typing 10 over its x of 0 moves
// each block by +10, so 0, 2 and 5 become 10, 12 and 15 and the gaps stay. A size is not an
// offset: 3 is written to each block as it is.
TEST_F(PropertiesTest, MultiSelectionOfBlocksMovesByOneOffsetAndSizesAll) {
  Units::current = Units::Unit::METERS;
  load({cube("a", 0.0), cube("b", 2.0), cube("c", 5.0)});
  make_panel();
  hub->select_block_ids({"a", "b", "c"});
  panel->_set_multi_mode(3);
  EXPECT_TRUE(panel->_multi_active);
  EXPECT_EQ(panel->name_edit->text(), "3 blocks selected");
  EXPECT_TRUE(panel->name_edit->isReadOnly());
  EXPECT_FALSE(panel->parent_pick_btn->isEnabled());
  EXPECT_TRUE(panel->pos_spin[0]->isVisibleTo(host));
  EXPECT_EQ(panel->pos_spin[0]->value(), 0.0);

  panel->pos_spin[0]->setValue(10.0);
  EXPECT_DOUBLE_EQ(rec("a")->x, 10.0);
  EXPECT_DOUBLE_EQ(rec("b")->x, 12.0);
  EXPECT_DOUBLE_EQ(rec("c")->x, 15.0);
  panel->size_spin[0]->setValue(3.0);
  for (const char* id : {"a", "b", "c"}) EXPECT_NEAR(engine::to_double(rec(id)->size_x, 0), 3.0, 1e-9) << id;
  // A drag of the reference block shows; another member's does not.
  node("b")->set_position(engine::vec3(20.0f, 0.5f, 0.0f));
  dragged({node("b")});
  EXPECT_DOUBLE_EQ(panel->pos_spin[0]->value(), 10.0);
  node("a")->set_position(engine::vec3(11.0f, 0.5f, 0.0f));
  dragged({node("a")});
  EXPECT_DOUBLE_EQ(panel->pos_spin[0]->value(), 11.0);
  // The name stays read-only.
  panel->_on_name_submitted("New");
  EXPECT_EQ(rec("a")->name, "a");
}

// One id that is not a block changes the whole page: the count says "objects", the geometry fields
// are hidden and entity_mode is set. An id without any record still counts, so a, b and "nothing"
// make three. Only a selection made up of blocks says "blocks" and keeps the fields.
TEST_F(PropertiesTest, MixedOrUnknownIdsShowAReadOnlyCount) {
  load({cube("a", 0.0), cube("b", 2.0)}, {QVariantMap{{"Id", "m1"}, {"Name", "M"}, {"Type", "Model"}}});
  make_panel();
  struct Case {
    QStringList ids;
    QString name;
    bool blocks_page;
  };
  for (const Case& c : {Case{{"a", "m1"}, "2 objects selected", false}, Case{{"a", "b", "nothing"}, "3 objects selected", false},
                        Case{{"a", "b"}, "2 blocks selected", true}}) {
    SCOPED_TRACE(c.ids.join(",").toStdString());
    panel->_set_multi_mode(c.ids);
    EXPECT_EQ(panel->name_edit->text(), c.name);
    EXPECT_TRUE(panel->name_edit->isReadOnly());
    EXPECT_TRUE(panel->object_section->isVisibleTo(host));
    EXPECT_EQ(panel->pos_spin[0]->isVisibleTo(host), c.blocks_page);
    EXPECT_EQ(panel->entity_mode, !c.blocks_page);
  }
}

TEST_F(PropertiesTest, TheSingleColorCaptionShowsOnlyWithItsSwitch) {
  load({cube("a", 0.0), cube("s", 3.0, 1.0, "Sculpture")});
  make_panel();
  // Counts visible labels by their text, so a caption left behind without its switch is found, and
  // so is a doubled one. The order a, s, a checks that the caption is hidden again after it has
  // been shown.
  auto captions = [&] {
    int shown = 0;
    for (QLabel* l : panel->column->findChildren<QLabel*>())
      if (l->text() == QStringLiteral("Use Single Color") && l->isVisibleTo(host)) ++shown;
    return shown;
  };
  select("a");
  EXPECT_EQ(captions(), 0);
  select("s");
  EXPECT_EQ(captions(), 1);
  EXPECT_TRUE(panel->single_color_check->isVisibleTo(host));
  select("a");
  EXPECT_EQ(captions(), 0);
}

// Every edit is one undo step of its own; only the keys and values differ.
TEST_F(PropertiesTest, EachEditWritesItsKeyInsideOneUndoStep) {
  load({cube("a", 0.0), cube("s", 3.0, 1.0, "Sculpture")});
  make_panel();
  select("a");
  EXPECT_FALSE(panel->single_color_row->isVisibleTo(host));
  // The label is the text expected in the undo push, act makes the edit, and written tells whether
  // the record took it.
  struct Case {
    const char* label;
    std::function<void()> act;
    std::function<bool()> written;
  };
  // The cases run in order on one block, each changing a different field. Anchored and CanCollide
  // start true, so a toggle clears them, while Locked starts off. In the colour case 0.5 becomes
  // hex 80 and the alpha of 0.3 leaves no trace in the text. One step up in z adds 0.5 in the
  // display unit, which is 0.005 m in centimetres.
  const std::vector<Case> cases = {
      {"anchor", [&] { panel->anchored_check->toggle(); }, [&] { return !rec("a")->anchored; }},
      {"can_collide", [&] { panel->can_collide_check->toggle(); }, [&] { return !rec("a")->can_collide; }},
      {"locked", [&] { panel->locked_check->toggle(); }, [&] { return rec("a")->locked; }},
      {"transparency", [&] { panel->transparency_spin->setValue(0.25); },
       [&] { return std::abs(rec("a")->transparency_value() - 0.25) < 1e-9; }},
      {"material", [&] { panel->material_option->activated(2); },
       [&] { return rec("a")->material_name() == Materials::LIST.at(2); }},
      {"color", [&] { panel->_on_color_changed(engine::Color(1.0f, 0.0f, 0.5f, 0.3f)); },
       [&] { return rec("a")->color_text() == "ff0080"; }},
      {"move", [&] { panel->pos_spin[2]->stepUp(); }, [&] { return std::abs(rec("a")->z - Units::to_meters(0.5)) < 1e-9; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    undo.clear();
    c.act();
    EXPECT_TRUE(c.written());
    // The whole log is compared, so a second push, a missing finish or a wrong order fails as well
    // as a wrong label.
    EXPECT_EQ(undo, QStringList({QStringLiteral("push ") + c.label, "finish"}));
  }

  select("s");
  EXPECT_TRUE(panel->single_color_row->isVisibleTo(host));
  undo.clear();
  panel->single_color_check->toggle();
  EXPECT_TRUE(rec("s")->sculpture_use_single_color);
  EXPECT_EQ(undo, QStringList({"push sculpture single color", "finish"}));
  // Not a sculpture: nothing happens.
  select("a");
  undo.clear();
  // The slot is called directly because the switch is hidden for a plain block. The refusal must
  // come before the push, or an empty undo step would be left.
  panel->_on_sculpture_use_single_color_toggled(true);
  EXPECT_TRUE(undo.isEmpty());
}

// A block field goes panel -> edits door -> model: every selected block at
// once, told to the door's listeners with its ids and field, and nothing
// when the selection holds a model row.
TEST_F(PropertiesTest, BlockFieldEditsGoThroughTheDoorAndAreAnnounced) {
  load({cube("a", 0.0), cube("b", 2.0), cube("c", 4.0)},
       {QVariantMap{{"Id", "m"}, {"Type", "Model"}, {"Name", "m"}, {"ParentId", ""}}});
  make_panel();
  QList<EditChange> heard;
  QObject::connect(&hub->edits(), &Edits::changed, [&](const EditChange& c) { heard.append(c); });
  hub->select_block_ids({"a", "b"});
  panel->_set_multi_mode(QStringList{"a", "b"});
  panel->_on_color_changed(engine::Color(0.0f, 1.0f, 0.0f, 1.0f));
  EXPECT_EQ(rec("a")->color_text(), "00ff00");
  EXPECT_EQ(rec("b")->color_text(), "00ff00");
  EXPECT_NE(rec("c")->color_text(), "00ff00");
  // Two blocks changed but one announcement: the door reports the edit as a whole, with both ids
  // in it.
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard[0].changed, (QStringList{"a", "b"}));
  EXPECT_TRUE(heard[0].has_field(BlockRecord::Color));

  heard.clear();
  // The selection now holds a block and the model's row, and no frame runs before the edit. The
  // refusal is for the whole edit: block a could take a transparency and still keeps its 0.
  hub->edits().selection().set("a", {"a", "E:m"});
  panel->_on_transparency_changed(0.5);
  EXPECT_DOUBLE_EQ(rec("a")->transparency_value(), 0.0);
  EXPECT_TRUE(heard.isEmpty());
}

// A typed position, size or rotation goes panel -> edits door -> model: one
// step, told once with the selected ids and the field; a coordinate keeps
// the group's arrangement.
TEST_F(PropertiesTest, TypedGeometryIsOneDoorStepToldWithIdsAndField) {
  load({cube("a", 0.0), cube("b", 2.0), cube("c", 4.0)});
  make_panel();
  hub->select_block_ids({"a", "b"});
  panel->_set_multi_mode(QStringList{"a", "b"});
  struct Case {
    const char* label;
    std::function<void()> act;
    BlockRecord::Field field;
    std::function<bool()> written;
  };
  // The arc cosine of 0 is pi/2, the 90 degrees typed below in the radians the record stores.
  const double quarter = std::acos(0.0);
  // The move case accepts either block as the reference: the results are 5 and 7 if it is a, or 3
  // and 5 if it is b, and the gap of 2 stays in both. Size and rotation are written to both blocks
  // as typed.
  const std::vector<Case> cases = {
      {"move", [&] { panel->_on_pos_changed(0, Units::from_meters(5.0)); }, BlockRecord::X,
       [&] { return std::abs(rec("b")->x - rec("a")->x - 2.0) < 1e-9 && (rec("a")->x == 5.0 || rec("b")->x == 5.0); }},
      {"resize", [&] { panel->_on_size_changed(1, Units::from_meters(3.0)); }, BlockRecord::SizeY,
       [&] { return rec("a")->size_y.toDouble() == 3.0 && rec("b")->size_y.toDouble() == 3.0; }},
      {"rotate", [&] { panel->_on_rot_changed(2, 90.0); }, BlockRecord::RotZ,
       [&] { return std::abs(rec("a")->rot_z.toDouble() - quarter) < 1e-9 && std::abs(rec("b")->rot_z.toDouble() - quarter) < 1e-9; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    undo.clear();
    told.clear();
    c.act();
    EXPECT_TRUE(c.written());
    EXPECT_EQ(undo, QStringList({QStringLiteral("push ") + c.label, "finish"}));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].changed, (QStringList{"a", "b"}));
    // The fields are a bit mask with one bit for each field number. Comparing for equality, not
    // just testing the bit, also catches an edit that reports more than it changed.
    EXPECT_EQ(told[0].fields, 1u << c.field);
  }
  EXPECT_DOUBLE_EQ(rec("c")->x, 4.0);
  EXPECT_DOUBLE_EQ(rec("c")->size_y.toDouble(), 1.0);
}

// Filling the page must not count as an edit. The list falls back to its first entry because it
// has none for the unknown name, while the record keeps that name, so merely looking at a block
// does not alter it.
TEST_F(PropertiesTest, UnknownMaterialShowsTheFirstAndWritesNothing) {
  QVariantMap odd = cube("a", 0.0);
  odd.insert("Material", "Unobtainium");
  load({odd});
  make_panel();
  select("a");
  EXPECT_EQ(panel->material_option->currentText(), "Plastic");
  EXPECT_EQ(rec("a")->material_name(), "Unobtainium");
  EXPECT_TRUE(undo.isEmpty());
}

TEST_F(PropertiesTest, NameIsTrimmedAndBlanksChangeNothing) {
  load({cube("a", 0.0)}, {QVariantMap{{"Id", "m1"}, {"Name", "M"}, {"Type", "Model"}, {"PrimaryPart", ""}}});
  make_panel();
  select("a");
  // Only spaces trim to an empty name, which is refused before anything is pushed, so the step log
  // stays empty too.
  panel->_on_name_submitted("   ");
  EXPECT_EQ(rec("a")->name, "a");
  EXPECT_EQ(explorer_updates, 0);
  EXPECT_TRUE(undo.isEmpty());
  told.clear();
  panel->_on_name_submitted("  Door ");
  EXPECT_EQ(rec("a")->name, "Door");
  // The door names the row; the explorer lists nothing again.
  ASSERT_EQ(told.size(), 1);
  EXPECT_EQ(told[0].changed, QStringList{"a"});
  EXPECT_TRUE(told[0].has_field(BlockRecord::Name));
  EXPECT_EQ(explorer_updates, 0);
  EXPECT_EQ(undo, QStringList({"push rename", "finish"}));
  EXPECT_TRUE(panel->name_edit->property(PropertiesPanel::RENAME_FIELD_FLAG).toBool());

  // A model: the Object section alone, its PrimaryPart row, renames through the shell.
  panel->show_entity_props("m1", "M", "");
  EXPECT_EQ(panel->parent_label->text(), "World");
  EXPECT_TRUE(panel->primary_row->isVisibleTo(host));
  EXPECT_EQ(panel->primary_label->text(), "—  (model center)");
  EXPECT_FALSE(panel->pos_spin[0]->isVisibleTo(host));
  // A model's rename goes out trimmed, with its id, through on_entity_rename_inline. That callback
  // only logs here, so the model is still called M in the check that follows.
  panel->_on_name_submitted(" Car ");
  EXPECT_EQ(renames, QStringList({"m1=Car"}));
  // Entity mode keeps its page as frames pass.
  frame();
  EXPECT_EQ(panel->name_edit->text(), "M");
}

// The page is opened by show_entity_props and the hub has no selection, so once the model is gone
// there is no block to show instead. The first frame proves that the page stands while the model
// exists; the second, after the ungrouping, must empty it.
TEST_F(PropertiesTest, AnUngroupedModelsPageGoesWithIt) {
  QVariantMap part = cube("a", 0.0);
  part.insert("ParentId", "m1");
  load({part}, {QVariantMap{{"Id", "m1"}, {"Name", "M"}, {"Type", "Model"}, {"PrimaryPart", ""}}});
  make_panel();
  panel->show_entity_props("m1", "M", "");
  frame();
  ASSERT_TRUE(panel->entity_mode);
  ASSERT_TRUE(gm()->ungroup_entity("m1"));
  frame();
  EXPECT_FALSE(panel->entity_mode);
  // Nothing is selected: the page empties instead of naming a model that is gone.
  EXPECT_FALSE(panel->object_section->isVisibleTo(host));
  EXPECT_FALSE(panel->primary_row->isVisibleTo(host));
}

TEST_F(PropertiesTest, ClearingTheSelectionEmptiesAndDisablesThePage) {
  load({cube("a", 0.0)});
  make_panel();
  select("a");
  EXPECT_TRUE(panel->pos_spin[0]->isVisibleTo(host));
  EXPECT_TRUE(panel->object_section->isVisibleTo(host));
  hub->clear_selection();
  frame();
  // Checking the column's direct children is enough, as a widget inside a hidden parent is hidden
  // with it.
  for (QWidget* w : panel->column->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    EXPECT_FALSE(w->isVisibleTo(host)) << w->metaObject()->className();
  // Hiding is not the only guard: the fields are also made read-only or disabled, so they take no
  // input even apart from their visibility.
  EXPECT_TRUE(panel->pos_spin[0]->isReadOnly());
  EXPECT_FALSE(panel->color_btn->isEnabled());
  EXPECT_FALSE(panel->material_option->isEnabled());
  // Nothing selected: edits reach no block and refresh_current keeps the empty page.
  panel->refresh_current();
  EXPECT_FALSE(panel->object_section->isVisibleTo(host));
}

// Scrolling down the column with the wheel passes over fields and the
// material list: none of them may change, only the column moves.
TEST_F(PropertiesTest, WheelScrollsThePanelAndEditsNothing) {
  load({cube("a", 0.0)});
  make_panel();
  // The window is made low on purpose, so that the column is taller than its view and the scroll
  // bar has a range to move in.
  host->resize(320, 240);
  select("a");
  ASSERT_TRUE(zvtest::pump_until([&] { return panel->scroll->verticalScrollBar()->maximum() > 0; }, 30));
  const QString material = rec("a")->material_name();
  const double z = rec("a")->z;
  for (QWidget* w : std::initializer_list<QWidget*>{panel->material_option, panel->pos_spin[2], panel->transparency_spin}) {
    SCOPED_TRACE(w->metaObject()->className());
    // Each round starts at the top, so a value above 0 afterwards is the work of this one wheel
    // event.
    panel->scroll->verticalScrollBar()->setValue(0);
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    // One notch downwards, sent straight to the field. Qt passes a wheel event on to the parent
    // only when the widget ignores it, so the column can scroll only if the field lets the event
    // go.
    QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(w, &wheel);
    EXPECT_GT(panel->scroll->verticalScrollBar()->value(), 0);
  }
  EXPECT_EQ(rec("a")->material_name(), material);
  EXPECT_EQ(rec("a")->z, z);
  EXPECT_TRUE(undo.isEmpty());
}

TEST_F(PropertiesTest, TheColourPopupShowsTheWholeChooserAndEscapeOrCancelPutsTheColourBack) {
  load({cube("a", 0.0)});
  make_panel();
  select("a");
  const QString before = rec("a")->color_text();
  panel->color_btn->click();
  ASSERT_TRUE(panel->color_popup && panel->color_popup->isVisible());
  // Hue field, hex field and both buttons lie inside the popup, none cut off.
  const QRect inside = panel->color_popup->rect();
  auto* hex = panel->color_picker->findChild<QLineEdit*>();
  auto* buttons = panel->color_picker->findChild<QDialogButtonBox*>();
  ASSERT_TRUE(hex && buttons);
  for (QWidget* part : {static_cast<QWidget*>(hex), static_cast<QWidget*>(buttons)}) {
    EXPECT_TRUE(part->isVisibleTo(panel->color_popup));
    const QRect r(part->mapTo(panel->color_popup, QPoint(0, 0)), part->size());
    EXPECT_TRUE(inside.contains(r)) << part->metaObject()->className();
  }
  EXPECT_NE(buttons->button(QDialogButtonBox::Ok), nullptr);
  EXPECT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);

  // The chooser writes to the block while it is still open, so cancelling has to restore the old
  // colour and not merely drop the new one.
  panel->color_picker->setCurrentColor(QColor("#ff0000"));
  EXPECT_EQ(rec("a")->color_text(), "ff0000");
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(panel->color_picker, &esc);
  EXPECT_FALSE(panel->color_popup->isVisible());
  // The restored text is turned into a QColor with exactly one leading #, so its letter case and
  // whether it carried a # do not matter.
  EXPECT_EQ(QColor("#" + rec("a")->color_text().remove('#')), QColor(before));

  // OK keeps the colour; the chooser shows again on the next open.
  panel->color_btn->click();
  EXPECT_TRUE(panel->color_picker->isVisibleTo(panel->color_popup));
  panel->color_picker->setCurrentColor(QColor("#00ff00"));
  // This button was looked up before the first close, so the popup must keep the same chooser when
  // it is opened again.
  buttons->button(QDialogButtonBox::Ok)->click();
  EXPECT_FALSE(panel->color_popup->isVisible());
  EXPECT_EQ(rec("a")->color_text(), "00ff00");
}

// One picker session is one undo step however many colours it passes
// through; a session without a change leaves none.
TEST_F(PropertiesTest, ColourPickerSessionIsOneUndoStep) {
  load({cube("a", 0.0)});
  make_panel();
  select("a");
  panel->color_btn->click();
  ASSERT_TRUE(panel->color_popup && panel->color_popup->isVisible());
  EXPECT_EQ(panel->color_popup->objectName(), "ColorPalette");
  EXPECT_FALSE(panel->color_picker->testOption(QColorDialog::ShowAlphaChannel));
  EXPECT_TRUE(undo.isEmpty());
  told.clear();
  // The step opens at the first colour, not when the popup opens, as the empty log above shows.
  // The second and third colours write to the block without a further push.
  for (const char* c : {"#ff0000", "#00ff00", "#123456"}) panel->color_picker->setCurrentColor(QColor(c));
  EXPECT_EQ(rec("a")->color_text(), "123456");
  EXPECT_EQ(panel->_current_color.to_hex(false), "123456");
  EXPECT_EQ(undo, QStringList({"push color"}));
  EXPECT_TRUE(told.isEmpty()) << "the session's step is still open";
  panel->color_popup->hide();
  EXPECT_EQ(undo, QStringList({"push color", "finish"}));
  ASSERT_EQ(told.size(), 1);
  EXPECT_EQ(told[0].changed, QStringList{"a"});
  EXPECT_TRUE(told[0].has_field(BlockRecord::Color));

  undo.clear();
  panel->color_btn->click();
  panel->color_popup->hide();
  EXPECT_TRUE(undo.isEmpty());

  // A freed popup is made again when the swatch opens it; its open step closes.
  panel->color_btn->click();
  panel->color_picker->setCurrentColor(QColor("#abcdef"));
  // The popup is deleted while its step is open. The finish must still come, or later edits would
  // fall inside a step that never closed.
  delete panel->color_popup.data();
  EXPECT_EQ(undo, QStringList({"push color", "finish"}));
  panel->color_btn->click();
  ASSERT_TRUE(panel->color_popup && panel->color_popup->isVisible());
  // The new chooser starts from the block's present colour, the one written before the old popup
  // was deleted.
  EXPECT_EQ(panel->color_picker->currentColor(), QColor("#abcdef"));
  panel->color_popup->hide();
}

// The popup sits below its button, flips above it at the bottom edge and
// stays inside the bounds, in screen and in window terms.
TEST_F(PropertiesTest, PalettePopupStaysInsideItsBounds) {
  // Both settings are static and are put back at the end. The ASSERT below can leave the test
  // early, but it comes before either setting is changed.
  const auto saved_embedded = Settings::embedded_subwindows_option;
  const auto saved_screen = Settings::screen_override;
  QWidget win;
  win.resize(800, 600);
  win.move(40, 30);
  auto* btn = new QPushButton(&win);
  btn->resize(60, 20);
  win.show();
  ASSERT_TRUE(zvtest::pump_until([&] { return win.isVisible(); }, 30));
  QFrame popup(nullptr, Qt::Popup);
  popup.show();  // the first showing settles the window's frame
  popup.hide();
  const QSize want(280, 360);
  struct Case {
    const char* name;
    bool embedded;
    QPoint at;            // the button in the window
    QPoint expect;        // the popup, window terms when embedded, else screen
  };
  const QRect screen(0, 0, 1000, 700);
  // The window's origin in screen terms. Adding it to a point in the window gives the screen
  // position that the cases without embedding expect.
  const QPoint o = win.mapToGlobal(QPoint(0, 0));
  // Below the button means its top plus 20 for its height and a gap of 6: 50 becomes 76. At x 700
  // a width of 280 would end at 980, so in an 800 wide window the popup moves to 520. At y 500 it
  // would end at 886, past 600, so it goes above, at 134. At y 300 neither side fits, as above
  // would start at -66, and it is held at 0.
  const std::vector<Case> cases = {
      {"embedded below", true, {100, 50}, {100, 76}},
      {"embedded right edge", true, {700, 50}, {520, 76}},
      {"embedded flipped above", true, {100, 500}, {100, 500 - 360 - 6}},
      {"embedded no room either way", true, {100, 300}, {100, 0}},
      {"screen below", false, {100, 50}, {o.x() + 100, o.y() + 76}},
      {"screen right edge", false, {700, 50}, {1000 - 280, o.y() + 76}},
      {"screen flipped above", false, {100, 500}, {o.x() + 100, o.y() + 500 - 360 - 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An unset option gives the embedded placement, bounded by the window; an explicit false
    // places the popup against the screen.
    Settings::embedded_subwindows_option = c.embedded ? std::optional<bool>() : std::optional<bool>(false);
    // A fixed screen of 1000 by 700 keeps the expected positions independent of the display the
    // test runs on.
    Settings::screen_override = Settings::ScreenInfo{1.0, 96.0, screen};
    btn->move(c.at);
    make_panel_once();
    panel->_show_palette_popup(&popup, btn, want);
    const QPoint got = c.embedded ? win.mapFromGlobal(popup.pos()) : popup.pos();
    EXPECT_EQ(got, c.expect);
    // The wanted size is scaled by the interface scale only when the popup is placed on the
    // screen; embedded, it is taken as it is.
    const double scale = c.embedded ? 1.0 : Settings::get_ui_content_scale();
    EXPECT_EQ(popup.size(), QSize(int(std::lround(280 * scale)), int(std::lround(360 * scale))));
    popup.hide();
  }
  Settings::embedded_subwindows_option = saved_embedded;
  Settings::screen_override = saved_screen;
}

}  // namespace

// The page follows what the door tells of the shown block, whoever made the
// change: told by id, or changed below the door. A field being typed in
// keeps what is typed until it is left.
TEST_F(PropertiesTest, ThePageFollowsChangesOfTheShownBlockItDidNotMake) {
  load({cube("a", 0.0), cube("b", 2.0)});
  make_panel();
  select("a");
  frame();
  EXPECT_EQ(panel->material_option->currentText(), "Plastic");

  // The two ways a change can arise outside the panel: through the hub's door with an id, or by a
  // direct write to the model. The page must show both after one frame.
  const struct {
    const char* what;
    std::function<void()> change;
    QString material;
  } sources[] = {
      {"told by id", [&] { hub->edits().set_field({"a"}, BlockRecord::Material, QStringLiteral("Wood")); }, "Wood"},
      {"below the door", [&] { gm()->update_block_property(node("a"), BlockKeys::MATERIAL, QStringLiteral("Grass")); }, "Grass"},
  };
  for (const auto& source : sources) {
    source.change();
    frame();
    EXPECT_EQ(panel->material_option->currentText(), source.material) << source.what;
  }

  host->activateWindow();
  QApplication::setActiveWindow(host);
  panel->transparency_spin->setFocus();
  ASSERT_TRUE(zvtest::pump_until([&] { return panel->transparency_spin->hasFocus(); }, 30));
  gm()->update_block_property(node("a"), BlockKeys::TRANSPARENCY, 0.5);
  frame();
  EXPECT_DOUBLE_EQ(panel->transparency_spin->value(), 0.0);
  panel->transparency_spin->clearFocus();
  // Nothing new is told between the two checks. The 0.5 held back while the field had focus must
  // therefore still be applied at the first frame after it is left.
  frame();
  EXPECT_DOUBLE_EQ(panel->transparency_spin->value(), 0.5);
}
