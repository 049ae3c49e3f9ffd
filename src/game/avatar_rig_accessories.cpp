// Accessories: small box models hung on the head or the torso part, so that
// they swing with it. Each worn item gets a holder node; a new look takes
// every holder off and puts on what it names.

#include "engine/core/console.h"
#include "engine/geometry/primitives.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "game/accessory_models.h"
#include "game/avatar_rig.h"

#include <algorithm>

using engine::vec3;

namespace {

// A transparency outside 0 to 1 is clamped before it becomes opacity: 0.25 gives an alpha of 0.75,
// and 3 counts as 1, fully clear. Alpha blending is switched on only above 0.001, so a solid block
// keeps the material's default mode.
engine::MaterialPtr accessory_material(const AccessoryBlock& b) {
  const double t = std::clamp(b.transparency, 0.0, 1.0);
  engine::Color color = AvatarRig::parse_color(b.color);
  color.a = float(1.0 - t);
  auto m = engine::StandardMaterial::create();
  m->set_albedo_color(color);
  if (t > 0.001) m->set_transparency(engine::StandardMaterial::Transparency::Alpha);
  return m;
}

}  // namespace

// The list holds weak pointers, and a holder dies with the part it hangs on. Dead entries are
// skipped here, so callers get no null in the result.
QList<engine::Node3D*> AvatarRig::accessory_holders() const {
  QList<engine::Node3D*> out;
  for (const QPointer<engine::Node3D>& h : _accessory_holders) {
    if (h) out << h.data();
  }
  return out;
}

// Empties the list as well as the tree, so a second call in a row does nothing. A holder that went
// down with its part has already turned null and is passed over.
void AvatarRig::_take_off_accessories() {
  for (const QPointer<engine::Node3D>& h : _accessory_holders) {
    if (!h) continue;
    // Out of the tree at once, so that the next holder of the category takes its name.
    if (engine::Node* parent = h->parent_node()) parent->remove_child(h);
    h->queue_free();
  }
  _accessory_holders.clear();
}

// Nothing is compared with the old look: everything comes off first, even when there is no root to
// dress again. The loop follows the fixed categories and not the map, so a key in the map that is
// no category is ignored, and a category the map leaves out counts as "none".
void AvatarRig::apply_accessories(const QVariantMap& accessories) {
  _take_off_accessories();
  if (!_root) return;
  QStringList worn;
  for (const QString& category : AccessoryModels::CATEGORIES) {
    const QString value = accessories.contains(category) ? accessories.value(category).toString() : QStringLiteral("none");
    if (value.isEmpty() || value == QLatin1String("none")) continue;

    AccessoryBlocks blocks;
    QString source;
    if (AccessoryModels::is_custom(value)) {
      source = value;
      // The cache is asked first because it needs neither the tree nor the service. On a miss
      // outside the tree, or without a service, the blocks stay empty and the item ends in the
      // warning below.
      if (const std::optional<AccessoryBlocks> cached = AccessoryModels::cached_custom(value)) {
        blocks = *cached;
      } else if (is_inside_tree() && _custom_assets) {
        blocks = AccessoryModels::custom(value, _custom_assets(value));
      }
    } else {
      source = AccessoryModels::file_name(category, value);
      // An item this category does not have: nothing worn, nothing said.
      if (source.isEmpty()) continue;
      blocks = AccessoryModels::built_in(source);
    }
    if (blocks.isEmpty()) {
      engine::print_warning(QStringLiteral("AvatarRig: accessory model not found or empty: ") + source);
      continue;
    }
    // _wear_accessory uses the anchor without testing it, so a rig that lacks this part has to be
    // turned away here.
    if (!part(AccessoryModels::anchor_part(category))) continue;
    _wear_accessory(category, value, blocks);
    worn << category + QLatin1Char('=') + value;
  }
  engine::print(worn.isEmpty() ? QStringLiteral("AvatarRig: no accessories equipped")
                               : QStringLiteral("AvatarRig: accessories ") + worn.join(QStringLiteral(", ")));
}

// The category's anchor part must exist. All boxes hang on one holder, so a single yaw turns the
// whole item and removing one node takes it off; the holder is a child of the part and so follows
// its joint.
void AvatarRig::_wear_accessory(const QString& category, const QString& value, const AccessoryBlocks& blocks) {
  engine::MeshNode* anchor = part(AccessoryModels::anchor_part(category));
  auto* holder = new engine::Node3D(QString::fromLatin1(ACCESSORY_PREFIX) + category);
  holder->set_rotation(vec3(0.0f, float(AccessoryModels::yaw(category, value)), 0.0f));
  anchor->add_child(holder);
  _accessory_holders << holder;
  int index = 0;
  for (const AccessoryBlock& b : blocks) {
    const float min_side = float(AccessoryModels::MIN_SIDE);
    auto* box = new engine::MeshNode(QStringLiteral("Block%1").arg(++index));
    // The maximum is taken side by side: a block with one side of zero has only that side raised
    // to MIN_SIDE and keeps the other two.
    box->set_mesh(engine::Primitives::box(glm::max(b.size, vec3(min_side))));
    box->set_position(b.position);
    box->set_rotation(b.rotation);
    box->set_material_override(accessory_material(b));
    box->set_visibility_range_end(ACCESSORY_DRAW_RANGE);
    holder->add_child(box);
  }
}
