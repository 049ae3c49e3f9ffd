/*
 * Runs the curve maker panel against a real hub and world through the fixture's host, from field
 * edits and button clicks to the blocks that result. A typical test loads a world, picks blocks,
 * opens the panel, presses Build or Build all, and finds the copies by comparing the ids before
 * and after. It then checks their places, the selection left behind, the status text, the undo
 * bracket and what the edits door announced. After a build the copies become the selection, and a
 * kept pivot lets the next press continue the same circle.
 */
#include "studio/curve/curve_fixture.h"

#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"

#include <QSet>
#include <QWheelEvent>
#include <gmock/gmock.h>

using engine::vec3;

namespace {

MATCHER_P(Near, v, "") { return glm::length(arg - v) < 2e-3f; }

const QVariantList PILLAR{cube("Pillar", 0.0, 0.5, 0.0)};

}  // namespace

TEST_F(CurveTest, PanelStartsWithItsDefaultsAndDocksOnTheRight) {
  load(PILLAR);
  open();
  EXPECT_TRUE(panel->isVisible());
  // The panel is 318 wide and keeps 12 free at the top, right and bottom, so its left edge is at
  // 1000 - 12 - 318 = 670.
  EXPECT_EQ(panel->geometry(), QRect(1000 - 12 - 318, 12, 318, 700 - 24));
  view->resize(1200, 800);
  QApplication::processEvents();
  EXPECT_EQ(panel->geometry(), QRect(1200 - 12 - 318, 12, 318, 800 - 24));
  EXPECT_EQ(panel->title_label->text(), "Curve");
  EXPECT_EQ(panel->close_button->text(), "×");
  EXPECT_EQ(panel->build_all_button->text(), "Build all [24]");
  EXPECT_EQ(panel->build_button->text(), "Build");
  EXPECT_EQ(panel->dial_label->text(), "15°");
  EXPECT_TRUE(panel->direction_buttons[curve::FRONT]->isChecked());
  // isVisibleTo asks whether the box would show inside the panel, so the answer does not depend on
  // the window itself being on screen.
  EXPECT_FALSE(panel->custom_box->isVisibleTo(panel));
  QStringList heads;
  for (QPushButton* h : panel->section_heads) heads << h->text();
  EXPECT_EQ(heads, QStringList({"▾ Direction", "▾ Angle", "▾ Control", "▾ Shape"}));
  panel->section_heads[1]->click();
  EXPECT_EQ(panel->section_heads[1]->text(), "▸ Angle");
  EXPECT_FALSE(panel->dial->isVisibleTo(panel));
  for (QWidget* w : std::initializer_list<QWidget*>{panel->build_button, panel->flip_check, panel->axis_list,
                                                     panel->direction_buttons[0]}) {
    EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
  }
  // The wheel over a list scrolls the column instead of changing the list.
  QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(0, -120), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(panel->alignment_list, &wheel);
  EXPECT_EQ(panel->alignment_list->currentIndex(), curve::OUTSIDE);
  panel->direction_buttons[curve::FRONT]->click();  // the pressed one stays pressed
  EXPECT_TRUE(panel->direction_buttons[curve::FRONT]->isChecked());
  panel->direction_buttons[curve::CUSTOM]->click();
  EXPECT_TRUE(panel->custom_box->isVisibleTo(panel));
  EXPECT_FALSE(panel->direction_buttons[curve::FRONT]->isChecked());
}

TEST_F(CurveTest, AngleFieldAndDialFollowEachOther) {
  load(PILLAR);
  open();
  // The angle is held to 0..180 before copies are counted, so 200 gives 360 / 180 = 2. Text
  // without a number reads as 0 and gives one copy. Only the label rounds to whole degrees, as
  // 22.5 shows 23°.
  const struct {
    const char* text;
    const char* build_all;
    const char* shown;
  } cases[] = {{"7", "Build all [52]", "7°"},    {"5", "Build all [64]", "5°"},   {"180", "Build all [2]", "180°"},
               {"abc", "Build all [1]", "0°"},    {"200", "Build all [2]", "180°"}, {"22.5", "Build all [16]", "23°"},
               {"", "Build all [1]", "0°"}};
  for (const auto& c : cases) {
    panel->angle_field->setText(QString::fromUtf8(c.text));
    EXPECT_EQ(panel->build_all_button->text(), c.build_all) << c.text;
    EXPECT_EQ(panel->dial_label->text(), QString::fromUtf8(c.shown)) << c.text;
  }
  panel->angle_field->setText("200");
  // The typed text stays as it is although the dial stops at 180. This relies on the dial not
  // signalling when it is set from code, because its signal would write 180 back over the text.
  EXPECT_EQ(panel->angle_field->text(), "200");
  EXPECT_DOUBLE_EQ(panel->dial->angle(), 180.0);

  // A drag writes the rounded value into the field as the panel's own write.
  Q_EMIT panel->dial->angle_changed(22.6);
  EXPECT_EQ(panel->angle_field->text(), "23");
  EXPECT_EQ(panel->dial_label->text(), "23°");
  EXPECT_EQ(panel->build_all_button->text(), "Build all [16]");
}

