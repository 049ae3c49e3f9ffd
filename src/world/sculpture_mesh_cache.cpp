/*
 * Turns an operand list, a colour flag and a pivot into a hashed file path, and uses that path for
 * both the memory map and the disk file. A load asks the map first and then the disk, filling the
 * map on success. A save fills the map, writes the file and then thins out its folder. The path
 * string is itself the map key, so both calls must be given the same spelling of it.
 */
#include "world/sculpture_mesh_cache.h"

#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/core/variant_util.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// Rebuilds nested maps and lists from the inside out, so numbers at any depth become doubles;
// other values pass through unchanged.
QVariant reals_only(const QVariant& v) {
  if (engine::is_map(v)) {
    QVariantMap out;
    const QVariantMap m = v.toMap();
    for (auto it = m.constBegin(); it != m.constEnd(); ++it) out.insert(it.key(), reals_only(it.value()));
    return out;
  }
  if (engine::is_list(v)) {
    QVariantList out;
    const QVariantList l = v.toList();
    out.reserve(l.size());
    for (const QVariant& e : l) out.append(reals_only(e));
    return out;
  }
  if (engine::is_number(v)) return v.toDouble();
  return v;
}

// With VERSION 3 this gives "v3_". Raising VERSION makes older files miss on load and also hides
// them from prune, which filters by the same prefix.
QString prefix() { return QStringLiteral("v%1_").arg(SculptureMeshCache::VERSION); }

}  // namespace

QString SculptureMeshCache::key(const QVariantList& ops, bool single_color, const glm::dvec3& pivot) {
  QByteArray text = engine::Json::write(reals_only(QVariant(ops)), engine::Json::Indent::None);
  text += '|';
  text += single_color ? '1' : '0';
  text += '|';
  // Four fixed decimals absorb tiny drift: pivots 1.00001 and 1.00004 both write 1.0000 and share
  // a key.
  text += QString::number(pivot.x, 'f', 4).toUtf8() + ',' + QString::number(pivot.y, 'f', 4).toUtf8() + ',' +
          QString::number(pivot.z, 'f', 4).toUtf8();
  return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

QString SculptureMeshCache::folder() { return engine::Paths::user_data_file(QStringLiteral("sculpt_cache")); }

QString SculptureMeshCache::path_for_key(const QString& key) {
  return folder() + QLatin1Char('/') + prefix() + key + QStringLiteral(".res");
}

QHash<QString, engine::MeshPtr>& SculptureMeshCache::memory() {
  static QHash<QString, engine::MeshPtr> cache;
  return cache;
}

engine::MeshPtr SculptureMeshCache::load(const QString& path) {
  auto it = memory().constFind(path);
  if (it != memory().constEnd()) return *it;
  if (!QFileInfo(path).isFile()) return nullptr;
  engine::MeshPtr mesh = engine::Mesh::load(path);
  // A failure is not remembered, so the next load tries the file again.
  if (!mesh || mesh->surface_count() == 0) return nullptr;
  memory().insert(path, mesh);
  return mesh;
}

void SculptureMeshCache::save(const QString& path, const engine::MeshPtr& mesh) {
  if (!mesh || mesh->surface_count() == 0) return;
  // Stored before the write, so this process still gets its mesh if the disk refuses it.
  memory().insert(path, mesh);
  const QString dir = QFileInfo(path).absolutePath();
  QDir().mkpath(dir);
  mesh->save(path);
  prune(dir);
}

void SculptureMeshCache::prune(const QString& folder) {
  QDir dir(folder);
  const QFileInfoList all = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
  QFileInfoList ours;
  for (const QFileInfo& f : all) {
    const QString name = f.fileName();
    if (name.startsWith(prefix()) && name.endsWith(QStringLiteral(".res"))) ours.append(f);
  }
  if (ours.size() <= MAX_FILES) return;
  std::stable_sort(ours.begin(), ours.end(),
                   [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() < b.lastModified(); });
  // With 161 files this drops 41 and leaves 120, so the next 40 new files cause no deletion.
  const int drop = int(ours.size()) - KEEP_FILES;
  for (int i = 0; i < drop; ++i) QFile::remove(ours[i].absoluteFilePath());
}
