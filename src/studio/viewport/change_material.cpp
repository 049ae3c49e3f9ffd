/*
 * Puts a material from the Materials table on block meshes and keeps the explorer and the project
 * in step. The setters check the name first, gather their blocks from the selection, one id or the
 * world model, pass each to _set_on_block and end in _refresh. Hub and model are looked up when
 * needed and only the hub is remembered, so the node works wherever it sits in the tree. Stepping
 * through the table reads the first selected block and then reuses the selection setter.
 */
#include "studio/viewport/change_material.h"

#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/core/variant_util.h"
#include "engine/math/color.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "studio/viewport/block_lookup.h"
#include "studio/viewport/connector.h"
#include "world/block_keys.h"
#include "world/materials.h"

using engine::print;

namespace {

const QString DEFAULT_MATERIAL = QStringLiteral("Plastic");

// Depth first, testing a node before its children, so the first match in tree order wins; a null
// start gives null.
template <class T> T* find_in_tree(engine::Node* node) {
  if (!node) return nullptr;
  if (auto* hit = qobject_cast<T*>(node)) return hit;
  for (engine::Node* c : node->children()) {
    if (T* hit = find_in_tree<T>(c)) return hit;
  }
  return nullptr;
}

// A block queued for deletion can still be reached by pointer, so testing for null alone is not
// enough.
bool usable(engine::MeshNode* block) { return block && !block->is_queued_for_deletion(); }

// A node outside any tree falls back to the shared scene tree; null when there is none.
engine::Node* tree_root_of(const engine::Node* node) {
  if (node->tree()) return node->tree()->root();
  engine::SceneTree* t = engine::SceneTree::instance();
  return t ? t->root() : nullptr;
}

}  // namespace

ChangeMaterial::ChangeMaterial() : engine::Node(QStringLiteral("ChangeMaterial")) {}

QStringList ChangeMaterial::available_materials() { return Materials::LIST; }

// connector is a QPointer and turns null when the hub is destroyed, which makes the next call
// search again. A failed search is not remembered either, so a hub added later is found.
Connector* ChangeMaterial::_hub() {
  if (connector) return connector;
  if (Connector* found = find_in_tree<Connector>(tree_root_of(this))) connector = found;
  return connector;
}

GameMain* ChangeMaterial::_world_model() {
  if (Connector* hub = _hub(); hub && hub->game_main) return hub->game_main;
  return find_in_tree<GameMain>(tree_root_of(this));
}

// A non-empty multi-selection decides alone: if none of its ids names a live block the result is
// empty, and the single selected block is not used instead.
QList<engine::MeshNode*> ChangeMaterial::_selected_blocks() {
  QList<engine::MeshNode*> out;
  Connector* hub = _hub();
  if (!hub) return out;
  GameMain* model = _world_model();
  const QStringList& ids = hub->get_multi_selection();
  if (!ids.isEmpty()) {
    for (const QString& id : ids) {
      engine::MeshNode* block = model ? model->get_block_by_id(id) : nullptr;
      if (!block && model) {
        for (const auto& b : model->blocks) {
          if (b && block_lookup::block_id(b) == id) {
            block = b;
            break;
          }
        }
      }
      if (usable(block)) out.append(block);
    }
    return out;
  }
  if (engine::MeshNode* block = hub->get_selected_block(); usable(block)) out.append(block);
  return out;
}

bool ChangeMaterial::_check_name(const QString& name) {
  if (Materials::is_valid(name)) return true;
  print(QStringLiteral("🎨 Unknown material: '%1'. Available: %2").arg(name, Materials::LIST.join(QStringLiteral(", "))));
  return false;
}

void ChangeMaterial::_refresh() {
  if (Connector* hub = _hub()) hub->_update_explorer();
  if (GameMain* model = _world_model()) model->_sync_blocks_to_project();
}