TEST_F(CurveTest, SelectionLineFollowsTheSelection) {
  QVariantMap light{{"Id", "L"}, {"Name", "Lamp"}, {"Type", "Light"}, {"ParentId", ""}};
  load({cube("Pillar", 0.0, 0.5, 0.0), cube("a", 3, 0.5, 0), cube("b", 5, 0.5, 0), cube("c", 7, 0.5, 0),
        cube("k", 0, 0.5, 6, "Arch"), cube("k2", 1, 0.5, 6, "Arch")},
       {model("Arch"), light});
  open();
  EXPECT_EQ(selection(), "Select a block or model");
  EXPECT_EQ(status(), "Each Build adds one rotated copy.");

  pick({"Pillar"});
  // Nothing in the test tells the panel that the hub's selection changed, so the preview is
  // brought up to date by hand after each pick.
  panel->_update_preview(false);
  EXPECT_EQ(selection(), "Selection: Pillar");
  EXPECT_EQ(panel->distance_field->text(), "2.72");
  EXPECT_TRUE(panel->distance_field->isReadOnly());
  panel->auto_distance_check->setChecked(false);
  // Switching the automatic distance off leaves its last value, 2.7157 shown as 2.72, as the
  // starting point for typing.
  EXPECT_EQ(panel->distance_field->text(), "2.72");
  EXPECT_FALSE(panel->distance_field->isReadOnly());

  pick({"a", "b", "c"});
  panel->_update_preview(false);
  EXPECT_EQ(selection(), "Selection: 3 blocks");

  // The flag has to be set before the pick, so that choosing k resolves to the model Arch that
  // holds it.
  hub->edits().selection().whole_model = true;
  pick({"k"});
  panel->_update_preview(false);
  EXPECT_EQ(selection(), "Selection: Arch (whole model)");
  EXPECT_TRUE(panel->whole_model_check->isChecked());
  // The check writes the hub's flag; one block of the model is then itself.
  panel->whole_model_check->setChecked(false);
  EXPECT_FALSE(hub->edits().selection().whole_model);
  EXPECT_EQ(selection(), "Selection: k");

  // A component alone gives nothing, and building says so.
  hub->clear_selection();
  // The light is reached only through the explorer row; the hub itself has no block selected.
  rows.rows = {"L"};
  panel->_update_preview(false);
  EXPECT_EQ(selection(), "Select a block or model");
  const int before = gm()->block_count();
  panel->build_button->click();
  EXPECT_EQ(status(), "Nothing selected.");
  EXPECT_EQ(gm()->block_count(), before);
  // The refusal comes before the undo bracket opens, so a press that builds nothing leaves no
  // empty step in the history.
  EXPECT_TRUE(host->undo_calls.isEmpty());
}

