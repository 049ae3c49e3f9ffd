#pragma once

#include "engine/math/color.h"
#include "studio/viewport/connector.h"
#include "studio/viewport/outline_box.h"
#include "studio/viewport/outline_drawer.h"

#include <QPointer>
#include <QSet>
#include <array>
#include <functional>
#include <vector>

class FileInteractions;

namespace engine {
class MeshNode;
}  // namespace engine

// Draws what the hub has selected as yellow boxes of 12 thin bars, drawn over
// everything at about OUTLINE_PIXELS on screen: one box per block, one around
// a group, or one around a component's visual. A box is measured again when
// the hub's edits door tells a change of its blocks, or that a drag moves
// them; every frame its bars keep their thickness on screen.
class Selection : public OutlineDrawer {
  Q_OBJECT
public:
  static constexpr float EDGE_THICKNESS = outline_box::EDGE_THICKNESS;
  static constexpr float OUTLINE_PIXELS = outline_box::OUTLINE_PIXELS;
  static constexpr engine::Color OUTLINE_COLOR{1.0f, 0.85f, 0.25f, 1.0f};
  static constexpr int RENDER_PRIORITY = 20;
  static inline const QString OUTLINE_NODE_NAME = QStringLiteral("OutlineMesh");

  Selection();

  // The hub: every outline node is its child.
  QPointer<Connector> parent_hub;
  QString highlight_path;
  QPointer<FileInteractions> file_io;
  // The hub's block list as last read.
  Connector::BlockList blocks;
  // The box a component's visual reports for its outline; none while it has
  // none. Without it a component's box stays where it was first placed.
  std::function<std::optional<OutlineFrame>(engine::Node3D*)> editor_box_of;

  enum class Kind { PerBlock, Unified, Static };
  struct BarRecord {
    int a = 0;
    int b = 0;
    QPointer<engine::MeshNode> node;
    int axis = 0;
  };
  struct Entry {
    QPointer<engine::Node3D> node;
    std::array<BarRecord, 12> bars;
    Kind kind = Kind::PerBlock;
    // Per-block: the block.
    QPointer<engine::MeshNode> block;
    // Unified: the members (also as a set, to find a named one fast) and
    // the block whose rotation the box takes.
    QList<QPointer<engine::MeshNode>> members;
    QSet<const engine::MeshNode*> member_nodes;
    QPointer<engine::MeshNode> reference;
    // Per-block and unified: whether the box must be measured again.
    bool dirty = true;
    // Static: the box and the node whose visual it follows.
    engine::Transform3D box_xf;
    engine::vec3 box_size{0.0f};
    QPointer<engine::Node3D> ref_node;
    // The last frame placed and what the bars were last sized to.
    OutlineFrame frame;
    std::optional<engine::vec3> applied_size;
    float applied_thickness = -1.0f;
  };
  std::vector<Entry> outlines;

  void init(Connector* hub, engine::Camera3D* view_camera, const QString& h_path,
            FileInteractions* file_io_instance) override;
  void _update_blocks() override;
  void on_selection_changed(const QString& id) override;
  void select_blocks(const NodeList& list) override;
  void select_blocks_unified(const NodeList& list, engine::MeshNode* ref_block,
                             const std::optional<OutlineFrame>& precomputed_frame) override;
  void select_entity_box(const engine::Transform3D& xf, const engine::vec3& size, engine::Node3D* ref_node) override;
  std::optional<OutlineFrame> frame_from_blocks(const NodeList& list, engine::MeshNode* ref_block) override;
  void clear_selection() override;
  int get_outline_count() const override { return int(outlines.size()); }

  // The per-frame step: every entry brought up to date.
  void refresh(bool force);
  void process(double delta) override;

  // Number of times an entry's box was measured from its blocks (for tests
  // and benchmarks of the per-frame cost).
  int measurements = 0;

private:
  // Follows the hub's door (the hub may be handed a shared one late).
  void _listen();
  void _on_edit(const EditChange& change);
  // Marks the boxes of the named blocks (all block boxes) to be measured.
  void _mark(const EditChange& change, bool all);
  Entry& _add_entry(Kind kind);
  void _entry_added(Entry& entry);
  void _remove_outlines();
  void _refresh_entry(Entry& entry, bool force);
  void _place(Entry& entry, const OutlineFrame& frame);
  void _size_bars(Entry& entry, const engine::vec3& size, bool force);

  // The hub and its child-name revision when its children last held no
  // "Outline…" node but this drawer's own: until either changes there are no
  // leftovers to look for among its (possibly tens of thousands of) children.
  QPointer<Connector> _swept_hub;
  quint64 _swept_revision = 0;
  QPointer<Edits> _heard;
};
