#include "studio/viewport/connector.h"

#include "engine/render/viewport3d.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/mesh_node.h"
#include "studio/hub/hub_fixture.h"
#include "studio/viewport/model_forwarding.h"
#include "support/console_capture.h"
#include "world/component_kinds.h"

#include <QMouseEvent>
#include <map>

namespace {

// A gizmo tool that only counts what reaches it.
class CountingTool : public GizmoTool {
public:
  using GizmoTool::GizmoTool;
  // Public, so a test can switch a tool on directly and leave its handle count as it is.
  bool active = false;
  int inputs = 0;
  int handles = 0;
  bool is_active() const override { return active; }
  // Switching off drops the handles, so a count of zero after a switch means that the tool was
  // really turned off or cleared.
  void set_active(bool on) override {
    active = on;
    if (!on) remove_handles();
  }
  void handle_input(engine::InputEvent&) override { ++inputs; }
  void create_handles_for_block(engine::MeshNode*) override { ++handles; }
  // Shares one counter with the block variant, so the tests learn that handles were made but not
  // by which of the two calls.
  void create_handles_for_center(const engine::vec3&, const engine::vec3&, engine::MeshNode*, bool) override {
    ++handles;
  }
  void remove_handles() override { handles = 0; }
};

// An explorer offering the operations named in its constructor.
class RecordingExplorer : public QObject, public ExplorerView {
public:
  explicit RecordingExplorer(QStringList offered = {}) : offered(std::move(offered)) {}
  QStringList offered;
  QStringList calls;
  // Starts at -1 to tell an explorer that was never given blocks from one that was given an empty
  // list.
  qsizetype last_block_count = -1;
  // Answers from the list alone. All the update methods exist on this class, so a call to one that
  // is not offered would be recorded and fail the comparison of calls.
  bool offers(const char* operation) const override { return offered.contains(QString::fromLatin1(operation)); }
  void update_blocks(const BlockList& blocks) override {
    calls << "update_blocks";
    last_block_count = blocks.size();
  }
  void update_entities(const QVariantList&) override { calls << "update_entities"; }
  void update_scripts(const QVariantList&) override { calls << "update_scripts"; }
  void update_all(const QVariantList&, const QVariantList&, const BlockList& blocks) override {
    calls << "update_all";
    last_block_count = blocks.size();
  }
  // The function passed in is never called, so nothing in these tests may wait for it.
  void update_all_chunked(const QVariantList&, const QVariantList&, const BlockList& blocks,
                          std::function<void()>) override {
    calls << "update_all_chunked";
    last_block_count = blocks.size();
  }
};

// A hub that has entered and run one frame, so the 41 default blocks are loaded, with a
// CountingTool in each of the three tool slots and a camera that is not yet handed to the hub.
class HubToolsTest : public HubTest {
protected:
  void SetUp() override {
    HubTest::SetUp();
    enter();
    zvtest::pump_frames(1);
    // Holds the addresses of the hub's pointers, so writing through slot redirects the hub itself.
    // The tools it made on entering stay among its children but are no longer the ones it calls.
    for (auto [slot, name] : {std::pair{&hub->move_tool, "MoveTool"}, std::pair{&hub->resize_tool, "ResizeTool"},
                              std::pair{&hub->rotate_tool, "RotateTool"}}) {
      auto* tool = new CountingTool(QString::fromLatin1(name));
      hub->add_child(tool);
      *slot = tool;
    }
    camera = new engine::Camera3D();
    world->add_child(camera);
  }
  // The map is built on each call and so follows the current pointers. The static cast is valid
  // because SetUp placed a CountingTool in every slot; an unknown name makes at() throw.
  CountingTool* tool(const char* which) const {
    const std::map<std::string, GizmoTool*> tools{
        {"move", hub->move_tool}, {"resize", hub->resize_tool}, {"rotate", hub->rotate_tool}};
    return static_cast<CountingTool*>(tools.at(which));
  }
  // Lists the tools in a fixed order, so results can be compared as plain lists.
  QStringList active_tools() const {
    QStringList on;
    for (const char* which : {"move", "resize", "rotate"}) {
      if (tool(which)->active) on << QString::fromLatin1(which);
    }
    return on;
  }
  engine::Camera3D* camera = nullptr;
};

}  // namespace

