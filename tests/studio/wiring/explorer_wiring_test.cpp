/*
 * Drives the Studio's root through the explorer's signals, the selection handlers and the picks,
 * then reads the result from the hub, the world model, the console and recording fakes. The
 * fixture opens a root and gathers the ids of the blocks it starts with. A fake set into one of
 * the root's slots sees only the calls made after that, so it goes in before the action it
 * watches. A pick takes two calls: starting it fills a _picking_ field, and a later block or
 * cancel ends it and empties that field.
 */
#include "editor_model/game_main.h"
#include "engine/scene/mesh_node.h"
#include "studio/layout.h"
#include "studio/panels/properties_panel.h"
#include "studio/panels/scene_explorer.h"
#include "studio/root_rig.h"
#include "support/console_capture.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Records what the controller shows, one line per page.
class PageSpy : public QObject, public PropertiesView {
public:
  // Tests mostly compare the whole list, so a page shown twice or in the wrong order fails just
  // like a missing one.
  QStringList pages;
  void show_block_props(engine::MeshNode* b) override {
    pages << QStringLiteral("block ") + (b ? b->get_meta(QStringLiteral("id")).toString() : QStringLiteral("null"));
  }
  void show_entity_props(const QString& id, const QString& name, const QString& parent) override {
    pages << QStringLiteral("entity %1 %2 [%3]").arg(id, name, parent);
  }
  void show_lighting_props(double hour) override { pages << QStringLiteral("lighting %1").arg(hour); }
  // The line starts with the component's Type in lower case, so a Light is recorded as "light" and
  // its id. That tells it apart from the "entity" lines.
  void show_component_props(const QString& id, const QVariantMap& data) override {
    pages << data.value(QStringLiteral("Type")).toString().toLower() + QLatin1Char(' ') + id;
  }
  void _set_multi_mode(const QStringList& ids) override { pages << QStringLiteral("multi ") + ids.join(','); }
  void clear_selection_ui() override { pages << QStringLiteral("empty"); }
};

// Keeps the last state only and no history. A test that wants to prove a hide must first make
// shown non-empty.
class GizmoSpy : public QObject, public TransformBarDelegate {
public:
  QString shown;  // the Light the gizmo is shown for, "" when hidden
  void show_light_gizmo(const QString& id, const QVariantMap&) override { shown = id; }
  void hide_light_gizmo() override { shown.clear(); }
};

// Keeps the completion of each chunked rebuild for the test to run.
class ChunkedTree : public QObject, public ExplorerView {
public:
  // A rebuild counts as running until its entry here is called, so a test decides how long it
  // lasts and what is asked meanwhile.
  QList<std::function<void()>> pending;
  // Compares the text of op and not its address, and claims no operation but the chunked rebuild.
  bool offers(const char* op) const override { return QByteArray(op) == "update_all_chunked"; }
  void update_all_chunked(const QVariantList&, const QVariantList&, const BlockList&, std::function<void()> done) override {
    pending << std::move(done);
  }
};

}  // namespace

// Over the root without its 3D view or menus.
class ExplorerWiring : public RootRig {
protected:
  void SetUp() override {
    RootRig::SetUp();
    // The capture has to exist before open(), or the lines printed while the root is built would
    // be missed.
    startup = std::make_unique<zvtest::ConsoleCapture>();
    studio = open();
    ASSERT_NE(studio, nullptr);
    hub = studio->connector_ref.data();
    ASSERT_NE(hub, nullptr);
    gm = studio->_get_game_main();
    ASSERT_NE(gm, nullptr);
    for (const auto& b : hub->get_blocks()) ids << b->get_meta(QStringLiteral("id")).toString();
    // The tests index up to ids[5], so fewer than six starting blocks must stop them here.
    ASSERT_GE(ids.size(), 6);
  }
  // Null when the slot holds another kind of view, such as ChunkedTree.
  SceneExplorer* tree() const { return dynamic_cast<SceneExplorer*>(studio->my_explorer.get()); }
  // The recording page in place of the real panel.
  PageSpy* spy_pages() {
    auto* spy = new PageSpy();
    // The root becomes the parent and deletes the spy with itself, so a test may use the returned
    // pointer while studio lives and must not delete it.
    spy->setParent(studio);
    studio->properties_panel.set(spy);
    return spy;
  }
  EditorUIBuilder* studio = nullptr;
  Connector* hub = nullptr;
  GameMain* gm = nullptr;
  QStringList ids;
  std::unique_ptr<zvtest::ConsoleCapture> startup;
};