TEST_F(CurveTest, GhostShowsTheNextCopyAndFollowsChanges) {
  load(PILLAR);
  pick({"Pillar"});
  open();
  auto* root = qobject_cast<engine::Node3D*>(hub->find_child(QString::fromLatin1(CurveMaker::PREVIEW_NODE), false));
  ASSERT_TRUE(root);
  // The child order is relied on throughout this suite: 0 is the ghost, 1 the pivot marker.
  ASSERT_EQ(root->child_count(), 2);
  auto* ghost = qobject_cast<engine::MeshNode*>(root->child(0));
  auto* pivot = qobject_cast<engine::MeshNode*>(root->child(1));
  EXPECT_EQ(ghost->mesh(), node("Pillar")->mesh());  // shared, not copied
  EXPECT_THAT(ghost->global_position(), Near(vec3(0.8323f, 0.5f, -0.1096f)));
  EXPECT_THAT(pivot->global_position(), Near(vec3(0.0f, 0.5f, -3.2157f)));
  EXPECT_FALSE(ghost->cast_shadow());
  auto ghost_mat = std::static_pointer_cast<engine::StandardMaterial>(ghost->material_override());
  auto pivot_mat = std::static_pointer_cast<engine::StandardMaterial>(pivot->material_override());
  EXPECT_TRUE(ghost_mat->is_transparent());
  EXPECT_FALSE(ghost_mat->no_depth_test());
  // The marker is drawn through whatever stands in front of it, while the ghost is hidden by
  // nearer objects like a block would be.
  EXPECT_TRUE(pivot_mat->no_depth_test());

  // The timed refresh keeps the ghost while nothing changed...
  panel->_process(0.2);
  EXPECT_EQ(hub->find_child(QString::fromLatin1(CurveMaker::PREVIEW_NODE), false), root);
  // ...and rebuilds it once the source moves, at most every 0.15 s.
  node("Pillar")->set_global_position(vec3(1.0f, 0.5f, 0.0f));
  panel->_process(0.1);
  EXPECT_EQ(panel->preview_root.data(), root);
  // The elapsed time adds up over calls: 0.1 + 0.06 = 0.16 passes the 0.15 s mark.
  panel->_process(0.06);
  EXPECT_NE(panel->preview_root.data(), root);
  // The old root can still be read here because its deletion is only queued. No frame may be
  // pumped between the rebuild and this line.
  EXPECT_TRUE(root->is_queued_for_deletion());

  // Up/Down raises the ghost once.
  panel->rise_field->setText("0.5");
  auto* raised = qobject_cast<engine::MeshNode*>(panel->preview_root->child(0));
  // The pillar's centre is at 0.5 and the rise adds 0.5 to reach 1.0; applied twice it would be
  // 1.5. The edit takes effect at once, without waiting for the timed refresh.
  EXPECT_NEAR(raised->global_position().y, 1.0f, 1e-4f);

  panel->preview_check->setChecked(false);
  EXPECT_EQ(selection(), "Preview off");
  EXPECT_FALSE(panel->preview_root);
  panel->preview_check->setChecked(true);
  EXPECT_TRUE(panel->preview_root);

  panel->close_panel();
  EXPECT_FALSE(panel->isVisible());
  EXPECT_FALSE(panel->preview_root);
  // Well past the refresh interval, a closed panel must still not bring the preview back.
  panel->_process(1.0);
  EXPECT_FALSE(panel->preview_root);
}

TEST_F(CurveTest, CameraMoveRebuildsTheGhostAtTheNextRefresh) {
  load(PILLAR);
  pick({"Pillar"});
  engine::Camera3D* cam = add_camera(vec3(0, 5, 8), vec3(0, 0, 0));
  host->cam = cam;
  open();
  engine::Node3D* root = panel->preview_root;
  // The interval is reached here, but with camera and source unchanged the refresh keeps the
  // ghost.
  panel->_process(0.15);
  EXPECT_EQ(panel->preview_root.data(), root);
  // Only the camera moves, so the rebuild shows that its placement is part of what the refresh
  // compares.
  cam->set_position(vec3(2, 5, 8));
  panel->_process(0.15);
  EXPECT_NE(panel->preview_root.data(), root);
}

TEST_F(CurveTest, BuildAllMakesAFullCircleInOneUndoStep) {
  load(PILLAR);
  pick({"Pillar"});
  open();
  const QStringList before = ids();
  panel->build_all_button->click();
  EXPECT_EQ(status(), "Built 24 copies (1 blocks each).");
  const QStringList made = new_ids(before);
  ASSERT_EQ(made.size(), 24);
  EXPECT_EQ(host->undo_calls, QStringList({"push curve build", "finish"}));
  // The door tells the press once, naming every copy where it ended.
  ASSERT_EQ(host->heard.size(), 1);
  const EditChange& told = host->heard[0];
  EXPECT_EQ(told.label, "curve build");
  // Compared as sets, since the order in which the copies are named is not part of this check.
  EXPECT_EQ(QSet<QString>(told.added.begin(), told.added.end()), QSet<QString>(made.begin(), made.end()));
  EXPECT_TRUE(told.touches(EditChange::Blocks));
  EXPECT_EQ(told.untold, 0);
  EXPECT_THAT(centre(made[0]), Near(vec3(0.8323f, 0.5f, -0.1096f)));
  // 24 steps of 15 degrees make 360, so the last copy has turned all the way round.
  EXPECT_THAT(centre(made[23]), Near(vec3(0.0f, 0.5f, 0.0f)));  // the 24th lies on the source
  // Records follow the nodes.
  EXPECT_NEAR(rec(made[0]).x, 0.8323, 2e-3);
  // The last copy is selected and focused.
  EXPECT_EQ(hub->get_selected_id(), made[23]);
  EXPECT_EQ(rows.rows, QStringList{made[23]});
  EXPECT_EQ(host->refreshes, 0) << "the explorer follows the door's announcement, not a relisting";
  undo();
  // The host takes its snapshot when the bracket opens, so restoring it removes all 24 copies only
  // if the bracket opened before the first one was made.
  EXPECT_EQ(ids(), before);
}

