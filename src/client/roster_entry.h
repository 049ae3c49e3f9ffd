#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One row of the roster: a connected player as the chat service lists them.
struct RosterEntry {
  int id = 0;
  QString nick;
  bool host = false;
  // Round trip in milliseconds; -1 when unknown.
  int rtt = -1;

  bool operator==(const RosterEntry&) const = default;
};

using Roster = QList<RosterEntry>;

Q_DECLARE_METATYPE(RosterEntry)