TEST_F(ExplorerWiring, BuildsTheSearchFieldTreeAndPanelInTheExplorerPanel) {
  EXPECT_EQ(startup->count(QStringLiteral("SceneExplorer created with block_selected signal")), 1);
  QWidget* panel = studio->layout->explorer_panel;
  const QList<QLineEdit*> fields = panel->findChildren<QLineEdit*>(QStringLiteral("ExplorerSearchEdit"));
  ASSERT_EQ(fields.size(), 1);
  QLineEdit* search = fields.first();
  EXPECT_EQ(search->placeholderText(), QStringLiteral("Search explorer..."));
  EXPECT_TRUE(search->isClearButtonEnabled());
  EXPECT_EQ(search->geometry().top(), 28);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. The field spans 28 to 52,
  // and the tree starts 4 below it at 56. The right margin is reckoned with a - 1 for the same
  // reason.
  EXPECT_EQ(search->geometry().bottom() + 1, 52);
  EXPECT_EQ(search->geometry().left(), 5);
  SceneExplorer* ex = tree();
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(ex->parentWidget(), panel);
  EXPECT_EQ(ex->geometry().top(), 56);
  EXPECT_EQ(panel->width() - ex->geometry().right() - 1, 5);
  EXPECT_EQ(panel->findChildren<SceneExplorer*>().size(), 1);
  EXPECT_EQ(hub->explorer(), static_cast<ExplorerView*>(ex));
  EXPECT_NE(dynamic_cast<PropertiesPanel*>(studio->properties_panel.get()), nullptr);
  EXPECT_NE(studio->clipboard_ops.get(), nullptr);

  // Each request reaches its handler once.
  PageSpy* spy = spy_pages();
  Q_EMIT ex->lighting_selected();
  Q_EMIT ex->block_selected(ids[0]);
  EXPECT_EQ(spy->pages, (QStringList{QStringLiteral("lighting %1").arg(hub->get_time_of_day()),
                                     QStringLiteral("block ") + ids[0]}));
}

TEST_F(ExplorerWiring, ABlockRowSelectsThatBlockAloneAndShowsItsPage) {
  PageSpy* spy = spy_pages();
  auto* gizmo = new GizmoSpy();
  gizmo->setParent(studio);
  studio->transform_bar.set(gizmo);
  // Starts from two selected blocks and a gizmo marked as shown, so the handler has something to
  // clear in both.
  hub->set_multi_selection({ids[1], ids[2]});
  gizmo->shown = QStringLiteral("L");
  studio->_on_block_selected(ids[0]);
  EXPECT_TRUE(gizmo->shown.isEmpty());
  EXPECT_EQ(hub->get_selected_id(), ids[0]);
  EXPECT_TRUE(hub->get_multi_selection().isEmpty());
  EXPECT_EQ(spy->pages, QStringList{QStringLiteral("block ") + ids[0]});
  // Not clicked in the tree: the row is found and selected.
  EXPECT_EQ(tree()->get_raw_selected_ids(), QStringList{ids[0]});

  zvtest::ConsoleCapture console;
  // An id that no block has must end in a console line and not in a crash.
  studio->_on_block_selected(QStringLiteral("no-such-block"));
  EXPECT_TRUE(console.has(QStringLiteral("❌ get_selected_block returned null for no-such-block")));
}

TEST_F(ExplorerWiring, EntityPagesFollowTheTypeAndTheLightGizmoTheLightPage) {
  PageSpy* spy = spy_pages();
  auto* gizmo = new GizmoSpy();
  gizmo->setParent(studio);
  studio->transform_bar.set(gizmo);
  // The bracket in an entity's page line is the parent's name, so the parent gets one the test
  // knows.
  gm->rename_block(gm->get_block_by_id(ids[0]), QStringLiteral("Door"));
  const QString touch = gm->add_entity(QStringLiteral("TouchDetector"), QString(), ids[0]).value("Id").toString();
  const QString light = gm->add_entity(QStringLiteral("Light"), QString(), ids[0]).value("Id").toString();
  const QString model = gm->group_blocks({ids[1], ids[2]});
  // With its name emptied the model falls back to its type, which is why its page line reads
  // "Model".
  gm->rename_entity(model, QString());
  ASSERT_FALSE(model.isEmpty());

  studio->_on_entity_selected(light);
  EXPECT_EQ(gizmo->shown, light);
  studio->_on_entity_selected(touch);
  EXPECT_TRUE(gizmo->shown.isEmpty());
  studio->_on_entity_selected(light);
  // Lighting is no entity, yet its page must hide the gizmo that the light's row brought up just
  // before.
  studio->_on_lighting_selected();
  EXPECT_TRUE(gizmo->shown.isEmpty());
  studio->_on_entity_selected(model);
  EXPECT_EQ(spy->pages, (QStringList{QStringLiteral("light ") + light,
                                     QStringLiteral("entity %1 TouchDetector [Door]").arg(touch),
                                     QStringLiteral("light ") + light,
                                     QStringLiteral("lighting %1").arg(hub->get_time_of_day()),
                                     QStringLiteral("entity %1 Model []").arg(model)}));
  // A model selects its blocks as one group; a component is outlined alone.
  EXPECT_EQ(hub->get_selected_id(), ids[1]);
  studio->_on_entity_selected(light);
  EXPECT_TRUE(hub->get_selected_id().isEmpty());

  // A new component goes on the last container, unless it has gone since.
  EXPECT_EQ(studio->_selected_target_for_light(), model);
  gm->delete_entity(model);
  EXPECT_EQ(studio->_selected_target_for_light(), QString());
}

