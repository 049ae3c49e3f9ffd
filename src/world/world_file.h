#pragma once

#include "world/block_record.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <vector>

// A world file's JSON read straight into typed block records, without a
// dictionary per block. It accepts and refuses exactly what Json::parse does
// (same error text and place), and each record is the one BlockRecord::read
// makes of that block's dictionary.
struct WorldFile {
  struct Block {
    // As BlockRecord::read makes it without thin_shapes.
    BlockRecord record;
    // What the stored values were beyond the fields, for the game's builder.
    bool type_null = false;   // "Type" held null
    bool name_unset = false;  // no name, or null
    bool ops_list = false;    // the sculpture ops were a list
  };

  bool ok = false;
  QString error;  // as Json::ParseResult has it
  int line = 0;
  int column = 0;

  // The document is a JSON object.
  bool is_object = false;
  // Its (last) "blocks" key holds a list.
  bool has_blocks = false;
  // That list's objects, in order.
  std::vector<Block> blocks;
  // That list's elements that are no objects.
  qsizetype skipped = 0;
  // Every other key of the object, as Json::parse reads it ("blocks" too when
  // it holds no list).
  QVariantMap rest;
  // The whole document when it is no object.
  QVariant value;

  static WorldFile parse(const QByteArray& utf8);
  // The file's text parsed; not ok (and an empty error) when it cannot be read.
  static WorldFile read(const QString& path);

  // The blocks' records as BlockRecord::read makes them (thin shapes), moved out.
  std::vector<BlockRecord> take_records();
};