TEST_F(CurveTest, RiseAndAmountBuildStepsAboveEachOther) {
  load(PILLAR);
  pick({"Pillar"});
  open();
  panel->angle_field->setText("90");
  panel->rise_field->setText("0.5");
  QStringList before = ids();
  panel->build_all_button->click();
  QStringList made = new_ids(before);
  ASSERT_EQ(made.size(), 4);
  // Each step adds the rise once more: the centres lie at 1.0, 1.5, 2.0 and 2.5.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(centre(made[i]).y, 0.5 + 0.5 * (i + 1), 1e-4) << i;

  undo();
  // The build had moved the selection to its last copy, which the restored world no longer holds,
  // so the source is picked again.
  pick({"Pillar"});
  panel->rise_field->setText("0");
  panel->angle_field->setText("15");
  panel->amount_spin->setValue(3);
  host->undo_calls.clear();
  before = ids();
  panel->build_button->click();
  made = new_ids(before);
  ASSERT_EQ(made.size(), 3);
  EXPECT_EQ(status(), "Built 3 copies (1 blocks each).");
  EXPECT_EQ(host->undo_calls, QStringList({"push curve build", "finish"}));
  const vec3 pivot(0.0f, 0.5f, -3.2157f);
  for (int i = 0; i < 3; ++i) {
    const vec3 d = centre(made[i]) - pivot;
    // Seen from the pivot the source lies along +Z, so atan2(x, z) is 0 there and grows towards
    // +X. The three copies stand at 15, 30 and 45 degrees.
    EXPECT_NEAR(std::atan2(d.x, d.z) * 180.0 / M_PI, 15.0 * (i + 1), 0.05) << i;
  }
}

TEST_F(CurveTest, RepeatedBuildsWalkAroundOnePivot) {
  load(PILLAR);
  pick({"Pillar"});
  open();
  const vec3 pivot(0.0f, 0.5f, -3.2157f);
  QStringList before = ids();
  // Each press works from the copy the last one selected, so one 15 degree step per press comes to
  // 15, 30 and 45 degrees from the pillar.
  for (int press = 1; press <= 3; ++press) {
    panel->build_button->click();
    EXPECT_EQ(status(), "Built copy 1 block(s).");
    const QStringList made = new_ids(before);
    ASSERT_EQ(made.size(), 1);
    const vec3 d = centre(made[0]) - pivot;
    EXPECT_NEAR(std::atan2(d.x, d.z) * 180.0 / M_PI, 15.0 * press, 0.05) << press;
    EXPECT_NEAR(glm::length(d), 3.2157, 1e-3);  // one radius throughout
    before = ids();
  }
  // The preview shows the step after the last copy.
  auto* ghost = qobject_cast<engine::MeshNode*>(panel->preview_root->child(0));
  const vec3 g = ghost->global_position() - pivot;
  // Three copies are built, so the ghost shows the fourth step: 4 * 15 = 60.
  EXPECT_NEAR(std::atan2(g.x, g.z) * 180.0 / M_PI, 60.0, 0.05);

  // Up/Down keeps the chain; another angle starts a new one.
  panel->rise_field->setText("0.25");
  EXPECT_TRUE(panel->_chain_active);
  panel->angle_field->setText("30");
  EXPECT_FALSE(panel->_chain_active);
}

TEST_F(CurveTest, SeveralLooseBlocksStaySelectedSoTheChainGoesOn) {
  load({cube("a", 0, 0.5, 0), cube("b", 1, 0.5, 0), cube("c", 2, 0.5, 0)});
  pick({"a", "b", "c"});
  open();
  QStringList before = ids();
  panel->build_button->click();
  const QStringList first = new_ids(before);
  ASSERT_EQ(first.size(), 3);
  EXPECT_EQ(status(), "Built copy 3 block(s).");
  // The fixture's explorer keeps only the one id it is told to focus. All three rows remain only
  // if the whole selection is set after the first copy has been focused.
  EXPECT_EQ(rows.rows, first);
  EXPECT_TRUE(rows.calls.contains("focus " + first[0]));
  EXPECT_EQ(selection(), "Selection: 3 blocks");

  const vec3 pivot = panel->_chain_pivot;
  before = ids();
  panel->build_button->click();
  const QStringList second = new_ids(before);
  ASSERT_EQ(second.size(), 3);  // all three copies again, not the first alone
  // A pivot worked out anew from the turned copies could differ, so the chain has to hand on
  // exactly the same point.
  EXPECT_EQ(panel->_chain_pivot, pivot);
  for (int i = 0; i < 3; ++i) {
    const vec3 d0 = centre(QStringList({"a", "b", "c"})[i]) - pivot, d2 = centre(second[i]) - pivot;
    // The blocks lie at different angles from the pivot to begin with, so each copy is measured
    // against its own source. Two presses of 15 degrees make 30.
    EXPECT_NEAR((std::atan2(d2.x, d2.z) - std::atan2(d0.x, d0.z)) * 180.0 / M_PI, 30.0, 0.05) << i;
  }
}

