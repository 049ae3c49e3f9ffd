/*
 * Calls the hub's selection methods and checks what reaches the outline, the tools and the
 * explorer, which record their calls as short strings such as "unified a,b". The selection is a
 * primary id plus a group of ids; from these the hub outlines the blocks it can find, gives
 * handles to the active tools and mirrors the choice to explorer rows. Some tests write the
 * selection directly to reach a state without the calls that normally lead there. The recorders
 * keep adding up, so a test clears them before the step it wants to see alone. The tests at the
 * end check the row list and the group box without a hub.
 */
#include "studio/hub/selection_fixture.h"
#include "studio/viewport/explorer_ids.h"
#include "studio/viewport/selection_bounds.h"
#include "engine/geometry/primitives.h"
#include "engine/scene/standard_material.h"
#include "support/console_capture.h"
#include "world/block_face_component.h"
#include "world/block_keys.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using engine::vec3;

// The small world used unless a test loads its own. Two blocks in one model and one outside it are
// enough to tell a whole model from a part of it and from a mixed group.
class HubSelectionTest : public SelectionTest {
protected:
  void SetUp() override {
    SelectionTest::SetUp();
    // Model M holds a and b (primary part b); c stands alone.
    load({cube("a", 0, 0.5, 0, "M"), cube("b", 2, 0.5, 0, "M"), cube("c", 0, 0.5, 4)}, {model("M", "b")});
  }
};

TEST_F(HubSelectionTest, SelectBlockIdsKeepsTheCallersListAndFramesTheKnownBlocks) {
  tool("move")->active = true;
  zvtest::ConsoleCapture console;
  hub->select_block_ids({"a", "ghost", "b"}, true);
  EXPECT_EQ(hub->get_selected_id(), "a");
  EXPECT_EQ(hub->get_multi_selection(), (QStringList{"a", "ghost", "b"}));
  // The unknown id stays in the group but is left out of the outline, which can only be drawn
  // around blocks that exist.
  ASSERT_EQ(outline->calls, QStringList{"unified a,b"});
  EXPECT_EQ(outline->last_reference, "b");  // the model's primary part
  // The outline starts as the world-axis box of both blocks.
  ASSERT_TRUE(outline->last_frame);
  // Unit cubes at x 0 and x 2 reach from -0.5 to 2.5, which gives a centre of 1 and a width of 3.
  EXPECT_TRUE(engine::is_equal_approx(outline->last_frame->xf.origin, vec3(1.0f, 0.5f, 0.0f)));
  EXPECT_TRUE(engine::is_equal_approx(outline->last_frame->size, vec3(3.0f, 1.0f, 1.0f)));
  EXPECT_EQ(outline->last_frame->xf.basis, engine::mat3(1.0f));
  // The handles are anchored on the first known block but sized for the group: half of 3 by 1 by
  // 1.
  EXPECT_EQ(tool("move")->calls, QStringList{"center a"});
  EXPECT_TRUE(engine::is_equal_approx(tool("move")->half, vec3(1.5f, 0.5f, 0.5f)));
  EXPECT_TRUE(tool("resize")->calls.isEmpty());  // only the tool that is on
  // Both members given: the model's row stands for them.
  EXPECT_EQ(explorer.calls, QStringList{"ids E:M,ghost"});
  EXPECT_TRUE(console.has("[PERF] Connector.select_block_ids: bounds_ms="));
  EXPECT_TRUE(console.has("ids=3 total_ms="));

  // A first id naming no block is still the primary one.
  explorer.calls.clear();
  // With false as the second argument the explorer is left alone, as the empty call list below
  // shows.
  hub->select_block_ids({"ghost", "c"}, false);
  EXPECT_EQ(hub->get_selected_id(), "ghost");
  EXPECT_EQ(outline->calls.last(), "unified c");
  EXPECT_TRUE(explorer.calls.isEmpty());

  // Nothing known: the selection is cleared.
  hub->select_block_ids({"ghost"}, true);
  // The list was not empty, but no id in it names a block, so ghost does not become the primary id
  // as it did above.
  EXPECT_EQ(hub->get_selected_id(), "");
  EXPECT_TRUE(hub->get_multi_selection().isEmpty());
  EXPECT_EQ(outline->calls.last(), "clear");
}

