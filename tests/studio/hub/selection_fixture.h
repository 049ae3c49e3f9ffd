/*
 * Gives hub tests a real hub whose tools, outline drawer and explorer are swapped for recorders.
 * The hub calls them through their normal interfaces, and they write calls down as short texts and
 * keep the last arguments, so a test can compare what was asked and in which order. SelectionTest
 * puts them in place after the hub has been entered; load() then brings in a project made from
 * maps such as those of cube() and model(). DoorEar separately keeps the progress and the end of a
 * drag.
 */
#pragma once

#include "editor_model/game_main.h"
#include "engine/scene/mesh_node.h"
#include "studio/hub/hub_fixture.h"
#include "studio/viewport/block_lookup.h"
#include "studio/viewport/connector.h"

#include <QStringList>

// A gizmo tool that writes down the handles it is asked for.
class RecordingTool : public GizmoTool {
public:
  using GizmoTool::GizmoTool;
  bool active = false;
  QStringList calls;
  engine::vec3 center{0.0f};
  engine::vec3 half{0.0f};
  bool single = false;
  bool is_active() const override { return active; }
  void set_active(bool on) override { active = on; }
  void handle_input(engine::InputEvent&) override {}
  void create_handles_for_block(engine::MeshNode* block) override {
    calls << QStringLiteral("block ") + block_lookup::block_id(block);
  }
  void create_handles_for_center(const engine::vec3& c, const engine::vec3& h, engine::MeshNode* anchor,
                                 bool single_block) override {
    center = c;
    half = h;
    single = single_block;
    calls << QStringLiteral("center ") + block_lookup::block_id(anchor);
  }
  // Notes the call and nothing more; center, half and single keep the values of the last center
  // call.
  void remove_handles() override { calls << QStringLiteral("remove"); }
};

// What an edits door tells while a drag runs and when it ends.
struct DoorEar {
  // Both connections are bound to context, so they end with the ear and not with the door, which
  // may outlive it.
  explicit DoorEar(Edits& door) {
    QObject::connect(&door, &Edits::moving, &context, [this](const EditChange& c) { moving.append(c); });
    QObject::connect(&door, &Edits::changed, &context, [this](const EditChange& c) { changed.append(c); });
  }
  // The last progress named exactly these blocks and held these fields.
  bool last_moving(const QStringList& ids, quint32 fields_held) const {
    if (moving.isEmpty()) return false;
    QStringList told = moving.last().changed;
    QStringList want = ids;
    told.sort();
    want.sort();
    return told == want && (moving.last().fields & fields_held) == fields_held;
  }
  QObject context;
  QList<EditChange> moving;
  QList<EditChange> changed;
};

// An outline drawer that writes down what it was asked to show.
class RecordingOutline : public OutlineDrawer {
public:
  Connector* hub = nullptr;
  QStringList calls;
  int outlines = 0;
  std::optional<OutlineFrame> last_frame;
  QString last_reference;
  static QString ids_of(const NodeList& blocks) {
    QStringList ids;
    for (auto* b : blocks) ids << block_lookup::block_id(b);
    return ids.join(",");
  }
  // A missing block leaves the outlines as they are.
  void on_selection_changed(const QString& id) override {
    calls << QStringLiteral("changed ") + id;
    if (hub && hub->get_game_main() && hub->get_game_main()->get_block_by_id(id)) outlines = 1;
  }
  void select_blocks(const NodeList& blocks) override {
    calls << QStringLiteral("blocks ") + ids_of(blocks);
    outlines = int(blocks.size());
  }
  // Several blocks count as one outline here, while select_blocks() counts one per block, so the
  // count shows which way the hub drew them.
  void select_blocks_unified(const NodeList& blocks, engine::MeshNode* reference,
                             const std::optional<OutlineFrame>& frame) override {
    calls << QStringLiteral("unified ") + ids_of(blocks);
    last_reference = block_lookup::block_id(reference);
    last_frame = frame;
    outlines = 1;
  }
  void select_entity_box(const engine::Transform3D& xf, const engine::vec3& size, engine::Node3D*) override {
    calls << QStringLiteral("box");
    last_frame = OutlineFrame{xf, size};
    outlines = 1;
  }
  void clear_selection() override {
    calls << QStringLiteral("clear");
    outlines = 0;
  }
  int get_outline_count() const override { return outlines; }
};