TEST_F(HubTest, ToolOperationsSayWhichToolIsMissing) {
  enter();
  zvtest::ConsoleCapture console;
  hub->move_tool = nullptr;
  hub->resize_tool = nullptr;
  hub->rotate_tool = nullptr;
  hub->set_move_active(true);
  hub->set_resize_active(true);
  // Switching off a tool that is missing is reported just like switching one on.
  hub->set_rotate_active(false);
  EXPECT_EQ(console.count("MoveTool not initialized!"), 1);
  EXPECT_EQ(console.count("ResizeTool not initialized!"), 1);
  EXPECT_EQ(console.count("RotateTool not initialized!"), 1);
  // Without tools, switching and snapping still run and say what they did.
  hub->activate_only_tool("move");
  // The step is given in hundredths of a metre: 50 is reported as 0.5 m.
  hub->set_grid_snap(true, 50.0);
  EXPECT_TRUE(console.has("🔄 Activating only tool: move"));
  EXPECT_TRUE(console.has("📏 Grid snap: true, step: 0.5 m"));
}

TEST_F(HubToolsTest, ActivateOnlyToolSwitchesOneToolOnAndRebuildsItsHandles) {
  ASSERT_TRUE(pm->load_project(write_project("one.zvproj", {{"blocks", QVariantList{block("a")}}})));
  ASSERT_NE(hub->get_game_main()->get_block_by_id("a"), nullptr);
  // Handles are built for the primary selection, so it must name a block that the world really
  // holds; the assertion above makes sure of that.
  hub->edits().selection().primary = "a";
  struct Case {
    const char* name;
    QStringList on;
  };
  // Names are matched exactly. "select", "none", an unknown name and even "Move" with a capital
  // all leave every tool off.
  for (const Case& c : {Case{"move", {"move"}}, Case{"resize", {"resize"}}, Case{"rotate", {"rotate"}},
                        Case{"select", {}}, Case{"none", {}}, Case{"x", {}}, Case{"Move", {}}}) {
    SCOPED_TRACE(c.name);
    // Every tool on with handles first: switching clears all of them.
    for (const char* which : {"move", "resize", "rotate"}) {
      tool(which)->active = true;
      tool(which)->handles = 3;
    }
    zvtest::ConsoleCapture console;
    hub->activate_only_tool(QString::fromLatin1(c.name));
    EXPECT_TRUE(console.has(QStringLiteral("🔄 Activating only tool: ") + c.name));
    EXPECT_EQ(active_tools(), c.on);
    for (const char* which : {"move", "resize", "rotate"}) {
      // A chosen tool ends with one handle call and not four: the three set above are cleared
      // first, and then one set is built.
      EXPECT_EQ(tool(which)->handles, c.on.contains(QString::fromLatin1(which)) ? 1 : 0) << which;
    }
  }
}

TEST_F(HubToolsTest, InputReachesOnlyTheFirstActiveToolInResizeMoveRotateOrder) {
  struct Case {
    QStringList on;
    const char* receiver;  // "" for none
  };
  const QList<Case> cases{{{"move", "rotate"}, "move"},
                          {{"resize", "move", "rotate"}, "resize"},
                          {{"rotate"}, "rotate"},
                          {{}, ""}};
  // One left press serves for all cases, because the tools only count it.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  engine::InputEvent event{&press};
  // Without a camera the hub routes nothing.
  tool("move")->active = true;
  // The tool is active, yet it receives nothing, which shows that the missing camera alone stops
  // the routing.
  hub->input(event);
  EXPECT_EQ(tool("move")->inputs, 0);

  hub->setup_camera(camera);
  // One call gives the camera to all three tools, including those that are off.
  for (const char* which : {"move", "resize", "rotate"}) EXPECT_EQ(tool(which)->camera, camera);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on.join(",").toStdString());
    for (const char* which : {"move", "resize", "rotate"}) {
      // Set directly and not through the hub, because several tools active together is the state
      // whose priority is under test.
      tool(which)->active = c.on.contains(QString::fromLatin1(which));
      tool(which)->inputs = 0;
    }
    hub->input(event);
    for (const char* which : {"move", "resize", "rotate"}) {
      // An empty receiver equals none of the names, so in that case all three counters must stay
      // at zero.
      EXPECT_EQ(tool(which)->inputs, QString::fromLatin1(which) == QLatin1String(c.receiver) ? 1 : 0) << which;
    }
  }
}