TEST_F(ExplorerWiring, MultiSelectionExpandsModelRowsAndKeepsTheRowsPicked) {
  PageSpy* spy = spy_pages();
  const QString model = gm->group_blocks({ids[1], ids[2]});
  // The model was made in the world directly, so the tree is refreshed before a row for it can be
  // selected.
  studio->_refresh_after_world_change();
  const QStringList members = gm->get_entity_member_ids(model);
  // "E:" marks an entity's row, and a bare id is a block. The two rows become three blocks in the
  // hub, the model's two members and then ids[4], while the tree keeps the two rows.
  studio->_on_multi_selected({QStringLiteral("E:") + model, ids[4]});
  EXPECT_EQ(hub->get_multi_selection(), members + QStringList{ids[4]});
  QStringList rows = tree()->get_raw_selected_ids();
  // Both lists are sorted, because which rows stay selected matters here and their order does not.
  rows.sort();
  QStringList expected{QStringLiteral("E:") + model, ids[4]};
  expected.sort();
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(spy->pages.last(), QStringLiteral("multi ") + (members + QStringList{ids[4]}).join(','));
}

TEST_F(ExplorerWiring, ThePageOfTheHubsSelection) {
  PageSpy* spy = spy_pages();
  const QString model = gm->group_blocks({ids[1], ids[2]});
  // With this set, a selection that is exactly a model's members shows the model's page. The next
  // case, two blocks outside that model, shows the page for several.
  hub->edits().selection().whole_model = true;
  struct Case {
    QStringList selection;
    QString page;
  };
  const QList<Case> cases{
      {gm->get_entity_member_ids(model), QStringLiteral("entity %1 %2 []").arg(model, gm->get_object_name(model))},
      {{ids[4], ids[5]}, QStringLiteral("multi %1,%2").arg(ids[4], ids[5])},
      {{}, QStringLiteral("empty")},
      {{ids[4]}, QStringLiteral("block ") + ids[4]},
  };
  for (const Case& c : cases) {
    if (c.selection.size() == 1) hub->select_block(c.selection.first(), false);
    else hub->set_multi_selection(c.selection);
    studio->_refresh_properties_for_selection();
    // Only the last line is read, so a page shown while the selection itself was being made does
    // not matter.
    EXPECT_EQ(spy->pages.last(), c.page) << c.selection.join(',').toStdString();
  }
}

TEST_F(ExplorerWiring, AChunkedRebuildAskedDuringOneRunsAfterItWithTheLatestFocus) {
  PageSpy* spy = spy_pages();
  auto* fake = new ChunkedTree();
  fake->setParent(studio);
  studio->my_explorer.set(fake);
  const QString a = gm->add_entity(QStringLiteral("Model"), QStringLiteral("A")).value("Id").toString();
  const QString b = gm->add_entity(QStringLiteral("Model"), QStringLiteral("B")).value("Id").toString();
  zvtest::ConsoleCapture console;
  // The first request starts a rebuild, and the next two arrive while it runs. They are folded
  // into one follow-up that keeps the latest focus, so a single entry is pending and the pages are
  // A once, then B.
  studio->_refresh_after_world_change(a, true);
  studio->_refresh_after_world_change(a, true);
  studio->_refresh_after_world_change(b, true);
  ASSERT_EQ(fake->pending.size(), 1);
  // takeFirst() removes the entry before it is called. The order matters, because finishing one
  // rebuild starts the next, which appends to the same list.
  fake->pending.takeFirst()();
  EXPECT_TRUE(console.has(QStringLiteral("[PERF] EditorUIBuilder: entity_select_after_import_ms=")));
  ASSERT_EQ(fake->pending.size(), 1);
  fake->pending.takeFirst()();
  EXPECT_TRUE(fake->pending.isEmpty());
  EXPECT_EQ(spy->pages, (QStringList{QStringLiteral("entity %1 A []").arg(a), QStringLiteral("entity %1 B []").arg(b)}));
}

// --- picks