// An explorer that offers what it is told to and writes down its calls.
class SelectionExplorer : public QObject, public ExplorerView {
public:
  // offers() answers from this list, so a test can take an operation away or add one and see what
  // the hub does instead.
  QStringList offered{"focus_object", "select_ids"};
  QStringList calls;
  bool from_click = false;
  QString entity_row;
  bool offers(const char* operation) const override { return offered.contains(QString::fromLatin1(operation)); }
  // Reports success for any id, known or not. The last flag is dropped, so the log cannot show it;
  // a call without scrolling reads "focus a noscroll".
  bool focus_object(const QString& id, bool need_scroll, bool) override {
    calls << QStringLiteral("focus %1%2").arg(id, need_scroll ? "" : " noscroll");
    return true;
  }
  void select_ids(const QStringList& ids) override { calls << QStringLiteral("ids ") + ids.join(","); }
  void select_block(const QString& id) override { calls << QStringLiteral("block ") + id; }
  void select_entity(const QString& id) override { calls << QStringLiteral("entity ") + id; }
  QString selected_entity_id() const override { return entity_row; }
  bool came_from_explorer_click() const override { return from_click; }
};

// One size serves the three axes, and the id doubles as the name. The map carries no rotation
// keys.
inline QVariantMap cube(const QString& id, double x, double y, double z, const QString& parent = QString(),
                        double size = 1.0) {
  return {{"Id", id}, {"Name", id}, {"Type", "Cube"}, {"X", x}, {"Y", y}, {"Z", z}, {"SizeX", size},
          {"SizeY", size}, {"SizeZ", size}, {"Anchored", true}, {"CanCollide", true}, {"ParentId", parent}};
}

inline QVariantMap model(const QString& id, const QString& primary = QString(), const QString& parent = QString()) {
  return {{"Id", id}, {"Name", id}, {"Type", "Model"}, {"ParentId", parent}, {"PrimaryPart", primary}};
}

// A hub with a world model, recording tools, outline drawer and explorer.
class SelectionTest : public HubTest {
protected:
  void SetUp() override {
    HubTest::SetUp();
    enter();
    zvtest::pump_frames(1);
    // The pairs hold addresses of the hub's own members, so the assignment through slot changes
    // which tool the hub itself uses.
    for (auto [slot, name] : {std::pair{&hub->move_tool, "MoveTool"}, std::pair{&hub->resize_tool, "ResizeTool"},
                              std::pair{&hub->rotate_tool, "RotateTool"}}) {
      auto* t = new RecordingTool(QString::fromLatin1(name));
      hub->add_child(t);
      *slot = t;
    }
    outline = new RecordingOutline();
    outline->hub = hub;
    hub->add_child(outline);
    hub->selection = outline;
    hub->set_explorer(&explorer);
  }
  // A failed ASSERT leaves only this function, and the caller runs on. The explorer's log is
  // emptied after loading; the logs of the tools and the outline are not.
  void load(const QVariantList& blocks, const QVariantList& entities = {}) {
    ASSERT_TRUE(pm->load_project(write_project("sel.zvproj", {{"blocks", blocks}, {"entities", entities}})));
    zvtest::pump_frames(1);
    explorer.calls.clear();
  }
  // The cast is unchecked and holds because SetUp put a RecordingTool into each slot. A name other
  // than "move" or "resize" gives the rotate tool.
  RecordingTool* tool(const char* which) const {
    GizmoTool* t = QLatin1String(which) == QLatin1String("move")     ? hub->move_tool.data()
                   : QLatin1String(which) == QLatin1String("resize") ? hub->resize_tool.data()
                                                                      : hub->rotate_tool.data();
    return static_cast<RecordingTool*>(t);
  }
  GameMain* gm() const { return hub->get_game_main(); }
  RecordingOutline* outline = nullptr;
  SelectionExplorer explorer;
};
