#pragma once

#include <QString>

// The one generator of the world model's ids, for blocks, entities and
// scripts alike: the microseconds since the program started, "_" and a
// running count from 1.
class WorldIds {
public:
  QString next();

private:
  qint64 _counter = 0;
};
