#pragma once

// The world's text as a greeted guest gets it, made in one pass: the
// snapshot's compact JSON written from the typed block records (never held
// as one list of maps), and its chunk messages packed straight from those
// bytes. Both give exactly the bytes the envelope packing of the snapshot
// map and of each chunk map would.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

struct BlockRecord;

namespace NetWorldText {

// The text of {blocks, entities, lighting, scripts}, each block as its
// record entry without metadata (as WorldBuilder::block_to_data gives it),
// in order. A big world's records are written on a few threads at once.
QByteArray write(const QList<BlockRecord>& blocks, const QVariantList& scripts, const QVariantList& entities,
                 const QVariantMap& lighting);
// Code points of UTF-8 text (the counting the chunks use).
int code_point_length(const QByteArray& utf8);
// The whole-snapshot message of the protocol before chunks, from the text.
QByteArray snapshot_message(const QByteArray& utf8);
// The chunk messages of the text under transfer id `id`, each of at most
// chunk_chars code points of it; one empty chunk for an empty text. `points` is
// the text's code_point_length when the caller has it already (-1: counted here).
QList<QByteArray> chunk_messages(const QByteArray& utf8, const QString& id, int chunk_chars, int points = -1);

}  // namespace NetWorldText
