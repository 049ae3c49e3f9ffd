#pragma once

#include "engine/core/json.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

// The strict reader behind Json::parse, open for readers that build typed
// records from a document of a known layout: they walk the layout themselves
// and hand every value they keep as it stands to parse_value, so that what
// they accept, refuse and report is exactly what Json::parse would.
// `depth` is the nesting of the container a value sits in (0 at the top).
class JsonReader {
public:
  // A leading byte-order mark is skipped, as Json::parse skips it.
  explicit JsonReader(const QByteArray& utf8);

  // The whole document, as Json::parse gives it.
  Json::ParseResult run();

  void skip_ws();
  bool at_end() const { return _p >= _end; }
  // The byte at the cursor; only when !at_end().
  char peek() const { return *_p; }
  void advance() { ++_p; }
  // Bytes read so far, and bytes left.
  qsizetype done() const { return _p - _begin; }
  qsizetype left() const { return _end - _p; }

  bool parse_value(QVariant& out, int depth);
  // A key in quotes at the cursor; keys that repeat share one text.
  bool parse_key(QString& out, int depth, size_t index, bool& predicted);
  // A text in quotes at the cursor.
  bool parse_text(QString& out) { return parse_string(out); }
  // A text (or key) in quotes of printable ASCII without escapes, seen in
  // place: the cursor moves past its closing quote. False (cursor unmoved)
  // for any other, which parse_text or parse_key then reads.
  bool plain_text(std::string_view& out);

  // The first error is kept; always false.
  bool error(const char* what, const char* at = nullptr);
  // The error as Json::parse reports it.
  Json::ParseResult fail_result() const;

private:
  const char* _begin;
  const char* _p;
  const char* _end;
  const char* _err_at = nullptr;
  QString _err;
  std::unordered_map<std::string_view, QString> _keys;
  // Records repeat their key order: the key at position i of the last object
  // at the same depth is the likely key at position i now.
  std::vector<std::vector<std::pair<std::string_view, QString>>> _predicted;
  // Per depth, the keys of the last objects when they came twice in a row in
  // sorted order, each with a null value; empty when there is none.
  std::vector<QVariantMap> _shapes;

  bool literal(const char* word, size_t n);
  bool parse_object(QVariant& out, int depth);
  bool parse_array(QVariant& out, int depth);
  bool parse_number(QVariant& out);
  bool read_hex4(unsigned& out);
  bool check_utf8();
  bool parse_string(QString& out);
};

}  // namespace engine