TEST_F(HubSelectionTest, SelectBlockIdsMirrorsToTheExplorerByWhatItOffers) {
  struct Case {
    QStringList offered;
    QStringList ids;
    QString call;
  };
  // The richest call on offer wins. select_ids takes the whole list; without it select_entity is
  // used if the first id is an entity, as M is; otherwise select_block gets the first id. The
  // block c therefore goes to select_block even where select_entity is offered.
  for (const Case& c : {Case{{"select_ids"}, {"c"}, "ids c"}, Case{{"select_entity"}, {"M", "a"}, "entity M"},
                        Case{{}, {"M", "a"}, "block M"}, Case{{"select_entity"}, {"c"}, "block c"}}) {
    SCOPED_TRACE(c.call.toStdString());
    explorer.offered = c.offered;
    explorer.calls.clear();
    hub->select_block_ids(c.ids, true);
    EXPECT_EQ(explorer.calls, QStringList{c.call});
  }
}

TEST_F(HubSelectionTest, SelectBlockReplacesTheSelectionUnlessTheIdIsInTheGroup) {
  tool("rotate")->active = true;
  hub->select_block("c", false);
  EXPECT_EQ(hub->get_selected_id(), "c");
  EXPECT_EQ(outline->calls, QStringList{"changed c"});
  // The order counts: the tree is first brought to the row, then the row is selected.
  EXPECT_EQ(explorer.calls, (QStringList{"focus c", "block c"}));
  EXPECT_EQ(tool("rotate")->calls, QStringList{"block c"});

  // A click in the explorer tree does not focus the tree again.
  explorer.from_click = true;
  explorer.calls.clear();
  // The row is still selected; only the focus call is left out.
  hub->select_block("a", false);
  EXPECT_EQ(explorer.calls, QStringList{"block a"});

  // keep_multi and an id of the group: only the primary id moves.
  hub->set_multi_selection({"a", "c"});
  // set_multi_selection has just drawn an outline and placed handles. Clearing those records lets
  // the checks below show that select_block adds none.
  outline->calls.clear();
  tool("rotate")->calls.clear();
  hub->select_block("c", true);
  EXPECT_EQ(hub->get_selected_id(), "c");
  EXPECT_EQ(hub->get_multi_selection(), (QStringList{"a", "c"}));
  EXPECT_TRUE(outline->calls.isEmpty());
  EXPECT_TRUE(tool("rotate")->calls.isEmpty());
  // Without keep_multi the group is dropped.
  hub->select_block("c", false);
  EXPECT_TRUE(hub->get_multi_selection().isEmpty());
}

TEST_F(HubSelectionTest, SelectBlockOfAMissingIdKeepsAShownOutline) {
  hub->select_block("c", false);
  zvtest::ConsoleCapture console;
  hub->select_block("gone", false);
  EXPECT_TRUE(console.has("🔍 ❌ Block NOT found for id: gone"));
  // The unknown id becomes the primary one even though no block carries it.
  EXPECT_EQ(hub->get_selected_id(), "gone");  // the outline still shows c
  // With no outline left the selection is cleared.
  outline->outlines = 0;
  // The number of shown outlines decides. It is zero now, so the same call that kept the id above
  // clears the selection.
  hub->select_block("gone", false);
  EXPECT_EQ(hub->get_selected_id(), "");
}

TEST_F(HubSelectionTest, SetMultiSelectionOutlinesOneBlockPlainAndSeveralInTheModelFrame) {
  tool("resize")->active = true;
  hub->set_multi_selection({"ghost", "c"});
  EXPECT_EQ(hub->get_selected_id(), "ghost");
  // One known block gets the plain outline, although two ids were given; only known blocks count
  // when choosing between the two kinds.
  EXPECT_EQ(outline->calls.last(), "blocks c");
  EXPECT_EQ(tool("resize")->calls.last(), "center c");
  // Handles placed for a group do not count as single, even if the group comes down to one block.
  EXPECT_FALSE(tool("resize")->single);

  hub->set_multi_selection({"a", "b"});
  EXPECT_EQ(outline->calls.last(), "unified a,b");
  // The model's primary part gives the frame, not the first id of the list.
  EXPECT_EQ(outline->last_reference, "b");
  EXPECT_FALSE(outline->last_frame);  // computed by the drawer in b's frame
  EXPECT_EQ(explorer.calls.last(), "ids E:M");

  for (const QStringList& none : {QStringList{}, QStringList{"ghost"}}) {
    // Selects something known first, so the empty result afterwards comes from the call under
    // test.
    hub->set_multi_selection({"c"});
    hub->set_multi_selection(none);
    EXPECT_EQ(hub->get_selected_id(), "");
    EXPECT_TRUE(hub->get_multi_selection().isEmpty());
  }
}