TEST_F(HubToolsTest, SnapSettingsReachTheirTools) {
  // 25 hundredths of a metre become 0.25 m, and the move and resize tools share that step.
  hub->set_grid_snap(true, 25.0);
  EXPECT_DOUBLE_EQ(tool("move")->grid_snap, 0.25);
  EXPECT_DOUBLE_EQ(tool("resize")->grid_snap, 0.25);
  EXPECT_TRUE(tool("move")->grid_snap_enabled);
  EXPECT_DOUBLE_EQ(tool("rotate")->grid_snap, 0.0);  // degrees are set apart

  // This variant takes metres as they are: 2.0 stays 2.0.
  hub->set_grid_snap_meters(false, 2.0);
  EXPECT_FALSE(tool("resize")->grid_snap_enabled);
  EXPECT_DOUBLE_EQ(tool("resize")->grid_snap, 2.0);

  // The second argument is left out, and snapping is on afterwards. The step itself is raised from
  // 0.25 to 1.
  hub->set_rotate_snap(0.25);
  EXPECT_DOUBLE_EQ(tool("rotate")->grid_snap, 1.0);  // never below one degree
  EXPECT_TRUE(tool("rotate")->grid_snap_enabled);
  hub->set_rotate_snap(15.0, false);
  EXPECT_DOUBLE_EQ(tool("rotate")->grid_snap, 15.0);
  EXPECT_FALSE(tool("rotate")->grid_snap_enabled);
}

