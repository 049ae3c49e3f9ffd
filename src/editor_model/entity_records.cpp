#include "editor_model/entity_records.h"

#include <QHash>

namespace {

using Defaults = QList<QPair<QString, QVariant>>;

const QHash<QString, Defaults>& table() {
  static const QHash<QString, Defaults> t = {
      {"Model", {{"PrimaryPart", QString()}}},
      {"Folder", {}},
      {"Light",
       {{"LightType", QStringLiteral("Point")},
        {"Range", 10.0},
        {"Brightness", 2.0},
        {"Color", QStringLiteral("#FFFFFF")},
        {"Angle", 89.0},
        {"Facing", QStringLiteral("Top")},
        {"RotX", 0.0},
        {"RotY", 0.0}}},
      {"Sound",
       {{"Path", QString()}, {"Volume", 1.0}, {"Range", 30.0}, {"Enabled", true}, {"Looped", false}, {"Playing", false}}},
      {"TextLabel",
       {{"Text", QStringLiteral("Text")},
        {"Face", QStringLiteral("Top")},
        {"Color", QStringLiteral("#FFFFFF")},
        {"Font", QStringLiteral("default")},
        {"FontSize", 48},
        {"Bold", false},
        {"Italic", false},
        {"Offset", 0.02},
        {"Rotation", 0.0},
        {"Stretch", false},
        {"AutoScale", false},
        {"Visible", true}}},
      {"Decal",
       {{"AssetId", QString()},
        {"Face", QStringLiteral("Front")},
        {"Size", 1.0},
        {"Stretch", true},
        {"Transparency", 0.0},
        {"Offset", 0.005},
        {"Visible", true}}},
      {"ClickDetector", {{"LeftClick", true}, {"RightClick", true}, {"WheelClick", false}, {"MaxDistance", 50.0}}},
      {"TouchDetector", {{"Enabled", true}}},
      {"PhysicsMove",
       {{"LookVector", QVariantMap{{"x", 0.0}, {"y", 1.0}, {"z", 0.0}}},
        {"Force", 50.0},
        {"Speed", 10.0},
        {"Enabled", true},
        {"UseOwnDirection", false}}},
      {"Weld", {{"C0", QString()}, {"C1", QString()}}},
      {"Value", {{"ValueType", QStringLiteral("Bool")}, {"Value", false}}},
  };
  return t;
}

}  // namespace

const QStringList& EntityRecords::types() {
  static const QStringList t = {"Model",         "Folder",        "Light", "Sound",       "TextLabel", "Decal",
                                "ClickDetector", "TouchDetector", "PhysicsMove", "Weld", "Value"};
  return t;
}

bool EntityRecords::is_known_type(const QString& type) { return table().contains(type); }

bool EntityRecords::is_container(const QString& type) {
  return type == QLatin1String("Model") || type == QLatin1String("Folder");
}

bool EntityRecords::is_component(const QString& type) { return is_known_type(type) && !is_container(type); }

bool EntityRecords::needs_block(const QString& type) {
  return type == QLatin1String("TextLabel") || type == QLatin1String("Decal") || type == QLatin1String("ClickDetector");
}

const Defaults& EntityRecords::defaults(const QString& type) {
  static const Defaults none;
  auto it = table().constFind(type);
  return it == table().constEnd() ? none : *it;
}

QVariantMap EntityRecords::make(const QString& id, const QString& type, const QString& name, const QString& parent_id) {
  QVariantMap r = {{"Id", id}, {"Type", type}, {"Name", name.isEmpty() ? type : name}, {"ParentId", parent_id}};
  for (const auto& [key, value] : defaults(type)) r.insert(key, value);
  return r;
}