// What rides on a block (a light, a script) is copied with it and named too,
// so nothing of the press is left for the views to find by rereading.
TEST_F(CurveTest, ABlocksLightAndScriptAreToldWithItsCopy) {
  load({cube("a", 0, 0.5, 0)}, {QVariantMap{{"Id", "L"}, {"Type", "Light"}, {"ParentId", "a"}}});
  gm()->add_script("Spin", "a", "print(1)");
  pick({"a"});
  open();
  const QStringList before = ids();
  panel->build_button->click();
  const QStringList made = new_ids(before);
  ASSERT_EQ(made.size(), 1);
  QStringList along;
  for (const QVariant& v : gm()->get_entities()) {
    if (v.toMap().value("ParentId") == made[0]) along << v.toMap().value("Id").toString();
  }
  for (const QVariantMap& script : gm()->get_scripts()) {
    if (script.value("ParentId") == made[0]) along << script.value("Id").toString();
  }
  ASSERT_EQ(along.size(), 2);
  ASSERT_EQ(host->heard.size(), 1);
  // This is a list comparison, so the order counts: the block first, then its light, then its
  // script. The loops above gather entities before scripts to match.
  EXPECT_EQ(host->heard[0].added, QStringList{made[0]} + along);
  EXPECT_EQ(host->heard[0].untold, 0);
}

TEST_F(CurveTest, ModelsAreCopiedWholeAsTopLevelModels) {
  load({cube("p", 0, 0.5, 0, "M"), cube("q", 0, 1.5, 0, "M"), cube("f", 9, 0.5, 9, "F")},
       {model("F"), model("M", "p", "F")});
  // With the flag set, picking the one block q stands for all of M, including p.
  hub->edits().selection().whole_model = true;
  pick({"q"});
  open();
  EXPECT_EQ(selection(), "Selection: M (whole model)");
  const QVariantList entities_before = gm()->get_entities();
  panel->build_all_button->click();
  EXPECT_EQ(status(), "Built 24 copies (2 blocks each).");
  EXPECT_EQ(gm()->get_entities().size(), entities_before.size() + 24);
  int top_level = 0;
  for (const QVariant& v : gm()->get_entities()) {
    const QVariantMap e = v.toMap();
    // Whole records are compared, so the models that were there before are skipped as long as the
    // build left them unchanged.
    if (entities_before.contains(v)) continue;
    // M lies inside F and names p as its primary part. Its copies carry neither, so they stand at
    // the top level and do not point back at a block of the original.
    if (e.value("ParentId").toString().isEmpty() && e.value("PrimaryPart").toString().isEmpty()) ++top_level;
  }
  EXPECT_EQ(top_level, 24);
  // Told once: the copied models and their blocks by id.
  ASSERT_EQ(host->heard.size(), 1);
  // Each copy is one model and two blocks, which makes 24 * 3 = 72 ids. F and its own block are
  // not copied.
  EXPECT_EQ(host->heard[0].added.size(), 24 * 3);
  EXPECT_EQ(host->heard[0].untold, 0);
  EXPECT_TRUE(host->heard[0].touches(EditChange::Entities));
  undo();
  EXPECT_EQ(gm()->get_entities().size(), entities_before.size());
}

TEST_F(CurveTest, AngleZeroStacksCopiesOnTheSource) {
  load(PILLAR);
  pick({"Pillar"});
  open();
  panel->angle_field->setText("");
  panel->rise_field->setText("1");
  const QStringList before = ids();
  // An empty angle reads as 0, so Build all makes one copy. Nothing is turned and only the rise
  // applies: 0.5 + 1 = 1.5.
  panel->build_all_button->click();
  const QStringList made = new_ids(before);
  ASSERT_EQ(made.size(), 1);
  EXPECT_THAT(centre(made[0]), Near(vec3(0.0f, 1.5f, 0.0f)));
}
