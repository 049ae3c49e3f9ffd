#include "studio/online/team_fingerprint.h"

#include "engine/core/json.h"
#include "engine/scene/mesh_node.h"
#include "world/block_record.h"

#include <cstring>

namespace {

// FNV-1a, 64 bits: each byte folds in after the ones before it.
class Hasher {
public:
  void bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
      _h ^= p[i];
      _h *= 1099511628211ull;
    }
  }
  void tag(char t) { bytes(&t, 1); }
  void number(double d) { bytes(&d, sizeof d); }
  void flag(bool b) { tag(b ? '1' : '0'); }
  void text(const QString& s) {
    const qint64 n = s.size();
    bytes(&n, sizeof n);
    bytes(s.constData(), size_t(n) * sizeof(QChar));
  }
  void value(const QVariant& v) {
    const int type = v.typeId();
    bytes(&type, sizeof type);
    switch (type) {
      case QMetaType::Double: number(v.toDouble()); break;
      case QMetaType::Int:
      case QMetaType::LongLong: {
        const qint64 i = v.toLongLong();
        bytes(&i, sizeof i);
        break;
      }
      case QMetaType::Bool: flag(v.toBool()); break;
      case QMetaType::QString: text(v.toString()); break;
      default: {
        const QByteArray json = engine::Json::write(v);
        const qint64 n = json.size();
        bytes(&n, sizeof n);
        bytes(json.constData(), size_t(n));
      }
    }
  }
  void vec(const engine::vec3& v) {
    number(v.x);
    number(v.y);
    number(v.z);
  }
  quint64 result() const { return _h; }

private:
  quint64 _h = 14695981039346656037ull;
};

}  // namespace

quint64 team_block_fingerprint(const BlockRecord& r, const engine::MeshNode& node) {
  Hasher h;
  h.tag('R');
  h.text(r.id);
  h.text(r.name);
  h.text(r.type);
  h.value(r.material);
  h.value(r.color);
  h.value(r.transparency);
  h.value(r.parent_id);
  h.number(r.x);
  h.number(r.y);
  h.number(r.z);
  h.value(r.size_x);
  h.value(r.size_y);
  h.value(r.size_z);
  h.value(r.rot_x);
  h.value(r.rot_y);
  h.value(r.rot_z);
  h.flag(r.anchored);
  h.flag(r.can_collide);
  h.flag(r.locked);
  h.flag(r.sculpt_negate);
  h.text(r.sculpt_role);
  if (!r.sculpture_ops.isEmpty()) h.value(r.sculpture_ops);
  h.flag(r.sculpture_use_single_color);
  if (!r.extra.isEmpty()) h.value(r.extra);
  h.bytes(&r.given, sizeof r.given);
  h.tag('P');
  h.vec(node.position());
  h.tag('B');
  const engine::mat3& b = node.basis();
  for (int i = 0; i < 3; ++i) h.vec(b[i]);
  h.tag('V');
  h.flag(node.is_visible());
  return h.result();
}

quint64 team_text_hash(const QByteArray& text) {
  Hasher h;
  h.bytes(text.constData(), size_t(text.size()));
  return h.result();
}
