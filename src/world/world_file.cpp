#include "world/world_file.h"

#include "engine/core/json_reader.h"
#include "engine/core/variant_util.h"

#include <QFile>
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

using Field = BlockRecord::Field;

// The nesting the reader sees each part at, as Json::parse would: the
// document's object holds the list, which holds the block objects.
constexpr int TOP_DEPTH = 1;
constexpr int LIST_DEPTH = 2;
constexpr int BLOCK_DEPTH = 3;
constexpr size_t ESTIMATE_AFTER = 64;

// What a block's key is: a field in one of its spellings (2 * field, +1 for
// the lower-case one), or one of these.
enum Role : int { OtherKey = -1, MetaKey = -2, SeparatedKey = -3, OldSeparatedKey = -4 };

int field_role(Field f, bool lower) { return 2 * int(f) + (lower ? 1 : 0); }

struct RoleTable {
  std::vector<std::string> texts;
  std::unordered_map<std::string_view, int> by_text;
};

const RoleTable& role_table() {
  static const RoleTable table = [] {
    RoleTable t;
    t.texts.reserve(2 * BlockRecord::FieldCount + 3);
    std::vector<std::pair<std::string, int>> all;
    for (int i = 0; i < BlockRecord::FieldCount; ++i) {
      all.emplace_back(BlockRecord::record_key(Field(i)).toStdString(), field_role(Field(i), false));
      all.emplace_back(BlockRecord::metadata_key(Field(i)).toStdString(), field_role(Field(i), true));
    }
    all.emplace_back("_meta", MetaKey);
    all.emplace_back("SculptureSeparatedColors", SeparatedKey);
    all.emplace_back("sculpture_separated_colors", OldSeparatedKey);
    // Stored first: the views must not move.
    for (const auto& a : all) t.texts.push_back(a.first);
    for (size_t i = 0; i < all.size(); ++i) t.by_text.emplace(std::string_view(t.texts[i]), all[i].second);
    return t;
  }();
  return table;
}

int role_of(std::string_view key) {
  const RoleTable& t = role_table();
  const auto it = t.by_text.find(key);
  return it == t.by_text.end() ? OtherKey : it->second;
}

class Reader {
public:
  explicit Reader(const QByteArray& utf8) : _in(utf8) {}

  bool document(WorldFile& w) {
    _in.skip_ws();
    bool fine;
    if (!_in.at_end() && _in.peek() == '{') {
      w.is_object = true;
      fine = top(w);
    } else {
      fine = _in.parse_value(w.value, 0);
    }
    if (!fine) return false;
    _in.skip_ws();
    if (!_in.at_end()) return _in.error("unexpected text after the document");
    return true;
  }

  engine::Json::ParseResult failure() const { return _in.fail_result(); }

private:
  engine::JsonReader _in;
  // Blocks list their keys in the same order: the key last seen at each
  // place is compared before the table is asked.
  std::vector<std::pair<std::string_view, int>> _guess;
  // Values read on their way into a record, reused block to block.
  QVariant _value, _meta, _separated[2], _other;
  std::unordered_map<std::string_view, QString> _texts;

  // The loops below follow Json::parse's object and array step for step, so
  // that a document fails at the same place with the same words.
  template <class Member> bool object(int depth, Member member) {
    _in.advance();  // {
    _in.skip_ws();
    if (!_in.at_end() && _in.peek() == '}') {
      _in.advance();
      return true;
    }
    size_t index = 0;
    for (;;) {
      _in.skip_ws();
      if (_in.at_end()) return _in.error("unexpected end of text in object");
      if (_in.peek() != '"')
        return _in.error(_in.peek() == '}' ? "trailing comma in object" : "expected a key in quotes");
      if (!member(index++, depth)) return false;
      _in.skip_ws();
      if (_in.at_end()) return _in.error("unexpected end of text in object");
      if (_in.peek() == ',') {
        _in.advance();
        continue;
      }
      if (_in.peek() == '}') {
        _in.advance();
        return true;
      }
      return _in.error("expected ',' or '}' in object");
    }
  }

  bool colon() {
    _in.skip_ws();
    if (_in.at_end() || _in.peek() != ':') return _in.error("expected ':' after key");
    _in.advance();
    _in.skip_ws();
    return true;
  }

