/*
 * Drives EditorHotkeys with hand-built key events and checks which commands reach a recording
 * host. A press goes through handle_key, whose answer tells whether the key was taken, and the
 * commands it causes land in the host's log as text. Tests steer the outcome by setting the host's
 * fields before a press, so precedence between scripts, models and blocks shows in the log lines.
 * Comparing the log checks the command, its arguments and the order together. The hotkeys need
 * init with a host before they can take a key.
 */
#include "studio/editor_hotkeys.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// A Studio that answers from fields and writes each command it receives.
struct FakeHost : HotkeysHost {
  QStringList log;
  // These start out true so that a test has to switch off only the one condition it is about: the
  // hub, the model commands or a pick to cancel.
  bool hub = true, ops = true, picks = true;
  QString selected, script, script_parent, entity;
  // The one preset id, "s", gives the turn keys something to act on in the key table, which is why
  // its rows expect "rotate s 0 90 0".
  QStringList explorer_blocks, entities, mixed_entities, mixed_blocks, selection{"s"};
  bool script_clip = false, model_clip = false, block_clip = false, explorer_deletes = false;

  void note(const QString& s) { log << s; }
  bool cancel_picks() override { note("cancel_picks"); return picks; }
  void lock_camera_wasd() override { note("lock"); }
  void undo_last() override { note("undo"); }
  void redo_last() override { note("redo"); }
  void on_script_copy(const QString& id) override { note("script_copy " + id); }
  void on_script_cut(const QString& id) override { note("script_cut " + id); }
  void on_script_duplicate(const QString& id) override { note("script_duplicate " + id); }
  void on_script_paste(const QString& parent) override { note("script_paste " + parent); }
  void on_block_paste() override { note("block_paste"); }
  void on_group_to_folder() override { note("group_to_folder"); }
  void on_group_pressed() override { note("group"); }
  void on_ungroup_pressed() override { note("ungroup"); }
  void focus_camera_on_selection() override { note("focus"); }
  void show_rename_dialog(const QString& id) override { note("rename " + id); }
  bool delete_from_explorer() override { note("delete_from_explorer"); return explorer_deletes; }
  // Whole doubles print without a decimal part, so 90.0 is logged as "90" and two ids give "rotate
  // b1,b2 0 90 0".
  void rotate_selection_by(const QStringList& ids, double x, double y, double z) override {
    note(QString("rotate %1 %2 %3 %4").arg(ids.join(',')).arg(x).arg(y).arg(z));
  }
  bool has_hub() override { return hub; }
  QString selected_id() override { return selected; }
  QString selected_script_id() override { return script; }
  bool has_script_clipboard() override { return script_clip; }
  QString script_parent_id(const QString&) override { return script_parent; }
  bool has_model_ops() override { return ops; }
  QStringList selected_block_ids() override { return explorer_blocks; }
  QString selected_entity_id() override { return entity; }
  QStringList selected_entity_ids() override { return entities; }
  void selected_mixed_targets(QStringList& e, QStringList& b) override { e = mixed_entities; b = mixed_blocks; }
  // A given primary yields only itself; an empty one yields the whole preset selection. The turn
  // test has "b1" selected and still expects "b1,b2", which can come out only if the hotkeys ask
  // with an empty primary.
  QStringList selection_ids(const QString& primary) override { return primary.isEmpty() ? selection : QStringList{primary}; }
  bool has_model_in_clipboard() override { return model_clip; }
  bool has_block_in_clipboard() override { return block_clip; }
  // The bar parts the primary id from the list, so "copy_selection b1|" means that an empty list
  // was passed, not that the list is missing.
  void copy_selection(const QString& p, const QStringList& ids) override { note("copy_selection " + p + "|" + ids.join(',')); }
  void cut_selection(const QString& p, const QStringList& ids) override { note("cut_selection " + p + "|" + ids.join(',')); }
  void duplicate_selection(const QString& p, const QStringList& ids) override {
    note("duplicate_selection " + p + "|" + ids.join(','));
  }
  void copy_model(const QString& id) override { note("copy_model " + id); }
  void cut_model(const QString& id) override { note("cut_model " + id); }
  void paste_model() override { note("paste_model"); }
  void delete_model(const QString& id) override { note("delete_model " + id); }
  void remove_selection(const QString& p) override { note("remove_selection " + p); }
  void duplicate_models(const QStringList& ids) override { note("duplicate_models " + ids.join(',')); }
  void duplicate_mixed(const QStringList& e, const QStringList& b) override {
    note("duplicate_mixed " + e.join(',') + "|" + b.join(','));
  }
};

