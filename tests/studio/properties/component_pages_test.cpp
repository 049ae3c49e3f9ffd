/*
 * Exercises the component pages of the properties panel: a control is changed as a person would
 * change it, and the test reads the model's record, the undo bracket and the page. load() builds
 * the chain by loading a project into the hub, making an edits door and giving the panel callbacks
 * that record their calls. A field edit runs from the control through the door to the record whose
 * id the page holds, with one push and one finish around it. Tests call load() first, then show a
 * page, then edit.
 */
#include "editor_model/game_main.h"
#include "engine/core/variant_util.h"
#include "shell/snap_check.h"
#include "studio/hub/hub_fixture.h"
#include "studio/panels/properties_panel.h"
#include "support/console_capture.h"
#include "world/asset_loader.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <memory>

namespace {

// The id doubles as the name, so a label reads the same whichever of the two it shows.
QVariantMap cube(const QString& id, double x) {
  return {{"Id", id}, {"Name", id}, {"Type", "Cube"}, {"X", x}, {"Y", 0.5}, {"Z", 0.0}, {"Anchored", true}};
}

class ComponentPagesTest : public HubTest {
protected:
  void SetUp() override {
    HubTest::SetUp();
    // Sounds and decals given an AssetId fetch it: from nowhere that answers.
    AssetLoader::set_base_url(QStringLiteral("http://127.0.0.1:9"));
    enter();
    zvtest::pump_frames(1);
  }
  void TearDown() override {
    // The panel goes before the host it was built in, and the door after both, since the panel's
    // callback hands out a raw pointer to it. In a test without load() these are null, and
    // deleting null does nothing.
    delete panel;
    delete host;
    door.reset();
    AssetLoader::set_base_url(QString());
    HubTest::TearDown();
  }
  // Blocks "a" and "b" and the entities given.
  void load(const QVariantList& entities) {
    // Two blocks are needed: "a" is the parent of the entities, and "b" is there to be picked as a
    // weld's other end.
    const QVariantMap doc{{"blocks", QVariantList{cube("a", 0.0), cube("b", 3.0)}}, {"entities", entities}};
    ASSERT_TRUE(pm->load_project(write_project("pages.zvproj", doc)));
    zvtest::pump_frames(1);
    // isVisible() is true only while the ancestors are shown too, so the pages need a host window
    // that is really shown, or shown() would be false throughout.
    host = new QWidget();
    host->resize(320, 900);
    PropertiesPanel::Builder calls;
    calls.connector_ref = [this] { return hub; };
    calls.get_game_main = [this] { return hub->get_game_main(); };
    // The bracket is kept as text, so one step reads "push Range", "finish". Nothing here can be
    // undone; the tests look at the calls and their order.
    calls.push_undo = [this](const QString& label) { undo << "push " + label; };
    calls.finish_undo = [this] { undo << "finish"; };
    // The Studio's door, its steps on the same bracket.
    door = std::make_unique<Edits>([this] { return hub->get_game_main(); }, Edits::Undo{calls.push_undo, calls.finish_undo});
    // Door, model and hub are joined before the panel exists, so the panel meets the finished
    // chain from its first call.
    door->watch(hub->get_game_main());
    hub->use_edits(door.get());
    // Without a context object the connection lasts as long as the door, which TearDown destroys
    // while this fixture and its list still exist.
    QObject::connect(door.get(), &Edits::changed, [this](const EditChange& c) { told.append(c); });
    calls.edits = [this] { return door.get(); };
    calls.refresh_light_gizmo = [this](const QString& id) { gizmo << id; };
    calls.start_weld_pick = [this](const QString& id, const QString& field) { picks << id + ":" + field; };
    panel = new PropertiesPanel();
    panel->init(calls, host);
    host->show();
  }
  GameMain* gm() const { return hub->get_game_main(); }
  QVariantMap rec(const QString& id) const { return gm()->get_entity(id); }
  // Keys given by the test are inserted last and replace the defaults, so passing ParentId would
  // move the entity away from block "a".
  static QVariantMap entity(const QString& id, const QString& type, const QVariantMap& keys = {}) {
    QVariantMap e{{"Id", id}, {"Type", type}, {"ParentId", "a"}};
    for (auto it = keys.begin(); it != keys.end(); ++it) e.insert(it.key(), it.value());
    return e;
  }
  // Qt emits activated for a person's choice but not for setCurrentIndex(), so the helper emits it
  // by hand.
  static void choose(QComboBox* option, int index) {
    option->setCurrentIndex(index);
    Q_EMIT option->activated(index);
  }
  // As with choose(): setText() alone does not count as pressing Return, so the signal is emitted
  // here.
  static void submit(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    Q_EMIT edit->returnPressed();
  }
  // The controls of a field on its kind's page.
  ComponentEditor& ed(const char* type, const char* key) {
    // A missing field is reported as a failure and answered with a shared empty editor, which lets
    // callers keep a plain reference.
    ComponentEditor* e = panel->component_editor(QString::fromLatin1(type), QString::fromLatin1(key));
    if (!e) ADD_FAILURE() << type << "." << key << " has no editor";
    static ComponentEditor none;
    return e ? *e : none;
  }
  // The kind must be one that has a page, since the result is used directly.
  QWidget* section(const char* type) { return panel->component_page(QString::fromLatin1(type))->section; }
  QString shown_id(const char* type) { return panel->component_page(QString::fromLatin1(type))->current_id; }
  // Visible within its page (the host window is shown).
  static bool shown(QWidget* w) { return w && w->isVisible(); }

