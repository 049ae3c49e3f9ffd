#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace engine {
class MeshNode;
}

// What the Studio controller asks of the properties panel.
class PropertiesView {
public:
  virtual ~PropertiesView() = default;

  virtual void show_block_props(engine::MeshNode* block) {}
  virtual void show_entity_props(const QString& entity_id, const QString& name, const QString& parent_name) {}
  virtual void show_lighting_props(double hour) {}
  // The page of a component kind that has one: its id and its entity record.
  virtual void show_component_props(const QString& entity_id, const QVariantMap& data) {}
  virtual void _set_multi_mode(const QStringList& ids) {}
  virtual void clear_selection_ui() {}
  // The entity (component or model) whose page is shown; "" for other pages.
  virtual QString shown_entity_id() const { return {}; }
  virtual void refresh_current() {}
  virtual void apply_weld_pick(const QString& field, const QString& picked_id) {}
};