// GoogleTest builds a new fixture for each test, so the log, the host's fields and the held key
// never carry over from one test to another.
class Hotkeys : public ::testing::Test {
protected:
  Hotkeys() { keys.init(&host); }
  // Returns handle_key's own answer, true when the key is taken. With repeat set, the event is
  // marked as an auto-repeat, as when a key stays down.
  bool press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false) {
    QKeyEvent e(QEvent::KeyPress, key, mods, QString(), repeat);
    return keys.handle_key(&e);
  }
  // The commands run, the camera lock left out.
  QStringList commands() const {
    // Filters a copy, so host.log keeps its "lock" entries for the tests that count them.
    QStringList out = host.log;
    out.removeAll("lock");
    return out;
  }
  // Declared before keys because keys holds a pointer to it: members are destroyed in reverse
  // order, so the host outlives the hotkeys.
  FakeHost host;
  EditorHotkeys keys;
};

// One row of the key table: want is the complete list of commands expected, and an empty list
// means that the key is taken without any command.
struct KeyCase {
  int key;
  Qt::KeyboardModifiers mods;
  QStringList want;
};

// Nothing is selected here. That is why Delete logs nothing, not even the question to the
// explorer, which the delete test sees once an id is selected.
TEST_F(Hotkeys, TheKeyTableRunsOneCommandPerPressAndTakesItsKeysEvenWhenNothingHappens) {
  const Qt::KeyboardModifiers C = Qt::ControlModifier, S = Qt::ShiftModifier, A = Qt::AltModifier;
  const KeyCase cases[] = {
      {Qt::Key_Z, C, {"undo"}},
      {Qt::Key_Z, C | A, {"undo"}},
      {Qt::Key_Z, C | S, {"redo"}},
      {Qt::Key_Y, C, {"redo"}},
      {Qt::Key_Y, C | S, {"redo"}},
      {Qt::Key_R, C, {"rotate s 0 90 0"}},
      {Qt::Key_T, C, {"rotate s 90 0 0"}},
      {Qt::Key_F, Qt::NoModifier, {"focus"}},
      // Taken, nothing done.
      {Qt::Key_Z, Qt::NoModifier, {}},
      {Qt::Key_C, Qt::NoModifier, {}},
      {Qt::Key_D, Qt::NoModifier, {}},
      {Qt::Key_F, S, {}},
      {Qt::Key_F, C, {}},
      {Qt::Key_F2, Qt::NoModifier, {}},
      {Qt::Key_Delete, Qt::NoModifier, {}},
      {Qt::Key_G, C, {}},
      {Qt::Key_U, C, {}},
      {Qt::Key_Backspace, Qt::NoModifier, {}},
  };
  // The rows share one EditorHotkeys, so the log is cleared before each press; otherwise a row
  // would also see the commands of the rows above it.
  for (const KeyCase& c : cases) {
    host.log.clear();
    EXPECT_TRUE(press(c.key, c.mods)) << c.key;
    EXPECT_EQ(commands(), c.want) << c.key << " " << int(c.mods);
  }
  host.log.clear();
  // Keys outside the table are left for others. The raw log is checked instead of commands(), so
  // even a camera lock for Ctrl+S would fail here.
  EXPECT_FALSE(press(Qt::Key_W));
  EXPECT_FALSE(press(Qt::Key_S, C));
  EXPECT_TRUE(host.log.isEmpty());
}

TEST_F(Hotkeys, ReleasesAndRepeatsAreNeverTaken) {
  EXPECT_TRUE(press(Qt::Key_Z, Qt::ControlModifier));
  // The five repeats are refused and add nothing, so holding Ctrl+Z undoes one step, as the single
  // "undo" at the end shows.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(press(Qt::Key_Z, Qt::ControlModifier, true));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(keys.handle_key(&release));
  EXPECT_EQ(commands(), QStringList{"undo"});
}

TEST_F(Hotkeys, EscapeAndAMissingHubOrRoot) {
  // Escape is answered before the hub is looked at, so picks can be cancelled without one. Other
  // keys are refused without a hub and must not be remembered as held.
  host.hub = false;
  EXPECT_TRUE(press(Qt::Key_Escape));
  EXPECT_EQ(host.log, QStringList{"cancel_picks"});
  EXPECT_FALSE(press(Qt::Key_Z, Qt::ControlModifier));
  EXPECT_FALSE(press(Qt::Key_Delete));
  EXPECT_EQ(keys._held_key, 0);

  host.hub = true;
  // Escape counts as taken only if cancel_picks reports that there was something to cancel.
  host.picks = false;
  EXPECT_FALSE(press(Qt::Key_Escape));

  // No init was called, so there is no host to ask; the key has to be refused before any host
  // call.
  EditorHotkeys bare;
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  EXPECT_FALSE(bare.handle_key(&esc));
}

