#include "studio/viewport/editor_transform_bar.h"

#include "engine/scene/label3d.h"
#include "engine/scene/mesh_node.h"
#include "studio/hub/selection_fixture.h"
#include "support/console_capture.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <map>
#include <memory>

namespace {

using engine::vec3;

// The controller's side of the bar: the ribbon's controls and its fields.
class FakeBarHost : public TransformBarHost {
public:
  // The buttons must be checkable, because setChecked does nothing on a button that is not. Select
  // starts pressed, so the first click on a tool also has to release it.
  FakeBarHost() {
    for (const char* key : {"select_btn", "move_btn", "resize_btn", "rotate_btn"}) {
      auto b = std::make_unique<QToolButton>();
      b->setCheckable(true);
      buttons[key] = std::move(b);
    }
    buttons["select_btn"]->setChecked(true);
  }
  // The two snap widgets are matched by name before the button map is searched. An unknown key
  // gives null; find is used because operator[] would insert an entry and cannot run in a const
  // method.
  QObject* control(const QString& key) const override {
    if (key == "snap_value") return snap.get();
    if (key == "snap_unit_label") return unit.get();
    auto it = buttons.find(key.toStdString());
    return it == buttons.end() ? nullptr : it->second.get();
  }
  QLineEdit* rot_snap_field() const override { return rot.get(); }
  bool grid_snap_enabled() const override { return grid_on; }
  void set_grid_snap_enabled(bool on) override { grid_on = on; }
  bool rot_snap_enabled() const override { return rot_on; }
  void set_rot_snap_enabled(bool on) override { rot_on = on; }
  bool select_whole_model() const override { return whole; }
  void set_select_whole_model(bool on) override { whole = on; }
  Connector* ensure_connector() override { return hub; }
  // Goes through the hub, so a test that clears the hub takes the game object away as well.
  GameMain* game_main() override { return hub ? hub->get_game_main() : nullptr; }
  engine::Node* world_viewport() const override { return viewport; }

  // The host owns these widgets and hands out borrowed pointers, which are good only as long as
  // the bar that owns the host.
  std::map<std::string, std::unique_ptr<QToolButton>> buttons;
  // Read as centimetres at the start of a test, so the default step is 0.5 m in the tools.
  std::unique_ptr<QLineEdit> snap = std::make_unique<QLineEdit>("50");
  std::unique_ptr<QLabel> unit = std::make_unique<QLabel>("cm");
  std::unique_ptr<QLineEdit> rot = std::make_unique<QLineEdit>("15");
  bool grid_on = true, rot_on = true, whole = true;
  Connector* hub = nullptr;
  engine::Node* viewport = nullptr;
};

class TransformBarTest : public SelectionTest {
protected:
  // The base fixture runs first because it supplies hub and world. Both are put into the host
  // before the bar is built, so the bar never sees a half-filled host.
  void SetUp() override {
    SelectionTest::SetUp();
    Units::current = Units::Unit::CENTIMETERS;
    auto h = std::make_unique<FakeBarHost>();
    // Taken before the move below, which leaves h empty.
    host = h.get();
    host->hub = hub;
    host->viewport = world;
    bar = std::make_unique<EditorTransformBar>(std::move(h));
  }
  void TearDown() override {
    // This destroys the host too, so the host pointer dangles from here on.
    bar.reset();
    // A frame passes while hub and world still exist, so that work left queued when the bar went
    // away can finish before the base fixture takes the scene down.
    zvtest::pump_frames(1);
    Units::current = Units::Unit::CENTIMETERS;
    SelectionTest::TearDown();
  }
  // A person's click: the button flips, then its handler runs.
  void click(const char* key) {
    // An unknown key throws here instead of passing a null button on.
    QToolButton* b = host->buttons.at(key).get();
    b->setChecked(!b->isChecked());
    const std::map<std::string, void (EditorTransformBar::*)()> handlers{
        {"select_btn", &EditorTransformBar::on_select_toggle},
        {"move_btn", &EditorTransformBar::on_move_toggle},
        {"resize_btn", &EditorTransformBar::on_resize_toggle},
        {"rotate_btn", &EditorTransformBar::on_rotate_toggle}};
    (bar.get()->*handlers.at(key))();
  }
  // Gives the part before the underscore for each checked button, in fixed order and joined by
  // commas. Two buttons down at once would read "move,resize" and so fail against a single
  // expected name.
  QString pressed() const {
    QStringList out;
    for (const char* key : {"select_btn", "move_btn", "resize_btn", "rotate_btn"}) {
      if (host->buttons.at(key)->isChecked()) out << QString::fromLatin1(key).section('_', 0, 0);
    }
    return out.join(",");
  }
  // Reads the tools' own flags rather than the buttons, so a button and its tool that disagree
  // show up as a mismatch with pressed().
  QString active() const {
    QStringList out;
    for (const char* t : {"move", "resize", "rotate"}) {
      if (tool(t)->active) out << t;
    }
    return out.join(",");
  }
  FakeBarHost* host = nullptr;
  std::unique_ptr<EditorTransformBar> bar;
};

}  // namespace

