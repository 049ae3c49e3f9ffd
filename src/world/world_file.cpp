#include "world/world_file.h"

#include "engine/core/json_reader.h"
#include "engine/core/variant_util.h"

#include <QFile>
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
  // One block's stored values, each spelling apart; reused block to block.
  QVariant _upper[BlockRecord::FieldCount];
  QVariant _lower[BlockRecord::FieldCount];
  QVariant _meta, _separated[2], _other;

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
    if (_in.plain_key(view)) {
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

  bool block(WorldFile::Block& out) {
    quint32 upper = 0, lower = 0;
    bool meta = false, separated[2] = {false, false};
    const bool fine = object(BLOCK_DEPTH, [&](size_t index, int depth) {
      bool key_fine = true;
      const int role = key_role(index, depth, key_fine);
      if (!key_fine || !colon()) return false;
      QVariant* slot = &_other;
      if (role >= 0) {
        const int f = role / 2;
        if (role % 2) {
          slot = &_lower[f];
          lower |= 1u << f;
        } else {
          slot = &_upper[f];
          upper |= 1u << f;
        }
      } else if (role == MetaKey) {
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
      const QVariant* found[BlockRecord::FieldCount] = {};
      for (int f = 0; f < BlockRecord::FieldCount; ++f) {
        if (upper & (1u << f)) found[f] = &_upper[f];
        else if (lower & (1u << f)) found[f] = &_lower[f];
      }
      const QVariant* old_flag = separated[0] ? &_separated[0] : separated[1] ? &_separated[1] : nullptr;
      out.record = BlockRecord::from_found(found, meta ? &_meta : nullptr, old_flag, false);
      const QVariant* type = found[BlockRecord::Type];
      const QVariant* name = found[BlockRecord::Name];
      const QVariant* ops = found[BlockRecord::SculptureOps];
      out.type_null = type && type->isNull();
      out.name_unset = !name || name->isNull();
      out.ops_list = ops && engine::is_list(*ops);
    }
    // The next block starts empty, and no text of this one stays held here.
    for (int f = 0; f < BlockRecord::FieldCount; ++f) {
      if (upper & (1u << f)) _upper[f] = QVariant();
      if (lower & (1u << f)) _lower[f] = QVariant();
    }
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

WorldFile WorldFile::read(const QString& path, QByteArray* text) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  f.close();
  WorldFile w = parse(bytes);
  if (text) *text = bytes;
  return w;
}
