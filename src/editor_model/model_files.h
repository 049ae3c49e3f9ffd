#pragma once

#include "engine/math/math.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// Where a model will stand before it is placed: the pivot the import puts on
// the spawn point and the box of its blocks.
// Doubles: records keep meters in double, and a pivot rounded to float would
// shift every imported block.
struct ModelPlacement {
  glm::dvec3 pivot{0.0};
  glm::dvec3 min{0.0};
  glm::dvec3 max{0.0};
  glm::dvec3 size{0.0};
  double bottom_offset = 0.0;
  double half_height = 0.0;

  QVariantMap to_map() const;
};

// The model file (".zvmodel": one entity tree, wrapped) and the object
// export: reading, measuring and writing them. Trees are dictionaries here,
// since they are file content.
class ModelFiles {
public:
  ModelFiles() = delete;

  static inline const QString ZVMODEL_FORMAT = QStringLiteral("zvmodel");
  static constexpr int ZVMODEL_VERSION = 1;
  static inline const QString OBJECT_FORMAT = QStringLiteral("zolvar-object");

  // The parsed top-level object, or empty for a missing file, bad JSON or a
  // top level that is no object.
  static QVariantMap read_model_data(const QString& path);
  // The tree under `entity` when that is a dictionary, else the data itself.
  static QVariantMap payload(const QVariantMap& data);
  // The tree and every tree nested in it, pre-order.
  static QList<QVariantMap> trees_preorder(const QVariantMap& tree);
  // Every block record of the tree, nested ones included.
  static QVariantList all_block_records(const QVariantMap& tree);

  // The PrimaryPart block's position when the payload names one that is
  // there, else the centre of the block positions; blocks without ids count
  // for nothing.
  static glm::dvec3 _serialized_pivot(const QVariantMap& payload);
  // The box of every block record (rotation ignored); false when there are none.
  static bool _collect_serialized_block_bounds(const QVariantMap& payload, glm::dvec3& lo, glm::dvec3& hi);
  // None for data without blocks.
  static std::optional<ModelPlacement> placement_of(const QVariantMap& data);

  // The file form: format, version and the tree.
  static QVariantMap wrap_model(const QVariantMap& tree);
  // Tab-indented, keys sorted, through a temporary file.
  static bool write_json_file(const QString& path, const QVariantMap& data);
};