  // Null until load(); both widgets are deleted in TearDown.
  QWidget* host = nullptr;
  PropertiesPanel* panel = nullptr;
  std::unique_ptr<Edits> door;
  QList<EditChange> told;
  QStringList undo, gizmo, picks;
};

}  // namespace

TEST_F(ComponentPagesTest, LightRowsFollowTheLightType) {
  load({entity("L", "Light", {{"LightType", "Spot"}})});
  // The Angle is taken out of the copy as well, so the page gets a record without one and has to
  // show its fallback of 89.
  gm()->update_light_property("L", "Angle", QVariant());
  QVariantMap data = rec("L");
  data.remove("Angle");
  panel->show_component_props("L", data);
  // The entity was given no name, so its type stands in for one.
  EXPECT_EQ(panel->name_edit->text(), "Light");
  EXPECT_EQ(panel->parent_label->text(), "a");
  EXPECT_TRUE(shown(section("Light")));
  EXPECT_DOUBLE_EQ(ed("Light", "Angle").spin()->value(), 89.0);
  // These four rows describe a direction: a Spot light shows them, and a Point light hides them
  // further down.
  for (QWidget* row : {ed("Light", "Angle").row(), ed("Light", "Facing").row(), ed("Light", "RotX").row(),
                       ed("Light", "RotY").row()}) {
    EXPECT_TRUE(shown(row));
  }
  EXPECT_TRUE(shown(ed("Light", "Range").spin()));
  EXPECT_TRUE(undo.isEmpty()) << "showing a page writes nothing";

  // Index 0 is Point. The one choice must store the type, make one undo step, redraw the gizmo and
  // change which rows are visible.
  choose(ed("Light", "LightType").option, 0);
  EXPECT_EQ(rec("L").value("LightType").toString(), "Point");
  EXPECT_EQ(undo, (QStringList{"push LightType", "finish"}));
  EXPECT_EQ(gizmo, QStringList{"L"});
  for (QWidget* row : {ed("Light", "Angle").row(), ed("Light", "Facing").row(), ed("Light", "RotX").row(),
                       ed("Light", "RotY").row()}) {
    EXPECT_FALSE(shown(row));
  }
  // The casts give the list one element type, as the controls are of different classes.
  for (QWidget* w : {(QWidget*)ed("Light", "Range").spin(), (QWidget*)ed("Light", "Brightness").spin(), (QWidget*)ed("Light", "Color").button}) {
    EXPECT_TRUE(shown(w));
  }

  // A spin box emits its change signal for setValue() too, so no helper is needed as for the combo
  // boxes.
  ed("Light", "Range").spin()->setValue(25.5);
  EXPECT_DOUBLE_EQ(rec("L").value("Range").toDouble(), 25.5);
  // The light is a Point light by now and this row is hidden, yet its editor still writes to the
  // record.
  choose(ed("Light", "Facing").option, 2);
  EXPECT_EQ(rec("L").value("Facing").toString(), "Front");
}

