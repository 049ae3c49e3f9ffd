#include "editor_model/backup_reader.h"

#include "engine/core/variant_util.h"
#include "world/world_file.h"

namespace {
QVariantList list_or_empty(const QVariantMap& map, const QString& key) {
  const QVariant v = map.value(key);
  return engine::is_list(v) ? v.toList() : QVariantList();
}
}  // namespace

std::optional<BackupFile> BackupFile::parse(const QByteArray& utf8) {
  WorldFile file = WorldFile::parse(utf8);
  if (!file.ok || !file.is_object) return std::nullopt;
  BackupFile out;
  out.project_path = file.rest.value(QStringLiteral("project_path")).toString();
  out.listed_blocks = qsizetype(file.blocks.size()) + file.skipped;
  out.world.blocks.reserve(file.blocks.size());
  for (WorldFile::Block& b : file.blocks) {
    b.record.thin_shape();
    out.world.blocks.push_back(std::move(b.record));
  }
  out.world.entities = list_or_empty(file.rest, QStringLiteral("entities"));
  out.world.scripts = list_or_empty(file.rest, QStringLiteral("scripts"));
  return out;
}
