/*
 * Turns a QVariant tree into JSON text and leaves parsing to JsonReader. Json::write makes one
 * Writer per call; its value() picks the form by type, and containers call it again for their
 * members with the depth one higher, all appending to the same buffer. That depth drives both the
 * indentation and the nesting limit. Once too_deep is set, value() returns at once, and write
 * drops the partial text and returns an empty array.
 */
#include "engine/core/json.h"

#include "engine/core/json_reader.h"

#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {

namespace {

class Writer {
public:
  // Holds a reference to the options, so they must outlive the writer. With Indent::None, _unit
  // stays null, and that is the test for compact output everywhere else.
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
      // Unsigned types need their own branch: above the qint64 maximum, toLongLong would give a
      // negative number.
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
      // JSON has no byte type: bytes are taken as UTF-8 text and come back from the reader as a
      // QString.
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
        // Types not named above are tried as a list first and as text second; one that converts to
        // neither becomes null.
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
    // depth counts the containers around this one, from 0, so 512 nested levels are written and
    // the 513th is refused. JsonReader counts from 1 and draws the line at the same level.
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

  // Walks UTF-16 units and writes UTF-8. Only the quote, the backslash and characters below 0x20
  // are escaped; U+00E9 goes out as the bytes C3 A9.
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
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
        // step of i skips the low half, which would otherwise be written again as a lone
        // surrogate.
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
    // The first pass writes the listed keys this object has, the second the others. With key_order
    // z, b and the keys a, b, c the result is b, a, c.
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
    // Without a key order the map's own sorted order is the output order, so this path needs
    // neither a key list nor lookups.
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
    // With sort_keys off, the order is that of QHash, which can differ from run to run.
    if (_o.sort_keys) std::sort(keys.begin(), keys.end());
    object(keys, [&h](const QString& k) -> const QVariant* {
      auto it = h.constFind(k);
      return it == h.constEnd() ? nullptr : &it.value();
    }, depth);
  }

  void list(const QVariantList& l, int depth) {
    // Returning early keeps newline() from putting a line break between the brackets of an empty
    // list.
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

Json::ParseResult Json::parse(const QByteArray& utf8) { return JsonReader(utf8).run(); }

// An invalid result means failure: a JSON null comes back as a valid QVariant that holds nullptr.
QVariant Json::parse_or_null(const QByteArray& utf8) {
  ParseResult r = parse(utf8);
  return r.ok ? r.value : QVariant();
}

QByteArray Json::number_text(double v) {
  // JSON has no text for NaN or infinity. NaN turns into zero and an infinity into the largest
  // finite double of its sign, so the output still parses.
  if (std::isnan(v)) return QByteArrayLiteral("0.0");
  if (std::isinf(v)) v = v > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
  char buf[64];
  const double a = std::fabs(v);
  // Plain notation is used from 1e-5 up to 1e17 and an exponent outside that: 0.00001 keeps its
  // zeros, while 1e20 becomes 1e+20. This also bounds the length, so the text fits buf.
  const bool fixed = a == 0.0 || (a >= 1e-5 && a < 1e17);
  auto r = std::to_chars(buf, buf + sizeof buf, v, fixed ? std::chars_format::fixed : std::chars_format::scientific);
  QByteArray s(buf, r.ptr - buf);
  // Keeps whole reals real: 3.0 written as 3 would be read back as an integer. Scientific text
  // needs no such mark, because the reader takes a number with an exponent as a real.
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