  bool top(WorldFile& w) {
    static const QString BLOCKS = QStringLiteral("blocks");
    return object(TOP_DEPTH, [&](size_t index, int depth) {
      QString key;
      bool hit = false;
      if (!_in.parse_key(key, depth, index, hit) || !colon()) return false;
      if (key == BLOCKS && !_in.at_end() && _in.peek() == '[') {
        // A repeated key keeps the last value.
        w.rest.remove(BLOCKS);
        w.has_blocks = true;
        return list(w);
      }
      QVariant& slot = w.rest[key];
      if (key == BLOCKS) {
        w.has_blocks = false;
        w.blocks.clear();
        w.skipped = 0;
      }
      return _in.parse_value(slot, depth);
    });
  }

  bool list(WorldFile& w) {
    w.blocks.clear();
    w.skipped = 0;
    const qsizetype list_start = _in.done();
    _in.advance();  // [
    _in.skip_ws();
    if (!_in.at_end() && _in.peek() == ']') {
      _in.advance();
      return true;
    }
    for (;;) {
      _in.skip_ws();
      if (!_in.at_end() && _in.peek() == ']') return _in.error("trailing comma in array");
      if (!_in.at_end() && _in.peek() == '{') {
        // Room for the rest, judged by the first blocks' size, rather than
        // moving every record at each doubling; never more than a few times
        // the text left, whatever the first blocks were like.
        if (w.blocks.size() == ESTIMATE_AFTER && w.blocks.capacity() < 2 * ESTIMATE_AFTER) {
          const size_t each = size_t(std::max<qsizetype>(1, (_in.done() - list_start) / qsizetype(ESTIMATE_AFTER)));
          const size_t left = size_t(_in.left());
          const size_t most = 4 * left / sizeof(WorldFile::Block);
          w.blocks.reserve(2 * ESTIMATE_AFTER + std::min(left / each, most));
        }
        w.blocks.emplace_back();
        if (!block(w.blocks.back())) return false;
      } else {
        QVariant ignored;
        if (!_in.parse_value(ignored, LIST_DEPTH)) return false;
        ++w.skipped;
      }
      _in.skip_ws();
      if (_in.at_end()) return _in.error("unexpected end of text in array");
      if (_in.peek() == ',') {
        _in.advance();
        continue;
      }
      if (_in.peek() == ']') {
        _in.advance();
        return true;
      }
      return _in.error("expected ',' or ']' in array");
    }
  }

  int key_role(size_t index, int depth, bool& fine) {
    std::string_view view;
    if (_in.plain_text(view)) {
      if (index < _guess.size() && _guess[index].first == view) return _guess[index].second;
      const int role = role_of(view);
      if (index < _guess.size()) {
        _guess[index] = {view, role};
      } else if (index == _guess.size() && index < 64) {
        _guess.emplace_back(view, role);
      }
      return role;
    }
    // Escapes or other than ASCII: rare, read as text.
    QString key;
    bool hit = false;
    fine = _in.parse_key(key, depth, index, hit);
    return fine ? role_of(key.toStdString()) : OtherKey;
  }

  // A short text that blocks repeat (a shape, material or colour name): one
  // shared copy per spelling rather than one allocation per block.
  bool repeated_text(QString& out) {
    std::string_view view;
    if (!_in.plain_text(view)) return _in.parse_text(out);
    if (view.size() > 64) {
      out = QString::fromLatin1(view.data(), qsizetype(view.size()));
      return true;
    }
    auto it = _texts.find(view);
    if (it == _texts.end()) {
      if (_texts.size() >= 4096) _texts.clear();
      it = _texts.emplace(view, QString::fromLatin1(view.data(), qsizetype(view.size()))).first;
    }
    out = it->second;
    return true;
  }

