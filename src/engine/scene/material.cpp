/*
 * Numbers materials and counts their changes: creating, changing or destroying one raises the
 * process-wide counter, while setting an equal render priority leaves it alone.
 */
#include "engine/scene/material.h"

namespace engine {

namespace {
quint64 g_next_material_id = 1;
quint64 g_material_revision = 1;
}  // namespace

Material::Material() : _id(g_next_material_id++) { ++g_material_revision; }

Material::~Material() { ++g_material_revision; }

quint64 Material::global_revision() { return g_material_revision; }

void Material::changed() {
  ++_revision;
  ++g_material_revision;
}

void Material::set_render_priority(int p) {
  if (_render_priority == p) return;
  _render_priority = p;
  changed();
}

}  // namespace engine