TEST_F(ComponentPagesTest, AssetReferencesAreCheckedBeforeTheyAreStored) {
  load({entity("S", "Sound", {{"AssetId", "astid:5"}}), entity("D", "Decal")});
  panel->show_component_props("S", rec("S"));
  // Spaces around the text are trimmed, while capitals and the inner space are stored as typed.
  // Numbers must be above zero, so 0 and -3 are refused. Empty text is accepted and clears the
  // reference.
  const struct {
    const char* typed;
    const char* stored;  // null: rejected, the record keeps its reference
  } cases[] = {{"  ASTID: 12 ", "ASTID: 12"}, {"assetid://7", "assetid://7"}, {"assetid:7", "assetid:7"},
               {"astid:0", nullptr},          {"astid:-3", nullptr},          {"boom.wav", nullptr},
               {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Set on the model directly, so a refused row has a known value to keep. The undo list is
    // cleared afterwards and then holds the page's calls alone.
    gm()->update_sound_property("S", "AssetId", "astid:5");
    zvtest::ConsoleCapture console;
    undo.clear();
    submit(ed("Sound", "AssetId").line, c.typed);
    if (c.stored) {
      EXPECT_EQ(rec("S").value("AssetId").toString(), c.stored);
      EXPECT_EQ(undo.size(), 2);
      EXPECT_FALSE(console.has("AssetID must look like"));
    } else {
      EXPECT_EQ(rec("S").value("AssetId").toString(), "astid:5");
      // The line goes back to the stored reference, so the refused text does not stay on show.
      EXPECT_EQ(ed("Sound", "AssetId").line->text(), "astid:5");
      EXPECT_TRUE(console.has("⚠️ Sound: AssetID must look like astid:123"));
      EXPECT_TRUE(undo.isEmpty());
    }
  }
  panel->show_component_props("D", rec("D"));
  EXPECT_EQ(ed("Decal", "Face").option->currentText(), "Front");
  zvtest::ConsoleCapture console;
  submit(ed("Decal", "AssetId").line, "picture.png");
  EXPECT_TRUE(console.has("⚠️ Decal: AssetID must look like astid:123"));
  // A missing key and an empty value both count as nothing stored.
  EXPECT_FALSE(rec("D").contains("AssetId") && !rec("D").value("AssetId").toString().isEmpty());
}

TEST_F(ComponentPagesTest, TextLabelChoicesReadLooseRecordsAndWriteTheirKeys) {
  load({entity("T", "TextLabel")});
  // Fonts match without regard to case, "ariel" is taken as Arial, and an unknown name shows
  // Default.
  const struct {
    const char* font;
    const char* shown;
  } fonts[] = {{"ARIEL", "Arial"}, {"ariel", "Arial"}, {"hand", "Handwritten"}, {"Mono", "Mono"}, {"comic", "Default"}};
  for (const auto& f : fonts) {
    // The page shows the map it is handed. This is a copy, so the model's record keeps its own
    // font.
    QVariantMap data = rec("T");
    data.insert("Font", f.font);
    panel->show_component_props("T", data);
    EXPECT_EQ(ed("TextLabel", "Font").option->currentText(), f.shown) << f.font;
  }
  QVariantMap data = rec("T");
  // Align is matched exactly, unlike the font: lower-case "left" is not known and falls back to
  // Center.
  data.insert("Align", "left");
  panel->show_component_props("T", data);
  EXPECT_EQ(ed("TextLabel", "Align").option->currentText(), "Center");

  // What is stored is the key, not the label: the choice shown as Handwritten is written as
  // "hand".
  choose(ed("TextLabel", "Font").option, 3);
  EXPECT_EQ(rec("T").value("Font").toString(), "hand");
  choose(ed("TextLabel", "Align").option, 2);
  EXPECT_EQ(rec("T").value("Align").toString(), "Right");
  ed("TextLabel", "FontSize").spin()->setValue(12.0);
  EXPECT_EQ(rec("T").value("FontSize"), QVariant(qint64(12)));
  // Below the lower limit, so 3 is raised and 8 is stored.
  ed("TextLabel", "FontSize").spin()->setValue(3.0);
  EXPECT_EQ(rec("T").value("FontSize"), QVariant(qint64(8)));
  // Markup is stored as typed, neither stripped nor escaped.
  submit(ed("TextLabel", "Text").line, "<b>Hi</b>");
  EXPECT_EQ(rec("T").value("Text").toString(), "<b>Hi</b>");
  ed("TextLabel", "BorderEnabled").check->toggle();
  EXPECT_EQ(rec("T").value("BorderEnabled"), QVariant(false));
}

// A field goes page -> edits door -> model: one step, told at its end with
// the component's id.
TEST_F(ComponentPagesTest, AFieldEditIsOneDoorStepToldWithTheComponent) {
  load({entity("L", "Light"), entity("S", "Sound")});
  panel->show_component_props("L", rec("L"));
  // Cleared after the page is shown, so both lists hold the coming edit alone.
  told.clear();
  undo.clear();
  ed("Light", "Range").spin()->setValue(25.5);
  EXPECT_DOUBLE_EQ(rec("L").value("Range").toDouble(), 25.5);
  EXPECT_EQ(undo, (QStringList{"push Range", "finish"}));
  ASSERT_EQ(told.size(), 1);
  EXPECT_EQ(told[0].label, "Range");
  EXPECT_EQ(told[0].changed, QStringList{"L"});
  EXPECT_TRUE(told[0].touches(EditChange::Entities));
  // The change concerns entities but only the one named in its id list, so it must not be told as
  // a change of the whole set.
  EXPECT_FALSE(told[0].all_of(EditChange::Entities));
  // The second entity is there to show that the write went to the shown id and nowhere else.
  EXPECT_FALSE(rec("S").contains("Range") && rec("S").value("Range").toDouble() == 25.5);
}

TEST_F(ComponentPagesTest, AColourPickerSessionIsOneUndoStep) {
  load({entity("T", "TextLabel", {{"Color", "#FF0000"}})});
  panel->show_component_props("T", rec("T"));
  ed("TextLabel", "Color").button->click();
  ASSERT_TRUE(ed("TextLabel", "Color").popup);
  EXPECT_EQ(ed("TextLabel", "Color").popup->objectName(), "TextColorPalette");
  auto* picker = ed("TextLabel", "Color").popup->findChild<QColorDialog*>();
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->currentColor(), QColor(255, 0, 0));
  told.clear();
  // Two colours in one session: both fall into the step opened at its start, so undoing would not
  // stop at the green.
  picker->setCurrentColor(QColor(0, 255, 0));
  picker->setCurrentColor(QColor(0, 0, 255));
  EXPECT_TRUE(told.isEmpty()) << "the session's step is still open";
  // Hiding the popup ends the session: the step is finished, and the change is told once.
  ed("TextLabel", "Color").popup->hide();
  // Stored as lower-case hex without "#", although the record began with "#FF0000".
  EXPECT_EQ(rec("T").value("Color").toString(), "0000ff");
  EXPECT_EQ(undo, (QStringList{"push color", "finish"}));
  ASSERT_EQ(told.size(), 1);
  EXPECT_EQ(told[0].changed, QStringList{"T"});

  ed("TextLabel", "BorderColor").button->click();
  ASSERT_TRUE(ed("TextLabel", "BorderColor").popup);
  EXPECT_EQ(ed("TextLabel", "BorderColor").popup->objectName(), "TextBorderColorPalette");
  // 16, 32 and 48 are 10, 20 and 30 in hex, which gives "102030".
  ed("TextLabel", "BorderColor").popup->findChild<QColorDialog*>()->setCurrentColor(QColor(16, 32, 48));
  ed("TextLabel", "BorderColor").popup->hide();
  EXPECT_EQ(rec("T").value("BorderColor").toString(), "102030");
}