  // One stored value of a field into the record, converted as
  // BlockRecord::set converts it; says in `null` whether it was null and in
  // `list` whether it was a list.
  bool field(BlockRecord& r, Field f, int depth, bool& null, bool& list) {
    null = list = false;
    const bool text = !_in.at_end() && _in.peek() == '"';
    switch (f) {
      case Field::Id:
        if (text) return _in.parse_text(r.id);
        break;
      case Field::Name:
        if (text) return _in.parse_text(r.name);
        break;
      case Field::Type:
        if (text) return repeated_text(r.type);
        break;
      case Field::SculptRole:
        if (text) return repeated_text(r.sculpt_role);
        break;
      case Field::Material:
      case Field::Color:
      case Field::ParentId: {
        QVariant& slot = f == Field::Material ? r.material : f == Field::Color ? r.color : r.parent_id;
        if (text) {
          QString t;
          if (!repeated_text(t)) return false;
          slot = t;
          return true;
        }
        if (!_in.parse_value(slot, depth)) return false;
        null = slot.isNull();
        return true;
      }
      default: break;
    }
    if (!_in.parse_value(_value, depth)) return false;
    null = _value.isNull();
    list = engine::is_list(_value);
    r.set(f, _value);
    _value = QVariant();
    return true;
  }

  bool block(WorldFile::Block& out) {
    BlockRecord& r = out.record;
    // The fields met in each spelling; a capitalised key wins over its
    // lower-case one whatever their order, and a repeated key keeps its last value.
    quint32 upper = 0, lower = 0, nulls = 0, lists = 0;
    bool meta = false, separated[2] = {false, false};
    const bool fine = object(BLOCK_DEPTH, [&](size_t index, int depth) {
      bool key_fine = true;
      const int role = key_role(index, depth, key_fine);
      if (!key_fine || !colon()) return false;
      if (role >= 0) {
        const Field f = Field(role / 2);
        const quint32 bit = 1u << f;
        if (role % 2) {
          lower |= bit;
          // Hidden by the capitalised key: read and dropped.
          if (upper & bit) return _in.parse_value(_other, depth);
        } else {
          upper |= bit;
        }
        bool null = false, list = false;
        if (!field(r, f, depth, null, list)) return false;
        nulls = null ? nulls | bit : nulls & ~bit;
        lists = list ? lists | bit : lists & ~bit;
        return true;
      }
      QVariant* slot = &_other;
      if (role == MetaKey) {
        slot = &_meta;
        meta = true;
      } else if (role == SeparatedKey || role == OldSeparatedKey) {
        const int i = role == SeparatedKey ? 0 : 1;
        slot = &_separated[i];
        separated[i] = true;
      }
      return _in.parse_value(*slot, depth);
    });
    if (fine) {
      if (meta && engine::is_map(_meta)) {
        r.extra = _meta.toMap();
        // A field of the record always wins over the same key inside _meta.
        for (const QString& mk : BlockRecord::metadata_keys()) r.extra.remove(mk);
      }
      const quint32 held = upper | lower;
      // Older files name the negation of the single-colour flag.
      if (!(held & (1u << Field::SculptureUseSingleColor)) && (separated[0] || separated[1]))
        r.sculpture_use_single_color = !engine::to_bool(separated[0] ? _separated[0] : _separated[1], false);
      r.given = (1u << BlockRecord::FieldCount) - 1;
      out.type_null = nulls & (1u << Field::Type);
      out.name_unset = !(held & (1u << Field::Name)) || (nulls & (1u << Field::Name));
      out.ops_list = lists & (1u << Field::SculptureOps);
    }
    // No text of this block stays held here.
    _meta = QVariant();
    _separated[0] = _separated[1] = _other = QVariant();
    return fine;
  }
};

}  // namespace

WorldFile WorldFile::parse(const QByteArray& utf8) {
  WorldFile w;
  Reader reader(utf8);
  if (reader.document(w)) {
    w.ok = true;
    return w;
  }
  const engine::Json::ParseResult r = reader.failure();
  WorldFile failed;
  failed.error = r.error;
  failed.line = r.line;
  failed.column = r.column;
  return failed;
}

WorldFile WorldFile::read(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return parse(f.readAll());
}

std::vector<BlockRecord> WorldFile::take_records() {
  std::vector<BlockRecord> records;
  records.reserve(blocks.size());
  for (Block& b : blocks) {
    b.record.thin_shape();
    records.push_back(std::move(b.record));
  }
  return records;
}
