#pragma once

// The block list of a generated project: a grid of mixed blocks with ids as
// the Studio makes them, the same for every run.

#include <QString>
#include <QVariantList>
#include <QVariantMap>

inline QVariantList make_project_blocks(int n) {
  QVariantList list;
  list.reserve(n);
  for (int i = 0; i < n; ++i) {
    QVariantMap b;
    b.insert("Id", QStringLiteral("%1_%2").arg(1000000 + i * 37).arg(i));
    b.insert("Name", QStringLiteral("Part %1").arg(i));
    b.insert("Type", i % 2 ? "Block" : "Wedge");
    b.insert("Color", QStringLiteral("#%1").arg((i * 2654435761u) & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper());
    b.insert("X", (i % 200) * 1.5 - 150.0);
    b.insert("Y", 0.5 + (i / 4000) * 1.0);
    b.insert("Z", (i / 200 % 20) * 2.0);
    b.insert("SizeX", 1.0 + (i % 5));
    b.insert("SizeY", 1.0);
    b.insert("SizeZ", 2.0);
    b.insert("RotY", (i % 8) * 0.7853981633974483);
    b.insert("Anchored", true);
    b.insert("ParentId", QString());
    list.append(b);
  }
  return list;
}
