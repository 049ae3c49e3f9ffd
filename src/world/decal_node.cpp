/*
 * Shows a decal's image on a quad placed against a block face. apply() stores the record and, if
 * its image is not there yet, starts a load through an AssetLoader child; the answer arrives in
 * _on_resolved() or _on_failed(). New records, block dimensions and loaded images all lead to
 * _layout(), which sizes and places the quad. _asset_ref is the image wanted and _pending_ref the
 * one being fetched, and comparing them with an answer's reference sorts out late ones.
 */
#include "world/decal_node.h"

#include "engine/core/console.h"
#include "engine/geometry/primitives.h"
#include "engine/scene/mesh_node.h"
#include "world/asset_loader.h"

#include <algorithm>

using engine::vec2;
using engine::vec3;

DecalNode::DecalNode(const QString& name) : BlockFaceComponent(name, PICK_NAME) {}

DecalNode::~DecalNode() = default;

void DecalNode::enter_tree() {
  BlockFaceComponent::enter_tree();
  _ensure_quad();
}

void DecalNode::_ensure_quad() {
  // Both enter_tree() and apply() call this, in either order, so a second call must not build
  // another quad.
  if (_quad) return;
  _material = engine::StandardMaterial::create();
  _material->set_shading_mode(engine::StandardMaterial::ShadingMode::Unshaded);
  _material->set_transparency(engine::StandardMaterial::Transparency::Alpha);
  _material->set_cull_mode(engine::StandardMaterial::CullMode::Disabled);
  _material->set_texture_filter(engine::StandardMaterial::TextureFilter::LinearMipmap);
  _material->set_albedo_color(engine::Color(1, 1, 1, INITIAL_OPACITY));
  _quad = new engine::MeshNode(QUAD_NAME);
  _quad_size = vec2(1.0f);
  _quad->set_mesh(engine::Primitives::quad(_quad_size));
  _quad->set_cast_shadow(false);
  _quad->set_material_override(_material);
  add_child(_quad);
}

void DecalNode::apply(const QVariantMap& entity) { apply(DecalRecord::from_entity(entity)); }

void DecalNode::apply(const DecalRecord& record) {
  _ensure_quad();
  _record = record;
  if (record.asset_id != _asset_ref) {
    _asset_ref = record.asset_id;
    _loaded = false;
    _image_size = QSize();
    _material->set_albedo_texture(nullptr);
  }
  // The pending check keeps repeated applies, such as those while a slider moves, from restarting
  // a transfer already under way.
  if (!_asset_ref.isEmpty() && !_loaded && _pending_ref != _asset_ref) _start_load();
  _layout();
}

void DecalNode::set_parent_half(const vec3& half) {
  BlockFaceComponent::set_parent_half(half);
  _layout();
}

void DecalNode::set_block_size(const vec3& size) {
  BlockFaceComponent::set_block_size(size);
  _layout();
}

void DecalNode::_start_load() {
  if (!AssetLoader::is_asset_ref(_asset_ref)) {
    engine::print_warning(QStringLiteral("⚠️ Decal: invalid AssetID '%1'").arg(_asset_ref));
    return;
  }
  // Set before request(), so an answer given within that call would already find it.
  _pending_ref = _asset_ref;
  if (_loader) {
    // Freeing the loader cancels its transfer; nothing of it arrives later.
    _loader->disconnect(this);
    remove_child(_loader);
    delete _loader;
  }
  _loader = new AssetLoader(LOADER_NAME);
  add_child(_loader);
  connect(_loader, &AssetLoader::resolved, this, &DecalNode::_on_resolved);
  connect(_loader, &AssetLoader::failed, this, &DecalNode::_on_failed);
  _loader->request(_asset_ref, QStringLiteral("image"));
}

void DecalNode::_on_resolved(const QString& ref, const QString& path, const QString& kind) {
  // The record may have moved on to another image since this one was asked for.
  if (ref != _asset_ref) return;
  _pending_ref.clear();
  if (kind != QLatin1String("image")) {
    engine::print_warning(QStringLiteral("⚠️ Decal: %1 is not an image").arg(ref));
    return;
  }
  const engine::TexturePtr texture = AssetLoader::load_texture(path);
  if (!texture) {
    engine::print_warning(QStringLiteral("⚠️ Decal: could not load texture for %1").arg(ref));
    return;
  }
  _image_size = QSize(texture->width(), texture->height());
  _loaded = true;
  _material->set_albedo_texture(texture);
  _layout();
}

void DecalNode::_on_failed(const QString& ref, const QString&) {
  // The loader has said why; the next apply tries again.
  if (ref == _pending_ref) _pending_ref.clear();
}

void DecalNode::_layout() {
  if (!_quad) return;
  _quad->set_visible(_record.visible);
  const vec2 target = BlockFace::area(_record.face, block_size()) * float(_record.size);
  vec2 s = target;
  if (!_record.stretch) {
    // Width over height; until an image is loaded it counts as square.
    const float a = _loaded && _image_size.height() > 0 ? float(_image_size.width()) / float(_image_size.height()) : 1.0f;
    // Fits the image inside the target without distortion. On a 4 by 2 target, an aspect of 1.5
    // first gives 4 by 2.67, which is too tall, and so becomes 3 by 2.
    if (a >= 1.0f) {
      s = vec2(target.x, target.x / a);
      if (s.y > target.y) s = vec2(target.y * a, target.y);
    } else {
      s = vec2(target.y * a, target.y);
      if (s.x > target.x) s = vec2(target.x, target.x / a);
    }
  }
  s = glm::max(s, vec2(BlockFace::MIN_EXTENT));
  // The mesh is rebuilt only for a new size; moving or fading the decal keeps it.
  if (s != _quad_size) {
    _quad_size = s;
    _quad->set_mesh(engine::Primitives::quad(s));
  }
  const vec3 turn = BlockFace::turn(_record.face);
  _quad->set_transform(
      engine::Transform3D(engine::basis_scaled(engine::basis_from_euler_yxz(turn), scale_compensation(turn)),
                          BlockFace::position(_record.face, parent_half(), float(_record.offset))));
  _material->set_albedo_color(engine::Color(1, 1, 1, float(1.0 - _record.transparency)));
  // Comes last because the pick shape copies the transform and size settled above.
  sync_pick(_quad->transform(), _quad_size, _record.id);
}

std::optional<EditorBox> DecalNode::get_editor_box() const {
  if (!_quad || !is_inside_tree()) return std::nullopt;
  return editor_box_of(_quad, _quad_size);
}
