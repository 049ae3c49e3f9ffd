#pragma once

#include "engine/math/math.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class GameMain;

// The block clipboard: internal-form copies of block records, kept across
// project loads and replaced by every copy and cut, pasted as new blocks with
// fresh ids, either beside the originals or as a group over a point.
class BlockClipboard {
public:
  QList<QVariantMap> records;
  // Metres a paste without a target moves the copies in x and z.
  int paste_offset = 1;

  bool empty() const { return records.isEmpty(); }
  // Ids naming no block are left out; none at all empties the clipboard.
  void copy(const GameMain& model, const QStringList& ids);
  // With a target the group lands centred over it, its lowest bottom at the
  // target's height. The new blocks' ids, in the copies' order.
  QStringList paste(GameMain& model, const std::optional<engine::vec3>& target);
  // What a paste at the target adds to every copied position.
  static engine::vec3 target_offset(const QList<QVariantMap>& records, const engine::vec3& target);
};
