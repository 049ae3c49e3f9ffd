#pragma once

#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "world/block_face_component.h"
#include "world/decal_record.h"

#include <QPointer>
#include <QSize>

class AssetLoader;

// The node of one Decal entity: an uploaded image on a thin quad just off one
// face of its block, sized as a share of the face, in world units whatever the
// block's scale. Until its image is loaded it shows as a white rectangle.
// Children: "DecalQuad", "DecalAssetLoader", and "DecalPick" in editor mode.
class DecalNode : public BlockFaceComponent {
  Q_OBJECT
public:
  static constexpr float INITIAL_OPACITY = 0.35f;
  static inline const QString QUAD_NAME = QStringLiteral("DecalQuad");
  static inline const QString LOADER_NAME = QStringLiteral("DecalAssetLoader");
  static inline const QString PICK_NAME = QStringLiteral("DecalPick");

  explicit DecalNode(const QString& name = QStringLiteral("Decal"));
  ~DecalNode() override;

  // Takes the whole record again; a loaded image stays unless AssetId changed,
  // and an image not loaded yet is asked for again.
  void apply(const QVariantMap& entity);
  void apply(const DecalRecord& record);
  void set_parent_half(const engine::vec3& half) override;
  void set_block_size(const engine::vec3& size) override;
  std::optional<EditorBox> get_editor_box() const override;

  const DecalRecord& record() const { return _record; }
  engine::MeshNode* quad() const { return _quad; }
  const engine::StandardMaterialPtr& material() const { return _material; }
  // The quad's width and height in its own (compensated) units.
  engine::vec2 quad_size() const { return _quad_size; }
  bool is_image_loaded() const { return _loaded; }
  bool is_load_pending() const { return !_pending_ref.isEmpty(); }
  // In pixels; 0 × 0 until loaded.
  QSize image_size() const { return _image_size; }

protected:
  void enter_tree() override;
  void pick_added() override { _layout(); }

private:
  void _ensure_quad();
  void _start_load();
  void _on_resolved(const QString& ref, const QString& path, const QString& kind);
  void _on_failed(const QString& ref, const QString& message);
  void _layout();

  DecalRecord _record;
  QString _asset_ref;
  QString _pending_ref;
  bool _loaded = false;
  QSize _image_size;
  engine::vec2 _quad_size{1.0f};
  QPointer<engine::MeshNode> _quad;
  engine::StandardMaterialPtr _material;
  QPointer<AssetLoader> _loader;
};
