#pragma once

// The world as it crosses the network from the host to a guest, and its
// transfer in pieces: the host cuts the snapshot's JSON text into chunks of
// whole characters, the guest puts them back together in any order.

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>

struct NetWorldSnapshot {
  QVariantList blocks;
  QVariantList scripts;
  QVariantList entities;
  // The last applied lighting record (`time` in hours); empty when none.
  QVariantMap lighting;

  QVariantMap to_map() const;
  // Missing or mistyped parts count as empty.
  static NetWorldSnapshot from_map(const QVariantMap& map);
  // Compact JSON text of to_map().
  QString to_json_text() const;
};

namespace NetWorldChunks {
// Characters (code points) per chunk.
inline constexpr int SNAPSHOT_CHUNK_CHARS = 12000;
// The 64 MiB world bound in chunks: a larger total is refused outright.
inline constexpr int MAX_CHUNKS = 5593;

// Length in code points (a surrogate pair counts once).
int code_point_length(const QString& text);
// The text in pieces of at most chunk_chars code points; one empty piece for an empty text.
QStringList split(const QString& text, int chunk_chars = SNAPSHOT_CHUNK_CHARS);
}  // namespace NetWorldChunks

// The one transfer a guest is assembling.
class ChunkAssembly {
public:
  enum class Result { Dropped, Waiting, Complete };

  // Takes one chunk. A new id or another total starts over, discarding the
  // earlier pieces. Complete gives the joined text and empties the assembly.
  Result add(const QString& id, int index, int total, const QString& data, QString* text = nullptr);
  void reset();
  bool is_empty() const { return _slots.isEmpty(); }
  QString id() const { return _id; }
  int slot_count() const { return int(_slots.size()); }
  int filled_count() const { return _filled; }

private:
  QString _id;
  QVector<QString> _slots;
  QVector<bool> _has;
  int _filled = 0;
};