TEST_F(HubToolsTest, ExplorerRefreshTakesTheRichestOperationOffered) {
  struct Case {
    QStringList offered;
    QStringList calls;
  };
  // Ordered from richest to poorest. A combined update stands alone; without one, the separate
  // lists that are offered go first and the blocks follow, which need no offer.
  const QList<Case> cases{
      {{"update_all_chunked", "update_all", "update_entities"}, {"update_all_chunked"}},
      {{"update_all", "update_entities", "update_scripts"}, {"update_all"}},
      {{"update_entities", "update_scripts"}, {"update_entities", "update_scripts", "update_blocks"}},
      {{"update_scripts"}, {"update_scripts", "update_blocks"}},
      {{}, {"update_blocks"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered.join(",").toStdString());
    RecordingExplorer explorer(c.offered);
    // This first hand-over ignores the offers and sends blocks only, so the calls are cleared
    // before the refresh that is under test.
    hub->set_explorer(&explorer);
    // Handed the world's blocks at once.
    EXPECT_EQ(explorer.calls, QStringList{"update_blocks"});
    explorer.calls.clear();
    zvtest::ConsoleCapture console;
    hub->_update_explorer();
    EXPECT_EQ(explorer.calls, c.calls);
    // The block count is the same by every route, which shows that the simpler operations do not
    // deliver a shorter list.
    EXPECT_EQ(explorer.last_block_count, 41);
    EXPECT_TRUE(console.has("Explorer updated: 41 blocks, 0 entities, 0 scripts"));
  }
  // The explorer is gone with its object.
  EXPECT_EQ(hub->explorer(), nullptr);
}

TEST_F(HubToolsTest, DeferredExplorerRefreshesCoalesceIntoOnePerFrame) {
  zvtest::ConsoleCapture console;
  // The first call sets the flag and the other nine find it set, so one refresh is scheduled.
  // Nothing is logged until the frame runs.
  for (int i = 0; i < 10; ++i) hub->_queue_explorer_update();
  EXPECT_TRUE(hub->_explorer_update_queued);
  EXPECT_FALSE(console.has("❌ No explorer reference!"));
  zvtest::pump_frames(1);
  EXPECT_EQ(console.count("❌ No explorer reference!"), 1);
  // The flag has to be lowered even when there was no explorer to refresh, or later requests would
  // be swallowed.
  EXPECT_FALSE(hub->_explorer_update_queued);

  RecordingExplorer explorer({"update_all"});
  hub->set_explorer(&explorer);
  explorer.calls.clear();
  for (int i = 0; i < 10; ++i) hub->_queue_explorer_update();
  // Two frames are run, so a second refresh left over from the ten requests would show up as
  // another call.
  zvtest::pump_frames(2);
  EXPECT_EQ(explorer.calls, QStringList{"update_all"});
}

TEST_F(HubToolsTest, ProjectLoadRefreshesTheExplorerAndTheHandlesOfTheSelection) {
  RecordingExplorer explorer({"update_all"});
  hub->set_explorer(&explorer);
  hub->setup_camera(camera);
  tool("move")->active = true;
  // Names a block from the project that is loaded below, so the handles can be built for it only
  // once the new blocks are in place.
  hub->edits().selection().primary = "b";
  // Drops the update_blocks call made by set_explorer, so the list holds just what the load
  // causes.
  explorer.calls.clear();
  const QString path = write_project("two.zvproj", {{"blocks", QVariantList{block("a"), block("b")}}});
  ASSERT_TRUE(pm->load_project(path));
  EXPECT_EQ(explorer.calls, QStringList{"update_all"});
  EXPECT_EQ(explorer.last_block_count, 2);
  // The load rebuilds handles for the active tool alone; the rotate tool is off and gets none.
  EXPECT_EQ(tool("move")->handles, 1);
  EXPECT_EQ(tool("rotate")->handles, 0);
}

namespace {

// A world model offering one of the forwarded operations.
struct ModelWithLights {
  // Written before the result is decided, so a call that returns false still leaves its trace
  // here.
  QString last;
  bool update_light_property(const QString& id, const QString& property, const QVariant&) {
    last = id + "." + property;
    return property != "Broken";
  }
};

}  // namespace

TEST(ModelForwarding, CallsTheModelOnlyWhenItOffersTheOperation) {
  ModelWithLights model;
  const QVariant v(1.0);
  // The result of the model's own method is passed through, as the pair "Range" and "Broken"
  // shows.
  EXPECT_TRUE(call_if_offered(&model, OFFERED_CALL(update_light_property("L1", "Range", v))));
  EXPECT_EQ(model.last, "L1.Range");
  // False here comes from the model and not from a missing operation: the last assertion of this
  // test finds "L1.Broken" recorded.
  EXPECT_FALSE(call_if_offered(&model, OFFERED_CALL(update_light_property("L1", "Broken", v))));
  // Not offered, or no model at all: false, and nothing called.
  EXPECT_FALSE(call_if_offered(&model, OFFERED_CALL(update_sound_property("S1", "Volume", v))));
  // The cast keeps the model's type, which does offer the operation, so the null pointer is the
  // one reason for false.
  EXPECT_FALSE(call_if_offered(static_cast<ModelWithLights*>(nullptr),
                               OFFERED_CALL(update_light_property("L2", "Range", v))));
  // Still the value from the second call, so neither of the two calls after it reached the model.
  EXPECT_EQ(model.last, "L1.Broken");
}

TEST_F(HubTest, ForwardingWithoutTheModelsOperationsGivesFalse) {
  enter();
  const QVariant v(1.0);
  const ComponentField* range = component_kinds::find("Light")->field("Range");
  const ComponentField* attached = component_kinds::find("Weld")->field("C1");
  // Both descriptions are dereferenced below, so the test stops here if a field is not found.
  ASSERT_TRUE(range && attached);
  EXPECT_FALSE(hub->edits().set_component_field("e", *range, v));
  EXPECT_FALSE(hub->edits().set_component_field("e", *attached, v));
  EXPECT_FALSE(hub->sound_play("e"));
  EXPECT_FALSE(hub->sound_stop("e"));
}

TEST_F(HubTest, MousePointCacheKeepsTheLastPointInsideTheView) {
  enter();
  auto* camera = new engine::Camera3D();
  world->add_child(camera);
  // The view's resolution is twice the widget's 400 by 200, so a point inside the widget is scaled
  // by 2 on both axes.
  camera->set_viewport_size(engine::vec2(800.0f, 400.0f));
  QWidget window;
  window.resize(1000, 600);
  // Shown at half the view's resolution, 100 px in and 50 px down.
  auto* view = new engine::Viewport3D(&window);
  // The view is a child of the window, so its corner at (100, 50) is what has to be taken off a
  // window position.
  view->setGeometry(100, 50, 400, 200);
  view->set_camera(camera);

  hub->_note_window_mouse(QPointF(300, 150));
  EXPECT_FALSE(hub->_last_viewport_mouse.has_value());  // no camera yet
  hub->setup_camera(camera);
  struct Step {
    QPointF window;
    QPointF cached;
  };
  // For example (300, 150) less the corner gives (200, 100), doubled to (400, 200). The next two
  // points lie outside the view and leave that value alone. Both corners count as inside: (500,
  // 250) gives (800, 400).
  for (const Step& s : {Step{{300, 150}, {400, 200}}, Step{{700, 150}, {400, 200}}, Step{{20, 20}, {400, 200}},
                        Step{{100, 50}, {0, 0}}, Step{{500, 250}, {800, 400}}}) {
    hub->_note_window_mouse(s.window);
    ASSERT_TRUE(hub->_last_viewport_mouse.has_value());
    EXPECT_EQ(*hub->_last_viewport_mouse, s.cached) << s.window.x() << "," << s.window.y();
  }
  // The hover position is kept in window coordinates, without the offset and scaling applied to
  // the cached point.
  EXPECT_EQ(*hub->_last_hover_window_pos, QPointF(500, 250));
}