TEST_F(ComponentPagesTest, LookVectorIsReadInEveryFormAndWrittenWhole) {
  load({entity("P", "PhysicsMove", {{"LookVector", QVariantMap{{"x", 0}, {"y", 1}, {"z", 0}}}})});
  // Axis keys may be upper case, and a missing axis takes its part of the default 0, 1, 0: the
  // first row has no Y and reads 1. A list is read by position, and a string gives the whole
  // default.
  const struct {
    QVariant look;
    double x, y, z;
  } reads[] = {{QVariantMap{{"X", 2}, {"Z", -1}}, 2, 1, -1}, {QVariantList{0.5, 0.25, 3}, 0.5, 0.25, 3}, {"up", 0, 1, 0}};
  for (const auto& r : reads) {
    QVariantMap data = rec("P");
    data.insert("LookVector", r.look);
    panel->show_component_props("P", data);
    EXPECT_DOUBLE_EQ(ed("PhysicsMove", "LookVector").spins[0]->value(), r.x);
    EXPECT_DOUBLE_EQ(ed("PhysicsMove", "LookVector").spins[1]->value(), r.y);
    EXPECT_DOUBLE_EQ(ed("PhysicsMove", "LookVector").spins[2]->value(), r.z);
  }
  // Back to the stored record, since the forms above were shown from copies and did not reach the
  // model.
  panel->show_component_props("P", rec("P"));
  // One axis is changed but the full vector is written, with lower-case keys.
  ed("PhysicsMove", "LookVector").spins[1]->setValue(0.5);
  EXPECT_EQ(rec("P").value("LookVector").toMap(), (QVariantMap{{"x", 0.0}, {"y", 0.5}, {"z", 0.0}}));
}

