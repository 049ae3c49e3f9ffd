#pragma once

// Project files for the project tests: written into the test's home, read back whole.

#include "engine/core/file_util.h"
#include "engine/core/json.h"
#include "engine/core/resources.h"
#include "support/test_util.h"

#include <QFile>
#include <QVariantList>
#include <gtest/gtest.h>

namespace project_files {

inline QByteArray bytes_of(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline int blocks_in(const QString& path) {
  return int(engine::Json::parse(bytes_of(path)).value.toMap().value("blocks").toList().size());
}

// n unit cubes in a row, ids r0, r1, ...
inline QVariantList cubes(int n) {
  QVariantList out;
  for (int i = 0; i < n; ++i) {
    out << QVariantMap{{"Id", QStringLiteral("r%1").arg(i)}, {"Name", "Part"}, {"Type", "Cube"}, {"X", double(i * 2)},
                       {"Y", 0.5}, {"Z", 0.0}, {"SizeX", 1.0}, {"SizeY", 1.0}, {"SizeZ", 1.0}};
  }
  return out;
}

// A project holding only these blocks, with no save backup beside it.
inline QString write_project(const QString& name, const QVariantList& blocks) {
  const QString path = zvtest::temp_home() + "/" + name;
  QFile::remove(path + ".bak");
  EXPECT_TRUE(engine::write_file_atomic(path, engine::Json::write(QVariantMap{{"blocks", blocks}})));
  return path;
}

// The shipped world (41 blocks) as a project file.
inline QString copy_default_world(const QString& name) {
  const QString path = zvtest::temp_home() + "/" + name;
  QFile::remove(path + ".bak");
  EXPECT_TRUE(engine::write_file_atomic(path, *engine::Resources::read("default_world.json")));
  return path;
}

}  // namespace project_files
