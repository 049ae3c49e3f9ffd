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
  // False for an entry of the received list that was not a record: it holds
  // a place (the count) but has nothing to show.
  bool record = true;

  bool operator==(const RosterEntry&) const = default;
};

using Roster = QList<RosterEntry>;

Q_DECLARE_METATYPE(RosterEntry)
