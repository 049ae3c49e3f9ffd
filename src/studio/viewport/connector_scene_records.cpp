// Block records read from the hub's block nodes alone, for a save that finds
// no records in the world model (nodes it dropped and that wait to be freed).

#include "engine/scene/mesh.h"
#include "engine/scene/mesh_node.h"
#include "engine/scene/standard_material.h"
#include "studio/viewport/connector.h"
#include "world/block_keys.h"

QVariantList Connector::collect_blocks_from_scene() const {
  QVariantList out;
  for (engine::Node* child : children()) {
    auto* node = qobject_cast<engine::MeshNode*>(child);
    if (!node || !node->has_meta(BlockKeys::ID)) continue;
    QString color = QStringLiteral("#FFFFFF");
    double transparency = 0.0;
    // The shared shape meshes carry no material of their own, so world-model
    // blocks read as white and opaque.
    const engine::MeshPtr& mesh = node->mesh();
    const auto standard = mesh && mesh->surface_count() > 0
                              ? std::dynamic_pointer_cast<engine::StandardMaterial>(mesh->surface_material(0))
                              : nullptr;
    if (standard) {
      color = standard->albedo_color().to_hex();
      transparency = 1.0 - double(standard->albedo_color().a);
    }
    const engine::vec3 pos = node->position();
    const engine::vec3 size = node->scale();
    const engine::vec3 rot = node->rotation();
    out.append(QVariantMap{
        {QStringLiteral("Id"), node->get_meta(BlockKeys::ID).toString()},
        {QStringLiteral("Name"), node->get_meta(BlockKeys::NAME, QStringLiteral("Brick")).toString()},
        {QStringLiteral("Type"), node->get_meta(BlockKeys::TYPE, QStringLiteral("Cube")).toString()},
        {QStringLiteral("Color"), color},
        {QStringLiteral("Transparency"), transparency},
        {QStringLiteral("X"), double(pos.x)},
        {QStringLiteral("Y"), double(pos.y)},
        {QStringLiteral("Z"), double(pos.z)},
        {QStringLiteral("SizeX"), double(size.x)},
        {QStringLiteral("SizeY"), double(size.y)},
        {QStringLiteral("SizeZ"), double(size.z)},
        {QStringLiteral("RotX"), double(rot.x)},
        {QStringLiteral("RotY"), double(rot.y)},
        {QStringLiteral("RotZ"), double(rot.z)},
    });
  }
  return out;
}
