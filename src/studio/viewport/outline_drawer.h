#pragma once

#include "engine/math/math.h"
#include "engine/scene/camera3d.h"
#include "engine/scene/node3d.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

class Connector;
class FileInteractions;

namespace engine {
class MeshNode;
}  // namespace engine

// A box an outline is drawn around: placed by xf (its origin is the box
// centre), extents size along xf's axes.
struct OutlineFrame {
  engine::Transform3D xf;
  engine::vec3 size{0.0f};
};

// What the world-scene hub asks of the outline drawer that frames the
// selected blocks. Every call replaces the outlines shown as a whole.
class OutlineDrawer : public engine::Node3D {
  Q_OBJECT
public:
  using engine::Node3D::Node3D;
  using NodeList = QList<engine::MeshNode*>;

  QPointer<engine::Camera3D> camera;

  virtual void init(Connector* hub, engine::Camera3D* view_camera, const QString& highlight_path,
                    FileInteractions* file_io) {
    camera = view_camera;
  }
  // Reads the block list again from the hub.
  virtual void _update_blocks() {}
  // "" or "CLEAR" clears; otherwise the outline of that block (a missing
  // block leaves the outlines as they are).
  virtual void on_selection_changed(const QString& id) {}
  // One box outline per block.
  virtual void select_blocks(const NodeList& blocks) {}
  // One box around all of them: starting from frame when given, else in the
  // reference block's rotation (world axes without one).
  virtual void select_blocks_unified(const NodeList& blocks, engine::MeshNode* reference,
                                     const std::optional<OutlineFrame>& frame) {}
  // One box that follows the reference node.
  virtual void select_entity_box(const engine::Transform3D& xf, const engine::vec3& size, engine::Node3D* reference) {}
  // The box around the blocks in the reference block's rotation; none when
  // nothing can be measured.
  virtual std::optional<OutlineFrame> frame_from_blocks(const NodeList& blocks, engine::MeshNode* reference) {
    return std::nullopt;
  }
  // Removes every outline and marks the highlight file cleared.
  virtual void clear_selection() {}
  virtual int get_outline_count() const { return 0; }
};