TEST_F(ComponentPagesTest, ValueTypeChangesShowTheModelsConvertedValue) {
  load({entity("V", "Value", {{"ValueType", "Int"}, {"Value", 5}})});
  panel->show_component_props("V", rec("V"));
  // A value has one row per type: 0 for the switch, 1 for the number. The row of the current type
  // is the visible one.
  EXPECT_TRUE(shown(ed("Value", "Value").rows[1]));
  EXPECT_FALSE(shown(ed("Value", "Value").rows[0]));
  EXPECT_DOUBLE_EQ(ed("Value", "Value").spin()->value(), 5.0);

  // The value is converted at each change of type and the page follows the model: 5 becomes true,
  // true becomes "true", and the typed "abc" becomes 0, as it is not a number.
  choose(ed("Value", "ValueType").option, 0);
  EXPECT_EQ(rec("V").value("Value"), QVariant(true));
  EXPECT_TRUE(ed("Value", "Value").check->checked());
  EXPECT_TRUE(shown(ed("Value", "Value").rows[0]));
  choose(ed("Value", "ValueType").option, 2);
  EXPECT_EQ(rec("V").value("Value"), QVariant("true"));
  EXPECT_EQ(ed("Value", "Value").line->text(), "true");

  // Typing and clicking elsewhere writes the text.
  ed("Value", "Value").line->selectAll();
  // Key events that carry text are handled as typing: the first letter replaces the selected
  // "true" and the others follow it.
  for (const QChar ch : QStringLiteral("abc")) {
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(ed("Value", "Value").line, &key);
  }
  // Sent by hand, so the commit on losing focus does not depend on real window focus.
  QFocusEvent away(QEvent::FocusOut, Qt::MouseFocusReason);
  QApplication::sendEvent(ed("Value", "Value").line, &away);
  EXPECT_EQ(rec("V").value("Value"), QVariant("abc"));
  choose(ed("Value", "ValueType").option, 1);
  EXPECT_EQ(rec("V").value("Value"), QVariant(qint64(0)));
  EXPECT_DOUBLE_EQ(ed("Value", "Value").spin()->value(), 0.0);
}

