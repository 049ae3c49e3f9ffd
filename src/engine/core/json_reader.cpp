/*
 * Parses UTF-8 JSON into a QVariant tree by recursive descent. run() calls parse_value, which
 * picks a parser by the next character; objects and arrays call back into it for their members.
 * The parsers share the cursor _p and return false on failure; error() records the first one and
 * fail_result() turns it into a line and column. Objects also use _predicted and _shapes, both
 * kept by depth, to make runs of similar records cheap. Stored key views point into the input, so
 * the text must outlive the reader.
 */
#include "engine/core/json_reader.h"

#include <QVariantList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace engine {

namespace {

// Containers and texts are built in place inside the QVariant: Qt 6.4 has no
// move constructors from them, and copying costs an atomic pair per value.
template <class T> T& emplace(QVariant& out) {
  out = QVariant(QMetaType::fromType<T>());
  // data() is the QVariant's own storage, so the reference holds until out is assigned again or
  // destroyed.
  return *static_cast<T*>(out.data());
}

// The power of ten of a number's first significant digit (digits from
// `p`, past any sign): 0 for "1.5", -3 for "0.0012", 2 for "1e2".
long long decimal_magnitude(const char* p, const char* end) {
  long long int_digits = 0;
  long long leading_fraction_zeros = 0;
  bool significant = false;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    if (*p != '0') significant = true;
    if (significant) ++int_digits;
  }
  if (p < end && *p == '.') {
    for (++p; p < end && *p >= '0' && *p <= '9'; ++p) {
      if (!significant && *p == '0') ++leading_fraction_zeros;
      else significant = true;
    }
  }
  if (!significant) return -1;  // zero: never out of range, but call it tiny
  long long exp = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool neg_exp = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    // The cap keeps a long run of exponent digits from overflowing exp; 1e12 is already far
    // outside the range of a double.
    for (; p < end && *p >= '0' && *p <= '9'; ++p) exp = std::min(exp * 10 + (*p - '0'), 1000000000000LL);
    if (neg_exp) exp = -exp;
  }
  // 0.0012 has no integer digits and two zeros after the point, giving -(2 + 1) = -3. 120e1 has
  // three integer digits, giving 2, and its exponent makes that 3.
  const long long first = int_digits > 0 ? int_digits - 1 : -(leading_fraction_zeros + 1);
  return first + exp;
}

