#pragma once

// The world's text as a greeted guest gets it, made in one pass: the
// snapshot's compact JSON written record by record (the block records are
// never held as one list), and its chunk messages packed straight from those
// bytes. Both give exactly the bytes the envelope packing of the snapshot
// map and of each chunk map would.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class NetWorldText {
public:
  void add_block(const QVariantMap& record);
  int block_count() const { return _blocks; }
  // The text of {blocks, entities, lighting, scripts}; the writer is empty after.
  QByteArray finish(const QVariantList& scripts, const QVariantList& entities, const QVariantMap& lighting);

  // Code points of UTF-8 text (the counting the chunks use).
  static int code_point_length(const QByteArray& utf8);
  // The whole-snapshot message of the protocol before chunks, from the text.
  static QByteArray snapshot_message(const QByteArray& utf8);
  // The chunk messages of the text under transfer id `id`, each of at most
  // chunk_chars code points of it; one empty chunk for an empty text.
  static QList<QByteArray> chunk_messages(const QByteArray& utf8, const QString& id, int chunk_chars);

private:
  QByteArray _out;
  int _blocks = 0;
};
