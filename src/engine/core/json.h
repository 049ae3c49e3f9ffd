#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace engine {

// Our JSON: strict RFC 8259 parsing into QVariant (integers stay qint64, reals
// double), errors with line and column, and a deterministic writer.
class Json {
public:
  struct ParseResult {
    QVariant value;
    bool ok = false;
    QString error;  // "line L, column C: what"
    int line = 0;
    int column = 0;
  };

  enum class Indent { None, Tab, TwoSpaces };

  struct WriteOptions {
    Indent indent = Indent::None;
    bool sort_keys = true;  // QVariantMap is sorted anyway; this orders QVariantHash too
    // Keys written first, in this order, in every object that has them; the rest follow sorted.
    QStringList key_order;
  };

  static constexpr int MAX_DEPTH = 512;

  static ParseResult parse(const QByteArray& utf8);
  static ParseResult parse(const QString& text) { return parse(text.toUtf8()); }
  // Convenience: the value, or an invalid QVariant on error.
  static QVariant parse_or_null(const QByteArray& utf8);

  // Empty when the value nests deeper than MAX_DEPTH (the reader's limit);
  // any value that can be written gives at least "null", so empty means refused.
  static QByteArray write(const QVariant& value, const WriteOptions& options);
  static QByteArray write(const QVariant& value, Indent indent = Indent::None) {
    WriteOptions o;
    o.indent = indent;
    return write(value, o);
  }
  static QString write_string(const QVariant& value, Indent indent = Indent::None) {
    return QString::fromUtf8(write(value, indent));
  }

  // Number text as the writer makes it: integers as digits, reals in the
  // shortest round-trip form, whole reals with ".0".
  static QByteArray number_text(double v);
};

}  // namespace engine