TEST_F(HubSelectionTest, ExplorerRowsTakeAModelOnlyWhenAnyIdStandsUnderIt) {
  struct Case {
    QStringList ids;
    QString rows;
  };
  // Entity rows come first, then loose ids in the order given, with repeats dropped: c, E:M, c
  // becomes E:M, c. With c and a alone the model is incomplete without b, so a keeps its own row.
  for (const Case& c : QList<Case>{
           {{"c", "ghost"}, "ids c,ghost"},
           {{"c", "a", "b"}, "ids E:M,c"},  // the model's blocks after a loose one
           {{"c", "a"}, "ids c,a"},
           {{"c", "M"}, "ids c,M"},  // the model's own id, its blocks not given
           {{"c", "E:M", "c"}, "ids E:M,c"},
       }) {
    hub->set_multi_selection(c.ids);
    // value() gives an empty string for an empty list, so a call that was not made fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(explorer.calls.value(explorer.calls.size() - 1), c.rows) << c.ids.join(",").toStdString();
  }
}

TEST_F(HubSelectionTest, HighlightBlocksDropsStaleRequests) {
  struct Case {
    QString selected;
    QStringList multi;
    QStringList ids;
    QString selected_after;  // "=" for unchanged
    QString outline_call;    // "" for none
  };
  // A request is stale if something is selected and the first id is neither the primary id nor in
  // the group. With a selected, a request for b is dropped; with a and b as the group it goes
  // through and b becomes primary. Requests that are not stale but find no block clear the
  // selection.
  const QList<Case> cases{
      {"a", {}, {"b"}, "=", ""},                   // stale: another block was chosen since
      {"a", {"a", "b"}, {"b"}, "b", "blocks b"},   // part of the group
      {"", {}, {"a", "b"}, "a", "unified a,b"},    // nothing selected yet
      {"c", {}, {"c"}, "c", "blocks c"},           // the same id
      {"c", {}, {}, "", "clear"},                  // an empty list clears
      {"ghost", {}, {"ghost"}, "", "clear"},       // about these ids, none found
      {"", {}, {"ghost"}, "", "clear"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.selected + " <- " + c.ids.join(",")).toStdString());
    // Written directly, because the selecting methods would clean up states such as a primary id
    // without a block.
    hub->edits().selection().primary = c.selected;
    hub->edits().selection().ids = c.multi;
    outline->calls.clear();
    zvtest::ConsoleCapture console;
    hub->highlight_blocks(c.ids);
    EXPECT_EQ(hub->get_selected_id(), c.selected_after == "=" ? c.selected : c.selected_after);
    EXPECT_EQ(outline->calls, c.outline_call.isEmpty() ? QStringList() : QStringList{c.outline_call});
    if (c.selected_after == "=") {
      EXPECT_TRUE(console.has("🔍 highlight_blocks: stale, skip (want=" + c.ids.value(0)));
    }
  }
}

TEST_F(HubSelectionTest, ClearSelectionRemovesEveryToolsHandlesAndTheExplorerRow) {
  // The group is selected without touching the explorer, so clearing has both a primary id and a
  // group to remove.
  hub->select_block_ids({"a", "b"}, false);
  for (const char* t : {"move", "resize", "rotate"}) tool(t)->calls.clear();
  explorer.calls.clear();
  hub->clear_selection();
  EXPECT_EQ(hub->get_selected_id(), "");
  EXPECT_TRUE(hub->get_multi_selection().isEmpty());
  EXPECT_EQ(outline->calls.last(), "clear");
  // An empty id is how the explorer is told to select no row.
  EXPECT_EQ(explorer.calls, QStringList{"block "});
  // No tool was switched on here, yet each is told to remove its handles: clearing does not depend
  // on which tool is active.
  for (const char* t : {"move", "resize", "rotate"}) EXPECT_EQ(tool(t)->calls, QStringList{"remove"}) << t;
  EXPECT_EQ(hub->get_selected_block(), nullptr);
}