// --- tool buttons

TEST_F(TransformBarTest, ToolButtonsKeepAtMostOneToolOn) {
  // The rows run in order on one bar, each starting from the state the last one left. For example,
  // the second Rotate click finds Rotate on and turns it off, which leaves no button pressed, not
  // even Select.
  struct Step {
    const char* click;
    const char* pressed;
    const char* active;
    const char* line;
  } steps[] = {
      {"move_btn", "move", "move", "🔄 Move tool toggled: true"},
      {"resize_btn", "resize", "resize", "📐 Resize tool toggled: true"},
      {"rotate_btn", "rotate", "rotate", "🔄 Rotate tool toggled: true"},
      {"rotate_btn", "", "", "🔄 Rotate tool toggled: false"},
      {"move_btn", "move", "move", "🔄 Move tool toggled: true"},
      {"select_btn", "select", "", "🖱️ Select mode toggled: true"},
      // A click on the pressed Select button changes nothing else.
      {"select_btn", "", "", "🖱️ Select mode toggled: false"},
      {"resize_btn", "resize", "resize", "📐 Resize tool toggled: true"},
      {"resize_btn", "", "", "📐 Resize tool toggled: false"},
  };
  for (const Step& s : steps) {
    // A fresh capture for each step, because the same Move line is expected twice and an earlier
    // one must not satisfy a later row.
    zvtest::ConsoleCapture console;
    click(s.click);
    EXPECT_EQ(pressed(), s.pressed) << s.click << " then " << s.line;
    EXPECT_EQ(active(), s.active) << s.click << " then " << s.line;
    EXPECT_TRUE(console.has(QString::fromUtf8(s.line))) << console.lines.join("\n").toStdString();
    EXPECT_EQ(bar->is_tool_active(), QString::fromLatin1(s.active) != "");
  }
  // The last row left no tool on, so this click switches Move on and must log the activation.
  zvtest::ConsoleCapture console;
  click("move_btn");
  EXPECT_TRUE(console.has("🔄 Activating only tool: move"));
}

// The button still reads as pressed because click() flips it before the handler runs; without a
// hub no tool may follow.
TEST_F(TransformBarTest, WithoutAHubTheButtonsOnlyFlip) {
  host->hub = nullptr;
  click("move_btn");
  EXPECT_EQ(pressed(), "move");
  EXPECT_EQ(active(), "");
  EXPECT_FALSE(bar->is_tool_active());
  // These two calls have no expectation of their own: they pass by returning normally without a
  // hub.
  bar->apply_grid_snap_to_connector();
  bar->apply_select_mode_to_connector();
}

// --- key filters

