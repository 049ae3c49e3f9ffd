#include "engine/core/json.h"

#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

class Parser {
public:
  Parser(const char* data, qsizetype size) : _begin(data), _p(data), _end(data + size) {}

  Json::ParseResult run() {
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

  bool error(const char* what, const char* at = nullptr) {
    if (_err.isEmpty()) {
      _err = QString::fromUtf8(what);
      _err_at = at ? at : _p;
    }
    return false;
  }

  Json::ParseResult fail_result() {
    Json::ParseResult r;
    int line = 1, col = 1;
    for (const char* c = _begin; c < _err_at && c < _end; ++c) {
      if (*c == '\n') {
        ++line;
        col = 1;
      } else if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) {
        ++col;
      }
    }
    r.ok = false;
    r.line = line;
    r.column = col;
    r.error = QStringLiteral("line %1, column %2: %3").arg(line).arg(col).arg(_err);
    return r;
  }

  void skip_ws() {
    while (_p < _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t')) ++_p;
  }

  bool literal(const char* word, size_t n) {
    if (size_t(_end - _p) < n || std::memcmp(_p, word, n) != 0) return error("invalid literal");
    _p += n;
    return true;
  }

  bool parse_value(QVariant& out, int depth) {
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

  // Containers and texts are built in place inside the QVariant: Qt 6.4 has no
  // move constructors from them, and copying costs an atomic pair per value.
  template <class T> static T& emplace(QVariant& out) {
    out = QVariant(QMetaType::fromType<T>());
    return *static_cast<T*>(out.data());
  }

  bool parse_object(QVariant& out, int depth) {
    if (depth > Json::MAX_DEPTH) return error("nesting too deep");
    ++_p;  // {
    QVariantMap& map = emplace<QVariantMap>(out);
    skip_ws();
    if (_p < _end && *_p == '}') {
      ++_p;
      return true;
    }
    if (size_t(depth) >= _shapes.size()) _shapes.resize(size_t(depth) + 1);
    // An object keyed like the ones before it at this depth starts as a copy of
    // their keys, and its values are parsed into place: no key comparisons and
    // no rebalancing. The first key that differs drops the rest of the copy.
    bool following = !_shapes[size_t(depth)].isEmpty();
    if (following) {
      map = _shapes[size_t(depth)];
      map.detach();
    }
    auto next = map.begin();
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
      if (following && next != map.end() && next.key().constData() == key.constData() &&
          next.key().size() == key.size()) {
        slot = &next.value();
        ++next;
      } else {
        if (following) {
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
          if (next != map.end()) {
            map.erase(next, map.end());
            _shapes[size_t(depth)] = QVariantMap();
          }
        } else if (predicted && appended && index >= 4 && size_t(map.size()) == index) {
          // The second object in a row with these keys, in order: the next ones start from them.
          QVariantMap shape;
          for (auto it = map.cbegin(); it != map.cend(); ++it) shape.insert(shape.cend(), it.key(), QVariant());
          _shapes[size_t(depth)] = shape;
        }
        return true;
      }
      return error("expected ',' or '}' in object");
    }
  }

  bool parse_array(QVariant& out, int depth) {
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
      if (_p < _end && *_p == ']') return error("trailing comma in array");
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

  bool parse_number(QVariant& out) {
    const char* start = _p;
    bool neg = false;
    if (*_p == '-') {
      neg = true;
      ++_p;
    }
    if (_p >= _end || *_p < '0' || *_p > '9') return error("invalid number", start);
    const char* int_start = _p;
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
        if (v > (std::numeric_limits<quint64>::max() - d) / 10) {
          overflow = true;
          break;
        }
        v = v * 10 + d;
      }
      if (!overflow) {
        if (!neg && v <= quint64(std::numeric_limits<qint64>::max())) {
          out = QVariant(qlonglong(v));
          return true;
        }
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
      const double v = double(digits) / POW10[fraction_end - int_end - 1];
      out = QVariant(neg ? -v : v);
      return true;
    }
    double d = 0.0;
    auto res = std::from_chars(start, _p, d);
    if (res.ec == std::errc::result_out_of_range) {
      // Overflow goes to the largest finite value. Underflow is rounded by
      // strtod (a subnormal or zero): the sign of the exponent alone does not
      // tell the two apart ("0.000…1" has none, "1000…e-300" may be huge).
      if (decimal_magnitude(int_start, _p) < 0) {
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

  // The power of ten of a number's first significant digit (digits from
  // `p`, past any sign): 0 for "1.5", -3 for "0.0012", 2 for "1e2".
  static long long decimal_magnitude(const char* p, const char* end) {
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
      for (; p < end && *p >= '0' && *p <= '9'; ++p) exp = std::min(exp * 10 + (*p - '0'), 1000000000000LL);
      if (neg_exp) exp = -exp;
    }
    const long long first = int_digits > 0 ? int_digits - 1 : -(leading_fraction_zeros + 1);
    return first + exp;
  }

  static int hexval(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool read_hex4(unsigned& out) {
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
  bool parse_key(QString& out, int depth, size_t index, bool& predicted) {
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
      if (_keys.size() < 4096) _keys.emplace(view, out);
      remember(out);
      return true;
    }
    return parse_string(out);
  }

  static void append_utf8(QByteArray& buf, unsigned cp) {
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

  // Checks one UTF-8 sequence at _p (first byte >= 0x80); advances past it.
  bool check_utf8() {
    const auto* u = reinterpret_cast<const unsigned char*>(_p);
    const auto* e = reinterpret_cast<const unsigned char*>(_end);
    int n = 0;
    unsigned cp = 0;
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
    if (e - u <= n) return error("invalid UTF-8 in string");
    for (int i = 1; i <= n; ++i) {
      if ((u[i] & 0xC0) != 0x80) return error("invalid UTF-8 in string");
      cp = (cp << 6) | (u[i] & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return error("invalid UTF-8 in string");
    _p += n + 1;
    return true;
  }

  bool parse_string(QString& out) {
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
          if (cp >= 0xDC00 && cp <= 0xDFFF) return error("lone low surrogate in string");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (_end - _p < 6 || _p[0] != '\\' || _p[1] != 'u') return error("lone high surrogate in string");
            _p += 2;
            unsigned lo = 0;
            if (!read_hex4(lo)) return false;
            if (lo < 0xDC00 || lo > 0xDFFF) return error("lone high surrogate in string");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          append_utf8(buf, cp);
          break;
        }
        default: return error("invalid escape in string", _p - 2);
      }
    }
    return error("unfinished string");
  }
};

class Writer {
public:
  explicit Writer(const Json::WriteOptions& o) : _o(o) {
    if (o.indent == Json::Indent::Tab) _unit = "\t";
    if (o.indent == Json::Indent::TwoSpaces) _unit = "  ";
  }

  QByteArray out;
  bool too_deep = false;

  void value(const QVariant& v, int depth) {
    if (too_deep) return;
    switch (v.typeId()) {
      case QMetaType::UnknownType:
      case QMetaType::Nullptr:
      case QMetaType::Void: out.append("null", 4); return;
      case QMetaType::Bool:
        if (v.toBool()) {
          out.append("true", 4);
        } else {
          out.append("false", 5);
        }
        return;
      case QMetaType::Int:
      case QMetaType::LongLong:
      case QMetaType::Short:
      case QMetaType::Long:
      case QMetaType::Char:
      case QMetaType::SChar: integer(v.toLongLong()); return;
      case QMetaType::UInt:
      case QMetaType::ULongLong:
      case QMetaType::UShort:
      case QMetaType::ULong:
      case QMetaType::UChar: {
        const qulonglong u = v.toULongLong();
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, u);
        out.append(buf, r.ptr - buf);
        return;
      }
      case QMetaType::Double:
      case QMetaType::Float: out.append(Json::number_text(v.toDouble())); return;
      case QMetaType::QString: string(v.toString()); return;
      case QMetaType::QByteArray: string(QString::fromUtf8(v.toByteArray())); return;
      case QMetaType::QVariantMap:
        if (deeper_than_reader(depth)) return;
        map(v.toMap(), depth);
        return;
      case QMetaType::QVariantHash:
        if (deeper_than_reader(depth)) return;
        hash(v.toHash(), depth);
        return;
      case QMetaType::QVariantList:
        if (deeper_than_reader(depth)) return;
        list(v.toList(), depth);
        return;
      case QMetaType::QStringList: {
        QVariantList l;
        for (const QString& s : v.toStringList()) l.append(s);
        list(l, depth);
        return;
      }
      default:
        if (v.canConvert<QVariantList>() && v.typeId() != QMetaType::QString) {
          if (deeper_than_reader(depth)) return;
          list(v.value<QVariantList>(), depth);
        } else if (v.canConvert<QString>()) {
          string(v.toString());
        } else {
          out.append("null", 4);
        }
    }
  }

private:
  const Json::WriteOptions& _o;
  const char* _unit = nullptr;

  // A container the reader would refuse is not written at all: the text
  // could never be read back, and recursing on ends in a stack overflow.
  bool deeper_than_reader(int depth) {
    if (depth < Json::MAX_DEPTH) return false;
    too_deep = true;
    return true;
  }

  void newline(int depth) {
    if (!_unit) return;
    out.append('\n');
    const size_t n = std::strlen(_unit);
    for (int i = 0; i < depth; ++i) out.append(_unit, qsizetype(n));
  }

  void integer(qint64 v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
  }

  void string(const QString& s) {
    out.append('"');
    const QChar* c = s.constData();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
      const char16_t u = c[i].unicode();
      if (u < 0x80) {
        switch (u) {
          case '"': out.append("\\\"", 2); break;
          case '\\': out.append("\\\\", 2); break;
          case '\n': out.append("\\n", 2); break;
          case '\r': out.append("\\r", 2); break;
          case '\t': out.append("\\t", 2); break;
          case '\b': out.append("\\b", 2); break;
          case '\f': out.append("\\f", 2); break;
          default:
            if (u < 0x20) {
              static const char* hex = "0123456789abcdef";
              char e[6] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 15]};
              out.append(e, 6);
            } else {
              out.append(char(u));
            }
        }
        continue;
      }
      unsigned cp = u;
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && c[i + 1].unicode() >= 0xDC00 && c[i + 1].unicode() <= 0xDFFF) {
        cp = 0x10000 + ((u - 0xD800u) << 10) + (c[i + 1].unicode() - 0xDC00u);
        ++i;
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        cp = 0xFFFD;  // a lone surrogate cannot be written as valid UTF-8
      }
      if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
      } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
      } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
      }
    }
    out.append('"');
  }

  void key_value(const QString& k, const QVariant& v, int depth, bool& first) {
    if (!first) out.append(',');
    first = false;
    newline(depth + 1);
    string(k);
    if (_unit) {
      out.append(": ", 2);
    } else {
      out.append(':');
    }
    value(v, depth + 1);
  }

  template <class Keys, class Lookup> void object(const Keys& sorted_keys, Lookup lookup, int depth) {
    if (sorted_keys.isEmpty()) {
      out.append("{}", 2);
      return;
    }
    out.append('{');
    bool first = true;
    if (!_o.key_order.isEmpty()) {
      for (const QString& k : _o.key_order) {
        if (const QVariant* v = lookup(k)) key_value(k, *v, depth, first);
      }
      for (const QString& k : sorted_keys) {
        if (!_o.key_order.contains(k)) key_value(k, *lookup(k), depth, first);
      }
    } else {
      for (const QString& k : sorted_keys) key_value(k, *lookup(k), depth, first);
    }
    newline(depth);
    out.append('}');
  }

  void map(const QVariantMap& m, int depth) {
    if (m.isEmpty()) {
      out.append("{}", 2);
      return;
    }
    if (_o.key_order.isEmpty()) {
      out.append('{');
      bool first = true;
      for (auto it = m.constBegin(); it != m.constEnd(); ++it) key_value(it.key(), it.value(), depth, first);
      newline(depth);
      out.append('}');
      return;
    }
    object(m.keys(), [&m](const QString& k) -> const QVariant* {
      auto it = m.constFind(k);
      return it == m.constEnd() ? nullptr : &it.value();
    }, depth);
  }

  void hash(const QVariantHash& h, int depth) {
    QStringList keys = h.keys();
    if (_o.sort_keys) std::sort(keys.begin(), keys.end());
    object(keys, [&h](const QString& k) -> const QVariant* {
      auto it = h.constFind(k);
      return it == h.constEnd() ? nullptr : &it.value();
    }, depth);
  }

  void list(const QVariantList& l, int depth) {
    if (l.isEmpty()) {
      out.append("[]", 2);
      return;
    }
    out.append('[');
    bool first = true;
    for (const QVariant& v : l) {
      if (!first) out.append(',');
      first = false;
      newline(depth + 1);
      value(v, depth + 1);
    }
    newline(depth);
    out.append(']');
  }
};

}  // namespace

Json::ParseResult Json::parse(const QByteArray& utf8) {
  const char* data = utf8.constData();
  qsizetype size = utf8.size();
  // A byte-order mark is not JSON, but editors write it; skip it.
  if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
    data += 3;
    size -= 3;
  }
  return Parser(data, size).run();
}

QVariant Json::parse_or_null(const QByteArray& utf8) {
  ParseResult r = parse(utf8);
  return r.ok ? r.value : QVariant();
}

QByteArray Json::number_text(double v) {
  if (std::isnan(v)) return QByteArrayLiteral("0.0");
  if (std::isinf(v)) v = v > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
  char buf[64];
  const double a = std::fabs(v);
  const bool fixed = a == 0.0 || (a >= 1e-5 && a < 1e17);
  auto r = std::to_chars(buf, buf + sizeof buf, v, fixed ? std::chars_format::fixed : std::chars_format::scientific);
  QByteArray s(buf, r.ptr - buf);
  if (fixed && !s.contains('.')) s.append(".0");
  return s;
}

QByteArray Json::write(const QVariant& value, const WriteOptions& options) {
  Writer w(options);
  w.out.reserve(256);
  w.value(value, 0);
  if (w.too_deep) return {};
  return std::move(w.out);
}

}  // namespace engine