TEST_F(Hotkeys, CtrlCommandKeysLockTheCameraAndThePressIsHeldUntilFocusGoes) {
  press(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(host.log.count("lock"), 1);
  // Plain keys add no lock, so the count stays at one, but each press still replaces the held key:
  // after C, F and Z it is Z.
  press(Qt::Key_F);
  press(Qt::Key_Z);
  EXPECT_EQ(host.log.count("lock"), 1);
  EXPECT_EQ(keys._held_key, Qt::Key_Z);
  keys.clear_held();
  EXPECT_EQ(keys._held_key, 0);
}

// The fields pile up from step to step, so each new one has to win over those already set: several
// models over one, a mixed selection over models, a script over everything.
TEST_F(Hotkeys, CopyCutAndDuplicateTakeTheFirstCaseThatApplies) {
  host.selected = "b1";
  // Nothing else: the hub's selection.
  press(Qt::Key_C, Qt::ControlModifier);
  press(Qt::Key_X, Qt::ControlModifier);
  press(Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(commands(), QStringList({"copy_selection b1|", "cut_selection b1|", "duplicate_selection b1|"}));

  host.log.clear();
  // The explorer's rows win over the hub's "b1", and the first of them becomes the primary id:
  // "copy_selection e1|e1,e2".
  host.explorer_blocks = {"e1", "e2"};
  press(Qt::Key_C, Qt::ControlModifier);
  press(Qt::Key_D, Qt::ControlModifier);
  host.entity = "M";
  host.explorer_blocks.clear();
  press(Qt::Key_X, Qt::ControlModifier);
  host.entities = {"M", "N"};
  press(Qt::Key_D, Qt::ControlModifier);
  host.mixed_entities = {"M"};
  host.mixed_blocks = {"b9"};
  press(Qt::Key_D, Qt::ControlModifier);
  host.script = "S1";
  press(Qt::Key_C, Qt::ControlModifier);
  press(Qt::Key_X, Qt::ControlModifier);
  press(Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(commands(), QStringList({"copy_selection e1|e1,e2", "duplicate_selection e1|e1,e2", "cut_model M",
                                     "duplicate_models M,N", "duplicate_mixed M|b9", "script_copy S1", "script_cut S1",
                                     "script_duplicate S1"}));
}

// Each clipboard is added while the earlier ones stay full, so every further press proves that the
// newly filled one is preferred. The first press, with all of them empty, runs nothing.
TEST_F(Hotkeys, PasteOrderIsScriptThenModelThenBlocks) {
  press(Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(commands().isEmpty());
  host.block_clip = true;
  press(Qt::Key_V, Qt::ControlModifier);
  host.model_clip = true;
  press(Qt::Key_V, Qt::ControlModifier);
  host.script_clip = true;
  press(Qt::Key_V, Qt::ControlModifier);
  // Beside the selected script.
  host.script = "S1";
  // The parent is passed on only with a script selected. The press before this one logs
  // "script_paste " with an empty parent, the trailing space being part of the expected text.
  host.script_parent = "P";
  press(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(commands(), QStringList({"block_paste", "paste_model", "script_paste ", "script_paste P"}));
}

// Three presses give five entries, 2 + 2 + 1: the explorer is asked first each time, and only its
// false answer lets the model or the selection be deleted.
TEST_F(Hotkeys, DeleteTriesTheExplorerRowsThenTheModelThenTheSelection) {
  host.selected = "b1";
  press(Qt::Key_Delete);
  host.entity = "M";
  press(Qt::Key_Delete);
  host.explorer_deletes = true;
  press(Qt::Key_Delete);
  EXPECT_EQ(commands(), QStringList({"delete_from_explorer", "remove_selection b1", "delete_from_explorer",
                                     "delete_model M", "delete_from_explorer"}));
}

TEST_F(Hotkeys, GroupingRenameAndTurnsFollowTheSelection) {
  host.selected = "b1";
  press(Qt::Key_G, Qt::ControlModifier);
  press(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
  press(Qt::Key_U, Qt::ControlModifier);
  press(Qt::Key_F2);
  host.selection = {"b1", "b2"};
  press(Qt::Key_R, Qt::ControlModifier);
  // Six presses but five commands: with no ids left to turn, the last Ctrl+R calls nothing on the
  // host.
  host.selection.clear();
  press(Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(commands(), QStringList({"group", "group_to_folder", "ungroup", "rename b1", "rotate b1,b2 0 90 0"}));
}

TEST_F(Hotkeys, WithoutModelCommandsTheCommandKeysAreTakenAndDoNothing) {
  host.ops = false;
  host.selected = "b1";
  // A filled clipboard and a selected id would give paste, copy and delete something to do, so the
  // empty log is due to the absent model commands alone.
  host.block_clip = true;
  for (int key : {Qt::Key_C, Qt::Key_X, Qt::Key_V, Qt::Key_D, Qt::Key_R}) EXPECT_TRUE(press(key, Qt::ControlModifier));
  EXPECT_TRUE(press(Qt::Key_Delete));
  EXPECT_TRUE(commands().isEmpty());
}

}  // namespace