TEST(TransformBarKeys, OnlyStepKeysReachTheFields) {
  using M = Qt::KeyboardModifiers;
  const M none = Qt::NoModifier, pad = Qt::KeypadModifier, ctrl = Qt::ControlModifier;
  // The grid field takes decimal separators, Escape, Ctrl+A and Ctrl+V, while the rotate field
  // refuses them. A digit from the keypad carries KeypadModifier, which is enough for the rotate
  // field to refuse it although it takes the same digit from the main row.
  struct Case {
    const char* what;
    int key;
    M mods;
    bool grid, rot;
  } cases[] = {
      {"digit", Qt::Key_7, none, true, true},
      {"keypad digit", Qt::Key_7, pad, true, false},
      {"point", Qt::Key_Period, none, true, false},
      {"keypad point", Qt::Key_Period, pad, true, false},
      {"keypad comma", Qt::Key_Comma, pad, true, false},
      {"comma", Qt::Key_Comma, none, false, false},
      {"letter", Qt::Key_A, none, false, false},
      {"minus", Qt::Key_Minus, none, false, false},
      {"space", Qt::Key_Space, none, false, false},
      {"backspace", Qt::Key_Backspace, none, true, true},
      {"delete", Qt::Key_Delete, none, true, true},
      {"home", Qt::Key_Home, none, true, true},
      {"tab", Qt::Key_Tab, none, true, true},
      {"enter", Qt::Key_Return, none, true, true},
      {"keypad enter", Qt::Key_Enter, pad, true, true},
      {"escape", Qt::Key_Escape, none, true, false},
      {"ctrl+a", Qt::Key_A, ctrl, true, false},
      {"ctrl+v", Qt::Key_V, ctrl, true, false},
      {"ctrl+z", Qt::Key_Z, ctrl, false, false},
  };
  // A null host is enough, since filtering depends only on the key and its modifiers.
  EditorTransformBar bar(nullptr);
  for (const Case& c : cases) {
    EXPECT_EQ(EditorTransformBar::grid_key_allowed(c.key, c.mods), c.grid) << c.what;
    EXPECT_EQ(EditorTransformBar::rot_key_allowed(c.key, c.mods), c.rot) << c.what;
    // Held-key repeats are filtered the same way; releases never are.
    for (bool repeat : {false, true}) {
      QKeyEvent press(QEvent::KeyPress, c.key, c.mods, QString(), repeat);
      // Qt creates events already accepted, so the flag is cleared first. Accepted afterwards
      // means the filter swallowed the key; still ignored means it goes on to the field.
      press.ignore();
      bar.on_snap_value_gui_input(&press);
      EXPECT_EQ(press.isAccepted(), !c.grid) << c.what;
      // The same event is used again, so the grid filter's verdict has to be wiped before the
      // rotate filter gives its own.
      press.ignore();
      bar.on_rot_snap_gui_input(&press);
      EXPECT_EQ(press.isAccepted(), !c.rot) << c.what;
    }
    QKeyEvent release(QEvent::KeyRelease, c.key, c.mods);
    release.ignore();
    bar.on_snap_value_gui_input(&release);
    EXPECT_FALSE(release.isAccepted()) << c.what;
  }
}

// --- grid and rotate snap

TEST(TransformBarParse, FieldTextsGiveTheStepOrTheFallback) {
  // grid is the usable step and number is the raw leading number. "-3" parses as -3 but is no
  // valid step, so the grid falls back to 50; "1e999" overflows to infinity and falls back too. A
  // comma counts as a decimal point, trailing text such as "cm" is dropped, and text without a
  // number gives 0.
  struct Case {
    const char* text;
    double grid, number;
  } cases[] = {
      {"50", 50.0, 50.0},   {"0,25", 0.25, 0.25}, {"", 50.0, 0.0},     {"abc", 50.0, 0.0},
      {"0", 50.0, 0.0},     {"-3", 50.0, -3.0},   {"12.5cm", 12.5, 12.5}, {".5", 0.5, 0.5},
      {"1e999", 50.0, HUGE_VAL},
  };
  EditorTransformBar bar(nullptr);
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(bar.parse_snap_value(c.text), c.grid) << c.text;
    EXPECT_DOUBLE_EQ(EditorTransformBar::leading_number(c.text), c.number) << c.text;
  }
  // Without a host there are no fields to read, so the built-in defaults come back.
  EXPECT_EQ(bar.get_snap_text(), "50");
  EXPECT_DOUBLE_EQ(bar.get_rot_snap_deg(), 15.0);
}