TEST_F(ExplorerWiring, AWeldPickRefusesAnEmptyModelAndTakesABlockInOneStep) {
  const QString weld = gm->add_entity(QStringLiteral("Weld"), QString(), ids[0]).value("Id").toString();
  const QString empty = gm->add_entity(QStringLiteral("Model"), QStringLiteral("Empty")).value("Id").toString();
  studio->_on_entity_selected(weld);
  // Selected before the pick so that the end of the test can check that picking ids[1] did not
  // change the selection.
  hub->select_block(ids[3], false);
  zvtest::ConsoleCapture console;
  // Starting the weld pick replaces the running parent pick without a cancel message, so the
  // console has no 🚫 line.
  studio->_start_parent_pick(ids[5]);
  studio->_start_weld_pick(weld, QStringLiteral("C0"));
  EXPECT_TRUE(console.has(QStringLiteral("👆 Click a block to set Weld C0 (Esc — cancel)")));
  EXPECT_TRUE(studio->_picking_parent_for.isEmpty());
  EXPECT_FALSE(console.has(QStringLiteral("🚫")));

  // A model without blocks gives the weld nothing to hold. It is refused with a message, and the
  // pick stays open for another try.
  studio->_on_entity_selected(empty);
  EXPECT_TRUE(console.first(QStringLiteral("Weld:")).endsWith(QStringLiteral("Weld: choose a block or a model that contains blocks")));
  EXPECT_EQ(studio->_picking_weld_for, weld);
  // A script row acts as usual and leaves the pick.
  Q_EMIT tree()->script_selected(QStringLiteral("s1"));
  EXPECT_EQ(studio->_picking_weld_for, weld);

  EXPECT_TRUE(studio->_handle_pick_target(ids[1]));
  EXPECT_EQ(gm->get_entity(weld).value("C0").toString(), ids[1]);
  EXPECT_EQ(console.count(QStringLiteral("↩️ Undo begin: weld")), 1);
  EXPECT_TRUE(studio->_picking_weld_for.isEmpty());
  EXPECT_EQ(hub->get_selected_id(), ids[3]);
  // The pick ended with the target before, so another target is not taken and the call returns
  // false.
  EXPECT_FALSE(studio->_handle_pick_target(ids[2]));
}

// What each pick takes and says is the pick rules' own test; here the root
// ends the running pick with a block row and cancels it.
TEST_F(ExplorerWiring, ABlockRowEndsTheRunningPickAndTheRootCancelsIt) {
  const QString c = gm->group_blocks({ids[1], ids[2]});
  // Nests c inside d, so the outermost model of ids[1] is d although its direct group is c.
  const QString d = gm->group_blocks({QStringLiteral("E:") + c});
  const QString other = gm->group_blocks({ids[3], ids[4]});
  ASSERT_EQ(gm->get_root_entity_id(ids[1]), d);
  ASSERT_FALSE(other.isEmpty());
  zvtest::ConsoleCapture console;
  studio->_start_parent_pick(ids[0]);
  studio->_on_block_selected(ids[1]);
  EXPECT_EQ(gm->get_root_entity_id(ids[0]), d);
  EXPECT_FALSE(console.has(QStringLiteral("Undo begin")));
  EXPECT_TRUE(studio->_picking_parent_for.isEmpty());

  const QVariant before = gm->get_entity(c).value("PrimaryPart");
  studio->_start_primary_pick(c);
  // ids[3] belongs to the other group and cannot be the primary part of c. PrimaryPart stays as it
  // was, but unlike the refused weld target this one ends the pick.
  studio->_on_block_selected(ids[3]);
  EXPECT_EQ(gm->get_entity(c).value("PrimaryPart"), before);
  EXPECT_TRUE(studio->_picking_primary_for.isEmpty());

  // With no pick running a cancel says nothing. The next one ends a real pick and prints its line
  // once.
  studio->_cancel_picks();
  EXPECT_FALSE(console.has(QStringLiteral("🚫")));
  studio->_start_parent_pick(ids[0]);
  studio->_cancel_picks();
  EXPECT_EQ(console.count(QStringLiteral("🚫 Parent pick cancelled")), 1);
  EXPECT_TRUE(studio->_picking_parent_for.isEmpty());
  zvtest::pump_frames(2);
}

TEST_F(ExplorerWiring, WithoutTheClipboardCommandsTheControllerKeepsItsOwnWeldPick) {
  const QString weld = gm->add_entity(QStringLiteral("Weld"), QString(), ids[0]).value("Id").toString();
  // Both slots are emptied, so the pick has to start, take a block and write C1 with neither the
  // panel nor the clipboard commands there.
  studio->properties_panel.reset();
  studio->clipboard_ops.reset();
  studio->_start_weld_pick(weld, QStringLiteral("C1"));
  EXPECT_EQ(studio->_picking_weld_field, QStringLiteral("C1"));
  EXPECT_TRUE(studio->_handle_pick_target(ids[2]));
  EXPECT_EQ(gm->get_entity(weld).value("C1").toString(), ids[2]);
  EXPECT_TRUE(studio->_picking_weld_for.isEmpty());
}
