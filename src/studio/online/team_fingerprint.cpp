/*
 * Folds the parts of a block, or a run of bytes, into one 64-bit value that is compared with an
 * earlier one to see whether anything changed. Every part ends up in the same running state
 * through one mixing step, so both the values and their order shape the result. Text carries its
 * length and variants their type, which keeps neighbouring parts from running into each other.
 * Adding, dropping or moving a part changes every fingerprint, so values made by different builds
 * should not be compared.
 */
#include "studio/online/team_fingerprint.h"

#include "engine/core/json.h"
#include "engine/scene/mesh_node.h"
#include "world/block_record.h"

#include <cstring>

namespace {

// Eight bytes at a time, each word folded in after the ones before it, so
// the order of the parts counts.
class Hasher {
public:
  // The last 0 to 7 bytes go into one word with their count on top: "abc" gives 0x03616263. So a
  // trailing zero byte still changes the hash, and seven bytes plus the count just fill 64 bits.
  // Words are copied in the machine's byte order.
  void bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (n >= 8) {
      quint64 w;
      std::memcpy(&w, p, 8);
      word(w);
      p += 8;
      n -= 8;
    }
    quint64 tail = n;
    for (size_t i = 0; i < n; ++i) tail = (tail << 8) | p[i];
    word(tail ^ 0x9e3779b97f4a7c15ull);
  }
  void word(quint64 w) {
    _h ^= w;
    _h *= 0xff51afd7ed558ccdull;
    _h ^= _h >> 32;
  }
  void tag(char t) { word(quint64(quint8(t)) | 0x5400000000000000ull); }
  // Hashes the bits, not the numeric value, so 0.0 and -0.0 count as different.
  void number(double d) {
    quint64 w;
    std::memcpy(&w, &d, 8);
    word(w);
  }
  void flag(bool b) { word(b ? 0xB1ull : 0xB0ull); }
  // The length goes first so that "ab" then "c" differs from "a" then "bc".
  void text(const QString& s) {
    word(quint64(s.size()));
    bytes(s.constData(), size_t(s.size()) * sizeof(QChar));
  }
  // The type id goes in first, so an int 1 and a double 1.0 give different hashes. An invalid
  // variant adds its type and nothing more.
  void value(const QVariant& v) {
    // The type read in place: ten values a block, twenty thousand blocks a check.
    const int type = v.data_ptr().type().id();
    word(quint64(type));
    switch (type) {
      case QMetaType::Double: number(*static_cast<const double*>(v.constData())); break;
      case QMetaType::Float: number(double(*static_cast<const float*>(v.constData()))); break;
      case QMetaType::Int:
      case QMetaType::LongLong: word(quint64(v.toLongLong())); break;
      case QMetaType::Bool: flag(v.toBool()); break;
      case QMetaType::QString: text(*static_cast<const QString*>(v.constData())); break;
      case QMetaType::UnknownType: break;
      default: {
        const QByteArray json = engine::Json::write(v);
        word(quint64(json.size()));
        bytes(json.constData(), size_t(json.size()));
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
  // Empty ops and empty extra add nothing.
  if (!r.sculpture_ops.isEmpty()) h.value(r.sculpture_ops);
  h.flag(r.sculpture_use_single_color);
  if (!r.extra.isEmpty()) h.value(r.extra);
  h.word(r.given);
  h.tag('P');
  // The node's pose is hashed beside the record's own numbers, so a node moved before its record
  // is updated still shows as changed.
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
