#pragma once

#include "engine/scene/mesh.h"

#include <QHash>
#include <QString>
#include <QVariantList>
#include <glm/glm.hpp>

// Baked sculpture meshes by a key of their content, in memory for the process
// and as files in the per-user data folder that the Studio and the game share.
class SculptureMeshCache {
public:
  SculptureMeshCache() = delete;

  static constexpr int VERSION = 3;
  // Past this many files of the current version the oldest go, down to KEEP.
  static constexpr int MAX_FILES = 160;
  static constexpr int KEEP_FILES = 120;

  // SHA-256 (64 lower-case hex digits) of the operand list as compact JSON
  // with sorted keys, the single-colour flag and the pivot. Every number of
  // the list is written as a real, so an integer read from a file and the
  // same value held as a real give one key.
  static QString key(const QVariantList& ops, bool single_color, const glm::dvec3& pivot);
  static QString folder();
  static QString path_for_key(const QString& key);
  static QString path(const QVariantList& ops, bool single_color, const glm::dvec3& pivot) {
    return path_for_key(key(ops, single_color, pivot));
  }

  // The memory hit, else the file read afresh when it holds a mesh with a
  // surface; null otherwise.
  static engine::MeshPtr load(const QString& path);
  // Ignores a null or surface-less mesh; a failed write is ignored.
  static void save(const QString& path, const engine::MeshPtr& mesh);
  // Deletes the oldest files of the current version when there are more than
  // MAX_FILES, so that KEEP_FILES remain; other files are left alone.
  static void prune(const QString& folder);

  // Never pruned; tests clear it to reach the files.
  static QHash<QString, engine::MeshPtr>& memory();
};