int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(QByteArray& buf, unsigned cp) {
  if (cp < 0x80) {
    buf.append(char(cp));
  } else if (cp < 0x800) {
    buf.append(char(0xC0 | (cp >> 6)));
    buf.append(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    buf.append(char(0xE0 | (cp >> 12)));
    buf.append(char(0x80 | ((cp >> 6) & 0x3F)));
    buf.append(char(0x80 | (cp & 0x3F)));
  } else {
    buf.append(char(0xF0 | (cp >> 18)));
    buf.append(char(0x80 | ((cp >> 12) & 0x3F)));
    buf.append(char(0x80 | ((cp >> 6) & 0x3F)));
    buf.append(char(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

JsonReader::JsonReader(const QByteArray& utf8) {
  const char* data = utf8.constData();
  qsizetype size = utf8.size();
  // A byte-order mark is not JSON, but editors write it; skip it.
  if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
    data += 3;
    size -= 3;
  }
  // _begin is set past the mark, so error columns do not count it.
  _begin = _p = data;
  _end = data + size;
}

// The document may be a value of any kind, not just an object or array. Whitespace may follow it,
// but anything else fails the whole parse, and a failed result carries no value.
Json::ParseResult JsonReader::run() {
  Json::ParseResult r;
  skip_ws();
  QVariant v;
  if (!parse_value(v, 0)) return fail_result();
  skip_ws();
  if (_p != _end) {
    error("unexpected text after the document");
    return fail_result();
  }
  r.value = std::move(v);
  r.ok = true;
  return r;
}

// Expects _p on the opening quote. It succeeds only for ASCII text without escapes or bytes below
// 0x20, where the raw bytes are the text, and returns a view into the input. On false _p has not
// moved, so the same string can still go through parse_string.
bool JsonReader::plain_text(std::string_view& out) {
  const char* s = _p + 1;
  const char* c = s;
  while (c < _end && *c != '"' && *c != '\\' && static_cast<unsigned char>(*c) >= 0x20 &&
         static_cast<unsigned char>(*c) < 0x80)
    ++c;
  if (c >= _end || *c != '"') return false;
  out = std::string_view(s, size_t(c - s));
  _p = c + 1;
  return true;
}

// Keeps the first error, which is the one nearest the cause, and returns false so that a parser
// can fail in one statement. Without an explicit position the cursor is used.
bool JsonReader::error(const char* what, const char* at) {
  if (_err.isEmpty()) {
    _err = QString::fromUtf8(what);
    _err_at = at ? at : _p;
  }
  return false;
}

// Finds the position by scanning again from the start. That cost falls only on failed input, and
// the parsers need not count lines as they go.
Json::ParseResult JsonReader::fail_result() const {
  Json::ParseResult r;
  int line = 1, col = 1;
  for (const char* c = _begin; c < _err_at && c < _end; ++c) {
    if (*c == '\n') {
      ++line;
      col = 1;
    } else if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) {
      // UTF-8 continuation bytes are left out, so a column counts code points and not bytes.
      ++col;
    }
  }
  r.ok = false;
  r.line = line;
  r.column = col;
  r.error = QStringLiteral("line %1, column %2: %3").arg(line).arg(col).arg(_err);
  return r;
}

void JsonReader::skip_ws() {
  while (_p < _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t')) ++_p;
}

// Does not look past the word. For "truex" it succeeds, and the x is then refused by the caller,
// which expects a separator or the end.
bool JsonReader::literal(const char* word, size_t n) {
  if (size_t(_end - _p) < n || std::memcmp(_p, word, n) != 0) return error("invalid literal");
  _p += n;
  return true;
}

// Expects whitespace to be skipped already. depth is the number of containers around this value,
// so a container is parsed with one more, counting itself.
bool JsonReader::parse_value(QVariant& out, int depth) {
  if (_p >= _end) return error("unexpected end of text");
  switch (*_p) {
    case '{': return parse_object(out, depth + 1);
    case '[': return parse_array(out, depth + 1);
    case '"': return parse_string(emplace<QString>(out));
    case 't':
      if (!literal("true", 4)) return false;
      out = QVariant(true);
      return true;
    case 'f':
      if (!literal("false", 5)) return false;
      out = QVariant(false);
      return true;
    case 'n':
      if (!literal("null", 4)) return false;
      out = QVariant::fromValue(nullptr);
      return true;
    default:
      if (*_p == '-' || (*_p >= '0' && *_p <= '9')) return parse_number(out);
      return error("unexpected character");
  }
}

bool JsonReader::parse_object(QVariant& out, int depth) {
  if (depth > Json::MAX_DEPTH) return error("nesting too deep");
  ++_p;  // {
  QVariantMap& map = emplace<QVariantMap>(out);
  skip_ws();
  if (_p < _end && *_p == '}') {
    ++_p;
    return true;
  }
  // Nested objects may resize _shapes again and move its elements, so it is indexed afresh at each
  // use and no reference to an element is kept.
  if (size_t(depth) >= _shapes.size()) _shapes.resize(size_t(depth) + 1);
  // An object keyed like the ones before it at this depth starts as a copy of
  // their keys, and its values are parsed into place: no key comparisons and
  // no rebalancing. The first key that differs drops the rest of the copy.
  bool following = !_shapes[size_t(depth)].isEmpty();
  if (following) {
    map = _shapes[size_t(depth)];
    // The copy shares its nodes with the stored shape. It gets its own here, before values are
    // parsed into it, so the shape keeps its null values.
    map.detach();
  }
  auto next = map.begin();
  // predicted holds while each key equals the one last seen at its position and depth; appended
  // holds while each inserted key lands at the end of the map, that is, while the keys arrive
  // sorted.
  bool predicted = true, appended = true;
  size_t index = 0;
  for (;;) {
    skip_ws();
    if (_p >= _end) return error("unexpected end of text in object");
    if (*_p != '"') return error(*_p == '}' ? "trailing comma in object" : "expected a key in quotes");
    QString key;
    bool hit = false;
    if (!parse_key(key, depth, index++, hit)) return false;
    predicted = predicted && hit;
    skip_ws();
    if (_p >= _end || *_p != ':') return error("expected ':' after key");
    ++_p;
    skip_ws();
    QVariant* slot;
    // Comparing data pointers is enough, because parse_key hands out one shared QString for a key
    // it knows. Equal text in another buffer fails the test and takes the insertion path, which is
    // slower but gives the same map.
    if (following && next != map.end() && next.key().constData() == key.constData() &&
        next.key().size() == key.size()) {
      slot = &next.value();
      ++next;
    } else {
      if (following) {
        // Keys before next already hold parsed values and stay. With the shape a, b, c, d and the
        // text a, b, x, this drops c and d before x is inserted. The shape is cleared too, so the
        // next object does not start from it.
        map.erase(next, map.end());
        following = false;
        _shapes[size_t(depth)] = QVariantMap();
      }
      // Keys usually arrive sorted: the end hint makes the insertion constant time.
      // A repeated key keeps the last value.
      auto it = map.insert(map.cend(), key, QVariant());
      appended = appended && std::next(it) == map.end();
      slot = &*it;
    }
    if (!parse_value(*slot, depth)) return false;
    skip_ws();
    if (_p >= _end) return error("unexpected end of text in object");
    if (*_p == ',') {
      ++_p;
      continue;
    }
    if (*_p == '}') {
      ++_p;
      if (following) {
        // The object ended before the shape did. The keys left over were not in the text and would
        // otherwise appear in the result with null values.
        if (next != map.end()) {
          map.erase(next, map.end());
          _shapes[size_t(depth)] = QVariantMap();
        }
      } else if (predicted && appended && index >= 4 && size_t(map.size()) == index) {
        // The second object in a row with these keys, in order: the next ones start from them.
        QVariantMap shape;
        // Stores keys only. The tests above rule out unsorted and repeated keys, since next walks
        // the map in sorted order and has to meet the keys just as the text gives them.
        for (auto it = map.cbegin(); it != map.cend(); ++it) shape.insert(shape.cend(), it.key(), QVariant());
        _shapes[size_t(depth)] = shape;
      }
      return true;
    }
    return error("expected ',' or '}' in object");
  }
}

bool JsonReader::parse_array(QVariant& out, int depth) {
  if (depth > Json::MAX_DEPTH) return error("nesting too deep");
  ++_p;  // [
  QVariantList& list = emplace<QVariantList>(out);
  skip_ws();
  if (_p < _end && *_p == ']') {
    ++_p;
    return true;
  }
  for (;;) {
    skip_ws();
    // An empty array was handled above, so a bracket here can only follow a comma.
    if (_p < _end && *_p == ']') return error("trailing comma in array");
    // The element is made in the list first and parsed in place, so a nested container is not
    // copied in afterwards.
    list.emplace_back();
    if (!parse_value(list.back(), depth)) return false;
    skip_ws();
    if (_p >= _end) return error("unexpected end of text in array");
    if (*_p == ',') {
      ++_p;
      continue;
    }
    if (*_p == ']') {
      ++_p;
      return true;
    }
    return error("expected ',' or ']' in array");
  }
}

// First checks the grammar and finds where the integer digits, the fraction and the exponent end,
// then picks the cheapest exact conversion. Without a point or exponent the result is a qint64 if
// it fits; otherwise it is a double. Errors point at the start of the number.
bool JsonReader::parse_number(QVariant& out) {
  const char* start = _p;
  bool neg = false;
  if (*_p == '-') {
    neg = true;
    ++_p;
  }
  if (_p >= _end || *_p < '0' || *_p > '9') return error("invalid number", start);
  const char* int_start = _p;
  // A zero must be the whole integer part: 0 and 0.5 pass, 012 fails.
  if (*_p == '0') {
    ++_p;
    if (_p < _end && *_p >= '0' && *_p <= '9') return error("leading zero in number", start);
  } else {
    while (_p < _end && *_p >= '0' && *_p <= '9') ++_p;
  }
  const char* int_end = _p;
  bool real = false;
  if (_p < _end && *_p == '.') {
    real = true;
    ++_p;
    if (_p >= _end || *_p < '0' || *_p > '9') return error("expected a digit after '.'", start);
    while (_p < _end && *_p >= '0' && *_p <= '9') ++_p;
  }
  const char* fraction_end = _p;
  if (_p < _end && (*_p == 'e' || *_p == 'E')) {
    real = true;
    ++_p;
    if (_p < _end && (*_p == '+' || *_p == '-')) ++_p;
    if (_p >= _end || *_p < '0' || *_p > '9') return error("expected a digit in the exponent", start);
    while (_p < _end && *_p >= '0' && *_p <= '9') ++_p;
  }
  // 18 digits stay below 10^18, well inside qint64, so this loop needs no overflow test.
  if (!real && int_end - int_start <= 18) {
    qint64 v = 0;
    for (const char* c = int_start; c < int_end; ++c) v = v * 10 + (*c - '0');
    out = QVariant(qlonglong(neg ? -v : v));
    return true;
  }
  if (!real) {
    // 19+ digits: exact when it fits 64 bits, else a real.
    quint64 v = 0;
    bool overflow = false;
    for (const char* c = int_start; c < int_end; ++c) {
      const unsigned d = unsigned(*c - '0');
      // Tests before the step, since unsigned overflow would wrap unnoticed: v * 10 + d fits
      // exactly when v <= (max - d) / 10.
      if (v > (std::numeric_limits<quint64>::max() - d) / 10) {
        overflow = true;
        break;
      }
      v = v * 10 + d;
    }
    // A value outside the signed range, such as 9223372036854775808, matches neither case here and
    // is converted as a real further down.
    if (!overflow) {
      if (!neg && v <= quint64(std::numeric_limits<qint64>::max())) {
        out = QVariant(qlonglong(v));
        return true;
      }
      // The negative side reaches one further. The magnitude of -9223372036854775808 does not fit
      // qint64, so it is mapped to min() and not negated.
      if (neg && v <= quint64(std::numeric_limits<qint64>::max()) + 1) {
        out = QVariant(qlonglong(v == quint64(std::numeric_limits<qint64>::max()) + 1
                                     ? std::numeric_limits<qint64>::min()
                                     : -qint64(v)));
        return true;
      }
    }
  }
  if (real && fraction_end == _p && (int_end - int_start) + (fraction_end - int_end - 1) <= 15) {
    // A short decimal without exponent: its digits and the power of ten are
    // both exact doubles, so one division rounds as the full conversion does.
    static constexpr double POW10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    qint64 digits = 0;
    for (const char* c = int_start; c < int_end; ++c) digits = digits * 10 + (*c - '0');
    for (const char* c = int_end + 1; c < fraction_end; ++c) digits = digits * 10 + (*c - '0');
    // For 12.34 digits is 1234 and the fraction has 2 digits, so this is 1234 / 100. The condition
    // above admits only numbers without an exponent, so fraction_end lies past the point and the
    // index is at least 1.
    const double v = double(digits) / POW10[fraction_end - int_end - 1];
    out = QVariant(neg ? -v : v);
    return true;
  }
  double d = 0.0;
  auto res = std::from_chars(start, _p, d);
  // from_chars leaves d unchanged in this case, so it must be set here. 1e400 has magnitude 400
  // and becomes the largest double; 1e-400 has magnitude -400 and goes to strtod.
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow goes to the largest finite value. Underflow is rounded by
    // strtod (a subnormal or zero): the sign of the exponent alone does not
    // tell the two apart ("0.000…1" has none, "1000…e-300" may be huge).
    if (decimal_magnitude(int_start, _p) < 0) {
      // strtod needs a terminated string, while the input runs on past the number, hence the copy.
      const std::string text(start, size_t(_p - start));
      d = std::strtod(text.c_str(), nullptr);
    } else {
      d = neg ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    }
  } else if (res.ec != std::errc() || res.ptr != _p) {
    return error("invalid number", start);
  }
  out = QVariant(d);
  return true;
}

// Expects _p just past the u. The cursor moves only once all four digits are good, so an error is
// reported where the digits begin.
bool JsonReader::read_hex4(unsigned& out) {
  if (_end - _p < 4) return error("unfinished \\u escape");
  unsigned v = 0;
  for (int i = 0; i < 4; ++i) {
    const int h = hexval(_p[i]);
    if (h < 0) return error("invalid \\u escape");
    v = (v << 4) | unsigned(h);
  }
  _p += 4;
  out = v;
  return true;
}

// Keys repeat across records: share one QString per distinct plain key.
bool JsonReader::parse_key(QString& out, int depth, size_t index, bool& predicted) {
  // Tries the key last seen at this position and depth, then _keys, then a full parse. _p stays on
  // the opening quote until one matches, as parse_string starts from there. Only keys that
  // parse_string accepted are stored, so a match needs no new UTF-8 check. A key with an escape is
  // not stored, because its raw bytes differ from its text.
  const char* s = _p + 1;
  const char* c = s;
  while (c < _end && *c != '"' && *c != '\\' && static_cast<unsigned char>(*c) >= 0x20) ++c;
  if (c < _end && *c == '"') {
    std::string_view view(s, size_t(c - s));
    if (size_t(depth) >= _predicted.size()) _predicted.resize(size_t(depth) + 1);
    auto& pred = _predicted[size_t(depth)];
    if (index < pred.size() && pred[index].first == view) {
      out = pred[index].second;
      _p = c + 1;
      predicted = true;
      return true;
    }
    // Records the key for the next object at this depth. The list grows one position at a time and
    // stops at 256, so objects with very many keys do not enlarge it further.
    auto remember = [&](const QString& k) {
      if (index < pred.size()) {
        pred[index] = {view, k};
      } else if (index == pred.size() && index < 256) {
        pred.emplace_back(view, k);
      }
    };
    auto it = _keys.find(view);
    if (it != _keys.end()) {
      out = it->second;
      remember(out);
      _p = c + 1;
      return true;
    }
    if (!parse_string(out)) return false;
    // Once 4096 keys are stored, new ones still parse but are shared only through the position
    // list.
    if (_keys.size() < 4096) _keys.emplace(view, out);
    remember(out);
    return true;
  }
  return parse_string(out);
}

// Checks one UTF-8 sequence at _p (first byte >= 0x80); advances past it.
bool JsonReader::check_utf8() {
  const auto* u = reinterpret_cast<const unsigned char*>(_p);
  const auto* e = reinterpret_cast<const unsigned char*>(_end);
  int n = 0;
  unsigned cp = 0;
  // C0 and C1 could only begin overlong forms, and bytes above F4 only values past U+10FFFF, so
  // neither is accepted as a first byte; nor is a stray continuation byte.
  if (u[0] >= 0xC2 && u[0] <= 0xDF) {
    n = 1;
    cp = u[0] & 0x1F;
  } else if (u[0] >= 0xE0 && u[0] <= 0xEF) {
    n = 2;
    cp = u[0] & 0x0F;
  } else if (u[0] >= 0xF0 && u[0] <= 0xF4) {
    n = 3;
    cp = u[0] & 0x07;
  } else {
    return error("invalid UTF-8 in string");
  }
  // n counts the continuation bytes, so n + 1 bytes must be left. This comes before the loop,
  // which would otherwise read past the end.
  if (e - u <= n) return error("invalid UTF-8 in string");
  for (int i = 1; i <= n; ++i) {
    if ((u[i] & 0xC0) != 0x80) return error("invalid UTF-8 in string");
    cp = (cp << 6) | (u[i] & 0x3F);
  }
  // Refuses what the byte pattern alone lets through: overlong forms (E0 80 80 decodes to 0, below
  // 0x800), values past U+10FFFF, and surrogates.
  if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return error("invalid UTF-8 in string");
  _p += n + 1;
  return true;
}

// Expects _p on the opening quote and leaves it past the closing one. The first loop only checks
// bytes and converts the whole range at once; the second takes over at the first backslash.
bool JsonReader::parse_string(QString& out) {
  ++_p;  // opening quote
  const char* s = _p;
  bool ascii = true;
  // Fast path: no escapes.
  while (_p < _end) {
    const unsigned char c = static_cast<unsigned char>(*_p);
    if (c == '"') {
      out = ascii ? QString::fromLatin1(s, _p - s) : QString::fromUtf8(s, _p - s);
      ++_p;
      return true;
    }
    if (c == '\\') break;
    if (c < 0x20) return error("control character in string");
    if (c >= 0x80) {
      ascii = false;
      if (!check_utf8()) return false;
      continue;
    }
    ++_p;
  }
  if (_p >= _end) return error("unfinished string");
  // The bytes before the backslash are already checked and are copied as they are. From here the
  // text differs from the input, so it is built in buf.
  QByteArray buf(s, _p - s);
  while (_p < _end) {
    const unsigned char c = static_cast<unsigned char>(*_p);
    if (c == '"') {
      out = QString::fromUtf8(buf);
      ++_p;
      return true;
    }
    if (c < 0x20) return error("control character in string");
    if (c >= 0x80) {
      const char* from = _p;
      if (!check_utf8()) return false;
      buf.append(from, _p - from);
      continue;
    }
    if (c != '\\') {
      buf.append(char(c));
      ++_p;
      continue;
    }
    ++_p;
    if (_p >= _end) return error("unfinished string");
    const char esc = *_p++;
    switch (esc) {
      case '"': buf.append('"'); break;
      case '\\': buf.append('\\'); break;
      case '/': buf.append('/'); break;
      case 'b': buf.append('\b'); break;
      case 'f': buf.append('\f'); break;
      case 'n': buf.append('\n'); break;
      case 'r': buf.append('\r'); break;
      case 't': buf.append('\t'); break;
      case 'u': {
        unsigned cp = 0;
        if (!read_hex4(cp)) return false;
        // A low half is legal only right after a high one, which reads it below, so meeting it
        // here is an error.
        if (cp >= 0xDC00 && cp <= 0xDFFF) return error("lone low surrogate in string");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          // Six bytes make up the whole second escape: the backslash, the u and four digits.
          if (_end - _p < 6 || _p[0] != '\\' || _p[1] != 'u') return error("lone high surrogate in string");
          _p += 2;
          unsigned lo = 0;
          if (!read_hex4(lo)) return false;
          if (lo < 0xDC00 || lo > 0xDFFF) return error("lone high surrogate in string");
          // D834 followed by DD1E gives 0x10000 + 0xD000 + 0x11E = 0x1D11E.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        }
        append_utf8(buf, cp);
        break;
      }
      // The cursor is already past the backslash and the character after it, so stepping back two
      // puts the error on the backslash.
      default: return error("invalid escape in string", _p - 2);
    }
  }
  return error("unfinished string");
}

}  // namespace engine