// The record's material wins when it holds one; otherwise the node's metadata counts, and a block
// without that reads as "Plastic".
QString ChangeMaterial::_material_of(engine::MeshNode* block, GameMain* model) {
  if (const BlockRecord* r = model ? model->block_record(block) : nullptr) {
    if (r->holds(BlockRecord::Material)) return r->material.toString();
  }
  return block->get_meta(BlockKeys::MATERIAL, DEFAULT_MATERIAL).toString();
}

bool ChangeMaterial::_set_on_block(engine::MeshNode* block, const QString& name) {
  if (!usable(block)) return false;
  GameMain* model = _world_model();
  if (model && model->block_record(block)) {
    // The record holds the look: colour, opacity and size are applied anew with it.
    model->update_block_property(block, BlockKeys::MATERIAL, name);
    return true;
  }
  block->set_meta(BlockKeys::MATERIAL, name);
  const engine::Color base =
      engine::Color::from_hex_or(block->get_meta(BlockKeys::COLOR, QStringLiteral("#FFFFFF")).toString(),
                                 engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
  // Transparency 0.3 gives alpha 0.7 and turns blending on; a missing value counts as 0, so alpha
  // is 1 and the material stays opaque. Any alpha in the colour itself is not used.
  const double alpha = 1.0 - engine::to_double(block->get_meta(BlockKeys::TRANSPARENCY), 0.0);
  auto material = engine::StandardMaterial::create();
  material->set_albedo_color(engine::Color(base.r, base.g, base.b, float(alpha)));
  material->set_transparency(alpha < 1.0 ? engine::StandardMaterial::Transparency::Alpha
                                         : engine::StandardMaterial::Transparency::Disabled);
  material->set_cull_mode(engine::StandardMaterial::CullMode::Back);
  block->set_surface_override_material(0, Materials::apply(material, name, block->scale()));
  return true;
}

int ChangeMaterial::set_material_for_selection(const QString& name) {
  if (!_check_name(name)) return 0;
  int count = 0;
  for (engine::MeshNode* block : _selected_blocks()) count += _set_on_block(block, name) ? 1 : 0;
  _refresh();
  print(QStringLiteral("🎨 Material '%1' -> %2 block(s) in selection").arg(name).arg(count));
  return count;
}

bool ChangeMaterial::set_material_by_id(const QString& block_id, const QString& name) {
  if (!_check_name(name)) return false;
  GameMain* model = _world_model();
  engine::MeshNode* block = model ? model->get_block_by_id(block_id) : nullptr;
  if (!block) {
    print(QStringLiteral("🎨 Block not found: ") + block_id);
    return false;
  }
  const bool changed = _set_on_block(block, name);
  _refresh();
  print(QStringLiteral("🎨 Material '%1' -> %2").arg(name, block_id));
  return changed;
}

int ChangeMaterial::set_material_for_all(const QString& name) {
  if (!_check_name(name)) return 0;
  int count = 0;
  if (GameMain* model = _world_model()) {
    for (engine::MeshNode* block : model->get_blocks()) count += _set_on_block(block, name) ? 1 : 0;
  }
  _refresh();
  print(QStringLiteral("🎨 Material '%1' -> ALL %2 block(s)").arg(name).arg(count));
  return count;
}

QString ChangeMaterial::cycle_material_for_selection() {
  const QList<engine::MeshNode*> selected = _selected_blocks();
  if (selected.isEmpty()) {
    print(QStringLiteral("🎨 Nothing selected"));
    return QString();
  }
  // A name outside the table gives index -1, raised to 0, so the step lands on entry 1. The modulo
  // wraps the end: with five names, index 4 leads to 5 % 5 = 0. The whole selection gets this one
  // name, even where its blocks differed before.
  const int at = std::max(0, int(Materials::LIST.indexOf(_material_of(selected.first(), _world_model()))));
  const QString next = Materials::LIST.value((at + 1) % Materials::LIST.size());
  set_material_for_selection(next);
  return next;
}

QString ChangeMaterial::get_material_for_selection() {
  const QList<engine::MeshNode*> selected = _selected_blocks();
  return selected.isEmpty() ? QString() : _material_of(selected.first(), _world_model());
}