TEST_F(TransformBarTest, GridStepsReachTheToolsInMetres) {
  // One call sets all three tools: the 50 cm field becomes 0.5 m for move and resize, while the
  // rotate tool gets its 15 degrees unconverted.
  bar->apply_grid_snap_to_connector();
  EXPECT_TRUE(tool("move")->grid_snap_enabled);
  EXPECT_DOUBLE_EQ(tool("move")->grid_snap, 0.5);
  EXPECT_DOUBLE_EQ(tool("resize")->grid_snap, 0.5);
  EXPECT_DOUBLE_EQ(tool("rotate")->grid_snap, 15.0);

  // 0.25 cm is 0.0025 m. The empty text that follows falls back to 50 cm, which is 0.5 m again.
  bar->on_grid_snap_value_changed("0,25");
  EXPECT_DOUBLE_EQ(tool("move")->grid_snap, 0.0025);
  bar->on_grid_snap_value_changed("");
  EXPECT_DOUBLE_EQ(tool("move")->grid_snap, 0.5);

  // Off: an edit waits until the tick comes on, which applies the field.
  bar->on_grid_snap_toggled(false);
  EXPECT_FALSE(tool("move")->grid_snap_enabled);
  EXPECT_FALSE(host->grid_on);
  // The text is set on the widget as well as passed to the handler, because switching the tick on
  // reads the widget: 20 cm then arrives as 0.2 m.
  host->snap->setText("20");
  bar->on_grid_snap_value_changed("20");
  EXPECT_DOUBLE_EQ(tool("move")->grid_snap, 0.5);
  bar->on_grid_snap_toggled(true);
  EXPECT_TRUE(tool("resize")->grid_snap_enabled);
  EXPECT_DOUBLE_EQ(tool("resize")->grid_snap, 0.2);
}

TEST_F(TransformBarTest, RotateStepsOnlyWhileOnAndPositive) {
  zvtest::ConsoleCapture console;
  // Neither zero nor a text without a number is a usable angle, so both must leave the tool alone
  // and log nothing.
  bar->on_rot_snap_changed("0");
  bar->on_rot_snap_changed("x");
  EXPECT_EQ(console.count("📐 Rotate snap:"), 0);
  bar->on_rot_snap_changed("30");
  EXPECT_DOUBLE_EQ(tool("rotate")->grid_snap, 30.0);

  // The 30 went only to the handler while the field still reads 15, so switching off puts 15 into
  // the tool. The 45 typed while off stays in the field until the tick comes back on.
  bar->on_rot_snap_toggled(false);
  EXPECT_TRUE(console.has("📐 Rotate snap toggle: false"));
  EXPECT_FALSE(tool("rotate")->grid_snap_enabled);
  host->rot->setText("45");
  bar->on_rot_snap_changed("45");
  EXPECT_DOUBLE_EQ(tool("rotate")->grid_snap, 15.0);  // the field read when switching off
  bar->on_rot_snap_toggled(true);
  EXPECT_TRUE(tool("rotate")->grid_snap_enabled);
  EXPECT_DOUBLE_EQ(tool("rotate")->grid_snap, 45.0);
  // A zero in the field gives the 15 degree default rather than a step of 0.
  host->rot->setText("0");
  EXPECT_DOUBLE_EQ(bar->get_rot_snap_deg(), 15.0);
}

TEST_F(TransformBarTest, AUnitChangeKeepsTheStepsLength) {
  // Each row converts the text the previous row left, so rounding carries over: 0.5 m is 1.6404
  // ft, written as 1.64, and 1.64 × 30.48 is 49.987, written as 49.99.
  struct Step {
    Units::Unit unit;
    const char* field;
    const char* label;
  } steps[] = {
      {Units::Unit::METERS, "0.50", "m"},
      {Units::Unit::MILLIMETERS, "500.00", "mm"},
      {Units::Unit::FEET, "1.64", "ft"},
      {Units::Unit::CENTIMETERS, "49.99", "cm"},  // 1.64 ft written back in centimetres
  };
  for (const Step& s : steps) {
    Units::current = s.unit;
    // The field is rewritten in the new unit before the apply reads it.
    bar->refresh_snap_field_for_units();
    bar->apply_grid_snap_to_connector();
    EXPECT_EQ(host->snap->text(), s.field);
    EXPECT_EQ(host->unit->text(), s.label);
  }
  // 50 cm never turns into 50 m, however often the refresh runs.
  host->snap->setText("50");
  // The loop ended in centimetres, so the 50 just written counts as centimetres. The first refresh
  // makes it 0.50, and the second finds the unit unchanged and must not convert again.
  Units::current = Units::Unit::METERS;
  bar->refresh_snap_field_for_units();
  bar->refresh_snap_field_for_units();
  bar->apply_grid_snap_to_connector();
  EXPECT_EQ(host->snap->text(), "0.50");
  EXPECT_DOUBLE_EQ(tool("move")->grid_snap, 0.5);
}

