#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace engine {

// Base of every surface material. Materials are shared, mutable objects: every
// setter bumps the material's revision and a process-wide counter, so that the
// renderer only re-examines materials when one of them changed.
class Material {
public:
  enum class Kind { Standard, Shader, ProceduralSky };

  Material();
  virtual ~Material();
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;

  virtual Kind kind() const = 0;

  // Draw order among materials of the same pass (lower first, so higher is on top).
  int render_priority() const { return _render_priority; }
  void set_render_priority(int p);

  void set_meta(const QString& key, const QVariant& value) { _meta.insert(key, value); }
  QVariant get_meta(const QString& key, const QVariant& fallback = QVariant()) const { return _meta.value(key, fallback); }
  bool has_meta(const QString& key) const { return _meta.contains(key); }
  void remove_meta(const QString& key) { _meta.remove(key); }
  const QVariantMap& meta() const { return _meta; }

  // Unique in the process, never reused.
  quint64 id() const { return _id; }
  quint64 revision() const { return _revision; }
  // Bumped whenever any material anywhere changes.
  static quint64 global_revision();

protected:
  void changed();

private:
  QVariantMap _meta;
  quint64 _id;
  quint64 _revision = 1;
  int _render_priority = 0;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
