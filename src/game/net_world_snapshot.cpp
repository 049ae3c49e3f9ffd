/*
 * Turns a world snapshot into a keyed map and JSON text, cuts such text into pieces and joins them
 * again on the receiving side. Cutting counts code points while QString indexes UTF-16 units, so
 * surrogate pairs are stepped over whole. The assembly holds one transfer at a time and empties
 * itself once the last slot is filled.
 */
#include "game/net_world_snapshot.h"

#include "engine/core/json.h"
#include "engine/core/variant_util.h"

namespace {
// Shared by to_map and from_map, so the written and the read keys cannot drift apart.
const QString K_BLOCKS = QStringLiteral("blocks");
const QString K_SCRIPTS = QStringLiteral("scripts");
const QString K_ENTITIES = QStringLiteral("entities");
const QString K_LIGHTING = QStringLiteral("lighting");
}  // namespace

QVariantMap NetWorldSnapshot::to_map() const {
  QVariantMap m;
  m.insert(K_BLOCKS, blocks);
  m.insert(K_SCRIPTS, scripts);
  m.insert(K_ENTITIES, entities);
  m.insert(K_LIGHTING, lighting);
  return m;
}

NetWorldSnapshot NetWorldSnapshot::from_map(const QVariantMap& map) {
  NetWorldSnapshot s;
  s.blocks = engine::vget_list(map, K_BLOCKS);
  s.scripts = engine::vget_list(map, K_SCRIPTS);
  s.entities = engine::vget_list(map, K_ENTITIES);
  s.lighting = engine::vget_map(map, K_LIGHTING);
  return s;
}

QString NetWorldSnapshot::to_json_text() const { return QString::fromUtf8(engine::Json::write(to_map())); }

int NetWorldChunks::code_point_length(const QString& text) {
  int n = 0;
  const int size = int(text.size());
  for (int i = 0; i < size; ++i, ++n) {
    // The extra step skips the low half of a pair; an unpaired surrogate counts as one.
    if (text.at(i).isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) ++i;
  }
  return n;
}

QStringList NetWorldChunks::split(const QString& text, int chunk_chars) {
  QStringList out;
  if (chunk_chars < 1) chunk_chars = 1;
  const int size = int(text.size());
  int start = 0;
  while (start < size) {
    int end = start;
    for (int taken = 0; taken < chunk_chars && end < size; ++taken) {
      // A pair is taken whole: with chunk_chars 2, an "a", an emoji and a "b" give a first piece
      // of three units and then "b".
      const bool pair = text.at(end).isHighSurrogate() && end + 1 < size && text.at(end + 1).isLowSurrogate();
      end += pair ? 2 : 1;
    }
    out << text.mid(start, end - start);
    start = end;
  }
  if (out.isEmpty()) out << QString();
  return out;
}

ChunkAssembly::Result ChunkAssembly::add(const QString& id, int index, int total, const QString& data, QString* text) {
  // Checked before the slots are allocated, so a sender's total cannot ask for more than
  // MAX_CHUNKS of them.
  if (total <= 0 || total > NetWorldChunks::MAX_CHUNKS || index < 0 || index >= total) return Result::Dropped;
  if (id != _id || _slots.size() != total) {
    _id = id;
    _slots = QVector<QString>(total);
    _has = QVector<bool>(total, false);
    _filled = 0;
  }
  _slots[index] = data;
  // A repeated index replaces its text but counts once: with total 3, indices 2, 0, 0, 1 give 1,
  // 2, 2, 3 filled. An empty piece is valid data, so the flag and not the text marks a slot as
  // filled.
  if (!_has[index]) {
    _has[index] = true;
    ++_filled;
  }
  if (_filled < total) return Result::Waiting;
  QString joined;
  qsizetype length = 0;
  for (const QString& s : _slots) length += s.size();
  joined.reserve(length);
  for (const QString& s : _slots) joined += s;
  reset();
  if (text) *text = std::move(joined);
  return Result::Complete;
}

void ChunkAssembly::reset() {
  _id.clear();
  _slots.clear();
  _has.clear();
  _filled = 0;
}
