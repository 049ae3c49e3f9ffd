/*
 * Keeps printed text in a log bounded by lines and characters, and passes each print on to the
 * logger. Script calls with a wrong number of arguments change nothing and give an empty value.
 */
#include "zollua/objects/output.h"

#include "zollua/objects/zollua_api.h"

void Output::print(const ZolValue& v) {
  const QString text = ZolLuaAPI::value_to_string(v);
  // 4 MiB at two bytes a character allows 2097152 characters.
  constexpr qsizetype max_chars = MAX_BYTES / 2;
  _lines.append(text.size() > max_chars ? text.left(max_chars) : text);
  _chars += _lines.back().size();
  // The new line was cut to max_chars above, so this loop ends with at least that line kept.
  while (_lines.size() > MAX_LINES || _chars > max_chars) {
    _chars -= _lines.front().size();
    _lines.removeFirst();
  }
  // The logger gets the uncut text.
  if (_logger) _logger(text);
}

bool Output::zol_has_method(const QString& name) const {
  return name == QLatin1String("print") || name == QLatin1String("clear") || name == QLatin1String("pull");
}

ZolValue Output::zol_call_method(const QString& name, const std::vector<ZolValue>& raw) {
  if (name == QLatin1String("print")) {
    const std::vector<ZolValue> args = ZolLuaAPI::strip_self(raw, this, 1);
    if (args.size() != 1) return {};
    print(args[0]);
    return {};
  }
  if (!zol_has_method(name)) return {};
  if (!ZolLuaAPI::strip_self(raw, this, 0).empty()) return {};
  if (name == QLatin1String("clear")) {
    clear();
    return {};
  }
  return ZolValue::text(pull());
}