TEST_F(TransformBarTest, WholeModelTickReachesTheHub) {
  zvtest::ConsoleCapture console;
  // Off comes first because the host starts with the tick on, so both calls are real changes.
  bar->on_model_select_toggle(false);
  EXPECT_FALSE(hub->edits().selection().whole_model);
  EXPECT_TRUE(console.has("🎯 Selection mode: single part"));
  bar->on_model_select_toggle(true);
  EXPECT_TRUE(hub->edits().selection().whole_model);
  EXPECT_TRUE(console.has("🎯 Selection mode: whole model"));
}

TEST_F(TransformBarTest, EnterGivesUpTheFocus) {
  host->snap->show();
  host->snap->setFocus();
  bar->on_snap_field_submitted("50", host->snap.get());
  EXPECT_FALSE(host->snap->hasFocus());
  // A missing field must be tolerated.
  bar->on_snap_field_submitted("50", nullptr);
}

// --- light gizmo

TEST_F(TransformBarTest, LightGizmoRunsFromTheAnchorToTheEndOfTheReach) {
  load({cube("b1", 0, 0.5, 0)});
  // A range of zero or less is raised to 0.01, so the line never collapses to zero length. Missing
  // values count as range 10 and brightness 1. The label shows brightness with one decimal, so
  // 2.345 reads "2.3".
  struct Case {
    QVariantMap data;
    float length;
    QString text;
  } cases[] = {
      {{{"Range", 20.0}, {"Brightness", 1.0}, {"Color", "#FF0000"}}, 20.0f, "1.0"},
      {{{"Range", 0.0}, {"Brightness", 2.345}}, 0.01f, "2.3"},
      {{{"Range", -4.0}}, 0.01f, "1.0"},
      {{}, 10.0f, "1.0"},
  };
  for (const Case& c : cases) {
    bar->show_light_gizmo("L1", c.data);
    engine::Node3D* root = bar->light_gizmo();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), "LightGizmo_L1");
    EXPECT_EQ(root->parent_node(), world);
    // The line's length sits in the Y column of its basis and its origin is halfway along. With
    // range 20 that is Y = -20 and origin -10, so the line spans 0 to -20 and the label hangs at
    // its end.
    const engine::Transform3D line = bar->light_line()->transform();
    EXPECT_NEAR(glm::length(line.basis[1]), c.length, 1e-5);
    EXPECT_NEAR(glm::length(line.basis[0]), 1.0f, 1e-5);  // the radius stays
    EXPECT_NEAR(line.basis[1].y, -c.length, 1e-5);          // straight down
    EXPECT_NEAR(line.origin.y, -c.length / 2.0f, 1e-5);
    EXPECT_NEAR(bar->light_label()->position().y, -c.length, 1e-5);
    EXPECT_EQ(bar->light_label()->text(), c.text);
    EXPECT_EQ(bar->light_label()->font_size(), 64);
    EXPECT_TRUE(bar->light_label()->no_depth_test());
  }
  const auto* material =
      dynamic_cast<engine::StandardMaterial*>(bar->light_line()->material_override().get());
  ASSERT_TRUE(material);
  EXPECT_TRUE(material->no_depth_test());
  EXPECT_FLOAT_EQ(material->albedo_color().a, 0.6f);

  // Showing another light replaces the gizmo.
  QPointer<engine::Node3D> first = bar->light_gizmo();
  // The QPointer turns null once the old root is deleted; a frame is pumped before that is
  // checked.
  bar->show_light_gizmo("L2", {});
  zvtest::pump_frames(1);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(bar->light_gizmo()->name(), "LightGizmo_L2");
  bar->hide_light_gizmo();
  EXPECT_FALSE(bar->light_gizmo());
  EXPECT_EQ(bar->light_gizmo_id(), "");
}

