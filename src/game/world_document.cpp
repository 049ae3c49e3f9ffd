/*
 * Fills a world record from a ready map or from a file, with one helper shared for everything but
 * the blocks. The map route converts a generic list, while the file route takes over the parser's
 * typed records. An empty path or a file that does not open yields a default record without
 * blocks.
 */
#include "game/world_document.h"

#include "engine/core/console.h"
#include "engine/core/variant_util.h"

#include <QElapsedTimer>
#include <QFile>

namespace {
// Every part but the blocks.
void take_rest(WorldDocument& w, const QVariantMap& doc) {
  w.entities = engine::vget_list(doc, QStringLiteral("entities"));
  w.scripts = engine::vget_list(doc, QStringLiteral("scripts"));
  w.lighting = doc.value(QStringLiteral("lighting"));
  w.project_path = engine::vget_string(doc, QStringLiteral("project_path"));
}
}  // namespace

WorldDocument WorldDocument::from_map(const QVariantMap& doc) {
  WorldDocument w;
  const QVariant blocks = doc.value(QStringLiteral("blocks"));
  w.has_blocks = engine::is_list(blocks);
  // Without a list the blocks stay empty, yet the other parts are still taken.
  if (w.has_blocks) w.blocks = blocks.toList();
  take_rest(w, doc);
  return w;
}

namespace {
// Characters of UTF-8 text: every byte that does not continue a sequence.
qsizetype utf8_length(const QByteArray& text) {
  qsizetype n = 0;
  // Continuation bytes have the top bits 10: in C3 A9 only C3 counts, giving one character.
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}
}  // namespace

WorldDocument WorldDocument::read(const QString& path) {
  if (path.isEmpty()) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QElapsedTimer t;
  t.start();
  const QByteArray text = file.readAll();
  file.close();
  WorldFile parsed = WorldFile::parse(text);
  engine::print(QStringLiteral("[PERF] GameRoot._load_json: bytes=%1 parse_ms=%2").arg(utf8_length(text)).arg(t.elapsed()));
  WorldDocument w;
  // Comes after the print, so a failed parse is logged with its time too.
  if (!parsed.ok || !parsed.is_object) return w;
  w.has_blocks = parsed.has_blocks;
  w.blocks = WorldBlocks(std::move(parsed.blocks));
  take_rest(w, parsed.rest);
  return w;
}