TEST_F(HubSelectionTest, WholeModelSelectionNeedsEveryMemberOrTheExplorerRow) {
  struct Case {
    QString selected;
    QStringList multi;
    QString entity_row;
    QString id;
    bool whole;
  };
  // The question starts from the id passed in or, if that is empty, from the primary id, and goes
  // to its model. Then the group must hold each member, or the explorer must have the model's row
  // selected. The group a, c has as many blocks as the model but lacks b, so it does not count;
  // with no id at all the answer is no, even for a, b.
  const QList<Case> cases{
      {"a", {"a", "b"}, "", "", true},  {"a", {"a"}, "", "", false},  {"a", {"a", "c"}, "", "", false},
      {"a", {"a"}, "M", "", true},      {"M", {"a", "b"}, "", "", true}, {"c", {"c"}, "", "", false},
      {"", {"a", "b"}, "", "", false},  {"c", {"a", "b"}, "", "a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.selected + "/" + c.multi.join(",") + "/" + c.entity_row).toStdString());
    hub->edits().selection().primary = c.selected;
    hub->edits().selection().ids = c.multi;
    // Set on each round, also to an empty string, so a row from the case before cannot make a
    // model look whole.
    explorer.entity_row = c.entity_row;
    EXPECT_EQ(hub->is_whole_model_selection(c.id), c.whole);
  }
}

TEST_F(HubSelectionTest, ToolHandlesGoAroundTheModelOrOneBlock) {
  tool("resize")->active = true;
  // The whole model selected: its members' box, anchored on the first.
  hub->edits().selection().ids = {"a", "b"};
  hub->_refresh_tool_handles("a");
  EXPECT_EQ(tool("resize")->calls.last(), "center a");
  EXPECT_FALSE(tool("resize")->single);
  // Halfway between the cubes at x 0 and x 2, although the handles are anchored on a.
  EXPECT_TRUE(engine::is_equal_approx(tool("resize")->center, vec3(1.0f, 0.5f, 0.0f)));
  // One block: its position, half its scaled size.
  hub->edits().selection().ids = {"a"};
  // The scale differs on each axis, so a swapped axis would show. Half of 2, 4, 1 gives the 1, 2,
  // 0.5 expected below.
  gm()->get_block_by_id("b")->set_scale(vec3(2.0f, 4.0f, 1.0f));
  hub->_refresh_tool_handles("b");
  EXPECT_EQ(tool("resize")->calls.last(), "center b");
  EXPECT_TRUE(tool("resize")->single);
  EXPECT_TRUE(engine::is_equal_approx(tool("resize")->center, vec3(2.0f, 0.5f, 0.0f)));
  EXPECT_TRUE(engine::is_equal_approx(tool("resize")->half, vec3(1.0f, 2.0f, 0.5f)));
  // A model id resolves to a member block; "" and unknown ids do nothing.
  hub->_refresh_tool_handles("M");
  // The first member stands for the model here, not its primary part b.
  EXPECT_EQ(tool("resize")->calls.last(), "center a");
  const qsizetype n = tool("resize")->calls.size();
  hub->_refresh_tool_handles("");
  hub->_refresh_tool_handles("ghost");
  EXPECT_EQ(tool("resize")->calls.size(), n);
}

TEST_F(HubSelectionTest, RefreshToolHandlesGivesMoveTheGroupAndTheOthersTheFirstBlock) {
  for (const char* t : {"move", "resize", "rotate"}) tool(t)->active = true;
  hub->edits().selection().primary = "c";
  // The unknown id stands in the middle to show that it is passed over without ending the group.
  hub->edits().selection().ids = {"c", "ghost", "a", "b"};
  hub->refresh_tool_handles();
  // Exactly one call per tool: move is centred on the group, while resize and rotate are attached
  // to its first block.
  EXPECT_EQ(tool("move")->calls, QStringList{"center c"});
  EXPECT_EQ(tool("resize")->calls, QStringList{"block c"});
  EXPECT_EQ(tool("rotate")->calls, QStringList{"block c"});
  // Only the primary id without a group; nothing for an unknown one.
  hub->edits().selection().ids.clear();
  hub->edits().selection().primary = "ghost";
  hub->refresh_tool_handles();
  // Still the one call from before, so the unknown primary id added nothing.
  EXPECT_EQ(tool("move")->calls.size(), 1);
}

TEST_F(HubSelectionTest, ComponentOutlineFallsBackToItsParentBlock) {
  // L hangs on a block, S on a model and X on a parent that does not exist: the three ways a
  // search for the parent block can end.
  load({cube("a", 0, 0.5, 0, "M"), cube("b", 2, 0.5, 0, "M")},
       {model("M", "b"), QVariantMap{{"Id", "L"}, {"Type", "Light"}, {"ParentId", "b"}},
        QVariantMap{{"Id", "S"}, {"Type", "Sound"}, {"ParentId", "M"}},
        QVariantMap{{"Id", "X"}, {"Type", "Light"}, {"ParentId", "gone"}}});
  // A light has no box of its own: its block's frame.
  EXPECT_TRUE(hub->select_entity_outline("L"));

  // A block is selected first, so the empty id below shows that outlining a component takes the
  // block selection away.
  hub->select_block("a", false);
  gm()->get_block_by_id("b")->set_scale(vec3(2.0f, 1.0f, 3.0f));
  EXPECT_TRUE(hub->_outline_component("L", nullptr, std::nullopt));
  EXPECT_EQ(hub->get_selected_id(), "");
  ASSERT_TRUE(outline->last_frame);
  EXPECT_TRUE(engine::is_equal_approx(outline->last_frame->xf.origin, vec3(2.0f, 0.5f, 0.0f)));
  // The scale of 2, 1, 3 goes into the size, and the axes stay at unit length. Left in both, it
  // would be applied twice when the box is drawn.
  EXPECT_TRUE(engine::is_equal_approx(outline->last_frame->size, vec3(2.0f, 1.0f, 3.0f)));
  EXPECT_TRUE(engine::is_equal_approx(outline->last_frame->xf.basis[0], vec3(1.0f, 0.0f, 0.0f)));  // no scale
  // A model parent: its first member block.
  EXPECT_TRUE(hub->_outline_component("S", nullptr, std::nullopt));
  // The model's first member a, standing at x 0, and not its primary part b at x 2.
  EXPECT_TRUE(engine::is_equal_approx(outline->last_frame->xf.origin, vec3(0.0f, 0.5f, 0.0f)));
  // The parent is gone: no outline.
  EXPECT_FALSE(hub->_outline_component("X", nullptr, std::nullopt));
  EXPECT_EQ(outline->calls.last(), "clear");
}

TEST_F(HubSelectionTest, ALabelOrDecalIsOutlinedByItsOwnBox) {
  load({cube("a", 0, 0.5, 0)},
       {QVariantMap{{"Id", "T"}, {"Type", "TextLabel"}, {"ParentId", "a"}, {"Text", "Hi"}, {"Face", "Front"}},
        QVariantMap{{"Id", "S"}, {"Type", "Sound"}, {"ParentId", "a"}}});
  auto* label = qobject_cast<BlockFaceComponent*>(gm()->get_entity_node("T"));
  ASSERT_TRUE(label);
  // The expected box comes from the label itself, so the test checks that the hub passes it on and
  // does not repeat how it is worked out.
  const std::optional<EditorBox> box = label->get_editor_box();
  ASSERT_TRUE(box);
  ASSERT_TRUE(hub->select_entity_outline("T"));
  ASSERT_TRUE(outline->last_frame);
  EXPECT_TRUE(engine::is_equal_approx(outline->last_frame->xf.origin, box->transform.origin));
  EXPECT_TRUE(engine::is_equal_approx(outline->last_frame->size, box->size));
  EXPECT_LT(outline->last_frame->size.z, 0.1f) << "the label's flat box, not the block";
  // A sound has no box of its own: its block's frame.
  ASSERT_TRUE(hub->select_entity_outline("S"));
  EXPECT_TRUE(engine::is_equal_approx(outline->last_frame->size, vec3(1.0f)));
}

TEST_F(HubSelectionTest, ColliderSelectionIgnoresHandlesAndTakesWholeModels) {
  engine::MeshNode* a = gm()->get_block_by_id("a");
  auto* body = new engine::Node3D();
  a->add_child(body);
  // The mark makes the hub ignore the hit, though the body hangs under a block that could be
  // selected.
  body->set_meta("is_handle", true);
  hub->select_block_by_collider(body);
  EXPECT_EQ(hub->get_selected_id(), "");

  body->remove_meta("is_handle");
  hub->select_block_by_collider(body);
  // The body belongs to a, but select mode widens the hit to all blocks of its model.
  EXPECT_EQ(hub->get_multi_selection(), (QStringList{"a", "b"}));
  EXPECT_EQ(explorer.calls.last(), "focus M");

  hub->set_select_mode(false);
  // The group a, b from the hit before is removed, so the empty group below is the result of this
  // hit.
  hub->clear_selection();
  hub->select_block_by_collider(body);
  EXPECT_EQ(hub->get_selected_id(), "a");
  EXPECT_TRUE(hub->get_multi_selection().isEmpty());

  // The ground is no block to select: hitting it empties the selection that a held until now.
  hub->select_block_by_collider(hub->ground());
  EXPECT_EQ(hub->get_selected_id(), "");
}

// ------------------------------------------------------------ explorer rows

struct Blocks {
  QList<BlockParent> list;
  void add(const QString& id, const QString& parent) { list.append(BlockParent{id, parent}); }
};

QVariantMap entity(const QString& id, const QString& type, const QString& parent = QString()) {
  return {{"Id", id}, {"Type", type}, {"ParentId", parent}};
}

TEST(ExplorerIds, ModelRowsOnlyForModelsWhollyGiven) {
  Blocks blocks;
  blocks.add("a", "M");
  blocks.add("b", "M");
  blocks.add("c", "");
  blocks.add("n1", "N");
  blocks.add("p", "P");
  blocks.add("q", "Q");
  // P and Q name each other as parent, so a walk up the parents that did not notice the loop would
  // never end. N stands inside M2, and the light n2 reaches N only through the block n1.
  const QVariantList entities{entity("M", "Model"),         entity("N", "Model", "M2"), entity("M2", "Model"),
                              entity("n2", "Light", "n1"),  entity("P", "Model", "Q"),  entity("Q", "Model", "P")};
  struct Case {
    QStringList ids;
    QStringList rows;
  };
  // A model's row replaces its blocks only if everything under it is given, lights included: n1
  // alone stays n1 because n2 is not in the list. An id already marked E: is kept even if no such
  // entity exists.
  const QList<Case> cases{
      {{"a", "b"}, {"E:M"}},
      {{"b", "c", "a"}, {"E:M", "c"}},
      {{"a"}, {"a"}},
      {{"E:X", "c"}, {"E:X", "c"}},
      {{"c", "E:X", "E:X"}, {"E:X", "c"}},
      {{"n1"}, {"n1"}},  // a Light on n1 is a member too
      {{"p", "q"}, {"p", "q"}},  // P and Q are each other's parent
      {{"ghost"}, {"ghost"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids.join(",").toStdString());
    EXPECT_EQ(explorer_ids_for(c.ids, blocks.list, entities), c.rows);
  }
}

TEST(GroupBoundsTest, GrowsAroundTurnedCornersAndDefaultsToTheUnitBox) {
  // A null entry is skipped. With nothing left to measure, the result is a box of half size 1
  // around the origin and not an empty or inverted one.
  const GroupBounds none = GroupBounds::of({nullptr});
  EXPECT_EQ(none.center, vec3(0.0f));
  EXPECT_EQ(none.half, vec3(1.0f));

  engine::MeshNode turned;
  turned.set_mesh(engine::Primitives::box(vec3(1.0f), engine::StandardMaterial::create()));
  turned.set_rotation(vec3(0.0f, glm::radians(45.0f), 0.0f));
  turned.set_position(vec3(3.0f, 1.0f, 0.0f));
  engine::MeshNode bare;  // no mesh: skipped
  // Placed far off so that counting it would show at once: the centre would move from x 3 to about
  // 51.
  bare.set_position(vec3(100.0f));
  const GroupBounds b = GroupBounds::of({&turned, &bare});
  EXPECT_TRUE(engine::is_equal_approx(b.center, vec3(3.0f, 1.0f, 0.0f)));
  // Turned by 45 degrees about the vertical axis, a unit cube reaches half its diagonal along x
  // and z, 0.5 times the root of 2 or about 0.707, while its half height stays 0.5. The wider
  // tolerance allows for rounding in the rotation.
  EXPECT_TRUE(engine::is_equal_approx(b.half, vec3(std::sqrt(0.5f), 0.5f, std::sqrt(0.5f)), 1e-4f));
}

}  // namespace
