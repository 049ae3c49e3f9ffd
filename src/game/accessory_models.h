#pragma once

// The models avatars wear as accessories: which item of which category comes
// from which shipped file, how far its holder is turned, and the boxes of a
// model, read from a shipped file or from a custom cosmetic's downloaded file.
// Models are read once per process and shared by every rig.

#include "engine/math/math.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// One box of an accessory, in its holder's frame.
struct AccessoryBlock {
  engine::vec3 size{0.1f};
  engine::vec3 position{0.0f};
  engine::vec3 rotation{0.0f};
  QString color = QStringLiteral("#FFFFFF");
  // 0 (opaque) to 1 (clear).
  double transparency = 0.0;
};
using AccessoryBlocks = QList<AccessoryBlock>;

class AccessoryModels {
public:
  static constexpr const char* MODEL_DIR = "zvproj/";
  static constexpr const char* MODEL_EXT = ".zvproj";
  static constexpr const char* CUSTOM_PREFIX = "u_";
  static constexpr double DEFAULT_SIDE = 0.1;
  static constexpr double MIN_SIDE = 0.001;

  // The categories in the order they are put on; "back" hangs on the torso,
  // the others on the head.
  static const QStringList CATEGORIES;
  static QString anchor_part(const QString& category);

  // The shipped model file of an item ("" when the category has no such item).
  static QString file_name(const QString& category, const QString& item);
  // The holder's turn about the vertical axis (0 for most items).
  static double yaw(const QString& category, const QString& item);

  // The boxes of a shipped model. A missing or unreadable file gives none, and
  // that is remembered too: the file is looked for once per process.
  static AccessoryBlocks built_in(const QString& file_name);
  // The boxes of a custom model, given the downloaded file's path ("" while
  // it is not there). Remembered only once it gave boxes.
  static AccessoryBlocks custom(const QString& id, const QString& path);
  static bool is_custom(const QString& value) { return value.startsWith(QLatin1String(CUSTOM_PREFIX)); }
  // The custom models already read, without asking for a file.
  static std::optional<AccessoryBlocks> cached_custom(const QString& id);

  // Parsing, without the caches (JSON text of a whole file).
  static AccessoryBlocks parse_built_in(const QByteArray& text);
  static AccessoryBlocks parse_custom(const QByteArray& text);

  // Tests: reads shipped model files through `reader` (relative path ->
  // bytes, none when missing) and forgets every model read so far. An empty
  // reader goes back to the shipped files.
  using FileReader = std::function<std::optional<QByteArray>(const QString& relative)>;
  static void set_file_reader(FileReader reader);
};