TEST_F(ComponentPagesTest, WeldLabelsAndPicks) {
  // C0 names a block that is not in the world, and its id is shown as it stands; an empty end
  // shows a dash.
  load({entity("W", "Weld", {{"C0", "gone"}, {"C1", ""}})});
  panel->show_component_props("W", rec("W"));
  EXPECT_EQ(ed("Weld", "C0").label->text(), "gone");
  EXPECT_EQ(ed("Weld", "C1").label->text(), "—");
  // The button writes nothing itself: it asks for a pick with the weld's id and the field, and the
  // result comes back through apply_weld_pick().
  ed("Weld", "C1").button->click();
  EXPECT_EQ(picks, QStringList{"W:C1"});
  panel->apply_weld_pick("C1", "b");
  EXPECT_EQ(rec("W").value("C1").toString(), "b");
  EXPECT_EQ(ed("Weld", "C1").label->text(), "b");
  EXPECT_TRUE(undo.isEmpty()) << "the pick's caller holds the step";
}

TEST_F(ComponentPagesTest, PagesReplaceEachOtherAndStaleIdsWriteNothing) {
  load({entity("S", "Sound"), entity("C", "ClickDetector"), entity("L", "Light")});
  panel->show_component_props("L", rec("L"));
  panel->show_component_props("S", rec("S"));
  EXPECT_FALSE(shown(section("Light")));
  // A hidden page can still hold its id, so hidden does not mean without a target. The sound page
  // below does let go of its id.
  EXPECT_EQ(shown_id("Light"), "L") << "only the Lighting page forgets the light";
  panel->show_component_props("C", rec("C"));
  EXPECT_FALSE(shown(section("Sound")));
  EXPECT_TRUE(shown_id("Sound").isEmpty());
  EXPECT_TRUE(shown(section("ClickDetector")));

  // No current sound: nothing written, no undo step.
  undo.clear();
  // The control works even while its page is hidden; it is the empty id that stops the write.
  ed("Sound", "Volume").spin()->setValue(0.3);
  EXPECT_TRUE(undo.isEmpty());
  EXPECT_NE(rec("S").value("Volume").toDouble(), 0.3);

  // The click detector is gone: the write changes nothing.
  gm()->remove_entity("C");
  // This page still holds "C", so the write is tried against a missing record and must not bring
  // it back.
  ed("ClickDetector", "WheelClick").check->toggle();
  EXPECT_TRUE(rec("C").isEmpty());
  EXPECT_FALSE(gm()->get_entities().isEmpty());
}

TEST_F(ComponentPagesTest, LightingPageSetsTheHourWithoutUndo) {
  load({entity("L", "Light")});
  panel->show_component_props("L", rec("L"));
  panel->show_lighting_props(30.0);
  EXPECT_TRUE(shown(panel->lighting_section));
  EXPECT_FALSE(shown(panel->object_section));
  EXPECT_FALSE(panel->entity_mode);
  EXPECT_TRUE(shown_id("Light").isEmpty());
  // The hour is limited to 24, so the 30 passed in is shown as 24.
  EXPECT_DOUBLE_EQ(panel->time_of_day_spin->value(), 24.0);
  EXPECT_EQ(panel->time_of_day_spin->suffix(), " h");
  panel->time_of_day_spin->setValue(6.25);
  // The hour goes to the hub and not into an entity's record, and it opens no undo step.
  EXPECT_DOUBLE_EQ(hub->get_time_of_day(), 6.25);
  EXPECT_TRUE(undo.isEmpty());
  // The page stays while the selection stands.
  panel->process(1.0 / 60.0);
  EXPECT_TRUE(shown(panel->lighting_section));
}
