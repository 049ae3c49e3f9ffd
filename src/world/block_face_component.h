#pragma once

#include "engine/physics/static_body.h"
#include "engine/scene/node3d.h"
#include "world/editor_box.h"

#include <QPointer>
#include <optional>

namespace engine {
class MeshNode;
}  // namespace engine

// What decals and text labels share: the node sits at its block's origin and
// keeps a visual flat on one face. It holds the block's dimensions, undoes the
// block's scale so that the visual's size is in world units, carries the
// Studio's pick box (a body the view's rays find) and reports the outline box.
class BlockFaceComponent : public engine::Node3D {
  Q_OBJECT
public:
  static constexpr uint32_t PICK_LAYER = 16;
  static constexpr float PICK_MIN_SIZE = 0.05f;
  static constexpr float PICK_DEPTH = 0.04f;
  static constexpr float OUTLINE_DEPTH = 0.03f;
  static inline const QString PICK_SHAPE_NAME = QStringLiteral("PickShape");
  static inline const QString IS_COMPONENT_PICK = QStringLiteral("is_component_pick");
  static inline const QString ENTITY_ID = QStringLiteral("entity_id");

  // Half the parent mesh's size in the block's own space.
  const engine::vec3& parent_half() const { return _parent_half; }
  virtual void set_parent_half(const engine::vec3& half);
  // The block's size in world units.
  const engine::vec3& block_size() const { return _block_size; }
  virtual void set_block_size(const engine::vec3& size);

  bool editor_mode() const { return _editor_mode; }
  // On adds the pick box once; off frees it at the end of the frame.
  void set_editor_mode(bool on);
  engine::StaticBody* pick_body() const { return _pick; }

  // The visual's outline box, or none while there is no visual to outline.
  virtual std::optional<EditorBox> get_editor_box() const = 0;

  // Hangs the node under a block at its origin and hands it the block's dimensions.
  void place_on_block(engine::MeshNode* block);

protected:
  explicit BlockFaceComponent(const QString& name, const QString& pick_name);

  // Per axis of a visual turned by `euler` under this node: 1 over the length
  // that axis gets through the block's world transform, so the visual's own
  // units are world units.
  engine::vec3 scale_compensation(const engine::vec3& euler) const;
  // The pick box takes the visual's local transform and a face of `size`.
  void sync_pick(const engine::Transform3D& visual_local, const engine::vec2& size, const QString& entity_id);
  // An outline box from the visual's world transform and its size in its own units.
  static EditorBox editor_box_of(const engine::Node3D* visual, const engine::vec2& size);
  // Called when the pick box was just made, to put it in place.
  virtual void pick_added() = 0;

private:
  QString _pick_name;
  engine::vec3 _parent_half{0.5f};
  engine::vec3 _block_size{1.0f};
  bool _editor_mode = false;
  QPointer<engine::StaticBody> _pick;
};
