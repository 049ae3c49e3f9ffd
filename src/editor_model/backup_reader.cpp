/*
 * Reads a crash backup by letting WorldFile split the text, then picks the blocks, entities and
 * scripts out of its result.
 */
#include "editor_model/backup_reader.h"

#include "engine/core/variant_util.h"
#include "world/world_file.h"

std::optional<BackupFile> BackupFile::parse(const QByteArray& utf8) {
  WorldFile file = WorldFile::parse(utf8);
  if (!file.ok || !file.is_object) return std::nullopt;
  BackupFile out;
  out.project_path = file.rest.value(QStringLiteral("project_path")).toString();
  // Counts skipped elements too, and runs before take_records hands the blocks over.
  out.listed_blocks = qsizetype(file.blocks.size()) + file.skipped;
  out.world.blocks = file.take_records();
  out.world.entities = engine::vget_list(file.rest, QStringLiteral("entities"));
  out.world.scripts = engine::vget_list(file.rest, QStringLiteral("scripts"));
  return out;
}
