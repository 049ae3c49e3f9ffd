#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace engine {
class Node3D;
}

// The two forms of a block: the capitalised BlockRecord of files, snapshots and
// messages, and the lower-case block_metadata record the editor keeps live.
class BlockRecords {
public:
  struct Field {
    QString record_key;    // "SizeX"
    QString metadata_key;  // "size_x"
  };
  // The 23 fields of the key table, in table order.
  static const QList<Field>& fields();
  // Their lower-case keys (what the writer leaves out of `_meta`).
  static const QStringList& metadata_keys();

  // Reads a BlockRecord, a block_metadata record or a mix of both spellings.
  // The result holds every field in its lower-case spelling.
  static QVariantMap metadata_from_entry(const QVariantMap& entry);

  // Writes one block: fields from its record, the transform from its node and
  // the three physics flags from the node's metadata when set there.
  static QVariantMap block_entry(const QVariantMap& record, const engine::Node3D& node);

  // Non-finite numbers and numeric texts of the numeric keys become reals.
  // Changes the list in place and returns it.
  static QVariantList& sanitize_blocks_data(QVariantList& blocks);
};