TEST_F(TransformBarTest, LightLineFrameAvoidsAParallelReference) {
  // The frame is built from a cross product with a reference axis, which shrinks to nothing when
  // the two are parallel. Straight up, straight down and a direction only slightly off vertical
  // cover that case; the sideways one covers the ordinary case.
  struct Case {
    vec3 direction;
  } cases[] = {{{0, -1, 0}}, {{0, 1, 0}}, {{1, 0, 0}}, {{0, 0.995f, 0.0998f}}};
  for (const Case& c : cases) {
    const vec3 d = glm::normalize(c.direction);
    const engine::Transform3D t = EditorTransformBar::light_line_transform(d, 5.0f);
    const vec3 x = t.basis[0], y = t.basis[1], z = t.basis[2];
    EXPECT_NEAR(glm::length(x), 1.0f, 1e-5);
    EXPECT_NEAR(glm::length(z), 1.0f, 1e-5);
    EXPECT_NEAR(glm::dot(x, y), 0.0f, 1e-4);
    EXPECT_NEAR(glm::dot(z, y), 0.0f, 1e-4);
    EXPECT_NEAR(glm::distance(y, d * 5.0f), 0.0f, 1e-4);
    EXPECT_NEAR(glm::distance(t.origin, d * 2.5f), 0.0f, 1e-4);
  }
  // Facing straight up: forward is the reference, so X = up × forward.
  const engine::Transform3D up = EditorTransformBar::light_line_transform(vec3(0, 1, 0), 1.0f);
  // The loop accepts either sign for X, so this pins it: (0, 1, 0) × (0, 0, -1) is (-1, 0, 0).
  EXPECT_NEAR(glm::distance(up.basis[0], vec3(-1, 0, 0)), 0.0f, 1e-5);
}

TEST_F(TransformBarTest, RefreshFollowsTheShownLightOnly) {
  load({cube("b1", 0, 0.5, 0)});
  const QVariantMap light = gm()->add_entity("Light", "Lamp", "b1");
  const QString id = light.value("Id").toString();
  ASSERT_FALSE(id.isEmpty());
  bar->show_light_gizmo(id, {{"Range", 3.0}});
  // The 3.0 was only passed in for display; a refresh reads the stored record again. The expected
  // length below uses the same default of 10 and the same 0.01 floor.
  bar->refresh_light_gizmo(id);  // the record's own range now
  const float range = float(gm()->get_entity(id).value("Range", 10.0).toDouble());
  EXPECT_NEAR(glm::length(bar->light_line()->transform().basis[1]), std::max(range, 0.01f), 1e-5);

  // It hangs from its block.
  EXPECT_NEAR(glm::distance(bar->light_gizmo()->position(), vec3(0, 0.5f, 0)), 0.0f, 1e-5);

  // A Spot facing up: the line runs up from the block.
  ASSERT_TRUE(gm()->update_light_property(id, "Facing", "Top"));
  // The facing is set on the record and is absent from the map passed here, yet the line must turn
  // upwards.
  bar->update_light_gizmo(id, {{"Range", 4.0}, {"LightType", "Spot"}});
  EXPECT_NEAR(glm::distance(bar->light_line()->transform().basis[1], vec3(0, 4, 0)), 0.0f, 1e-4);
  EXPECT_NEAR(glm::distance(bar->light_label()->position(), vec3(0, 4, 0)), 0.0f, 1e-4);

  // An id that is not the one shown leaves the gizmo alone. Once the shown light's record is gone,
  // refreshing its id takes the gizmo down.
  bar->refresh_light_gizmo("another");
  EXPECT_TRUE(bar->light_gizmo());
  gm()->remove_entity(id);
  bar->refresh_light_gizmo(id);
  EXPECT_FALSE(bar->light_gizmo());
}

TEST_F(TransformBarTest, NoViewportNoGizmo) {
  // The gizmo needs a viewport as its parent, so showing creates nothing, and the later update and
  // refresh must cope with there being no gizmo.
  host->viewport = nullptr;
  bar->show_light_gizmo("L1", {});
  EXPECT_FALSE(bar->light_gizmo());
  bar->update_light_gizmo("L1", {});
  bar->refresh_light_gizmo("L1");
}
