/*
 * Turns script property access and getter or setter calls into reads and writes of one host
 * record, driven by the field table of the subclass. Property names and method names both resolve
 * to a Field and meet in read_field or write_field, so the two routes convert alike. No field
 * value is cached: a read fetches the record, and a write goes out through host_update, whose
 * answer is passed back. Without a host, reads work on an empty record and writes give false.
 */
#include "zollua/objects/component_target.h"

#include "engine/core/variant_util.h"
#include "zollua/objects/zol_variant.h"
#include "zollua/objects/zollua_api.h"

#include <algorithm>
#include <cmath>

ComponentTarget::ComponentTarget(WorldHost* entity_host, QString entity_id)
    : _entity_host(entity_host), _entity_id(std::move(entity_id)) {}

// Tracks three spellings in one pass and accepts the word if any of them survives. "sPot" fails
// all three: the first letter rules out upper case and capitalised, the P rules out lower case. A
// digit, space or letter outside A to Z refuses the text at once.
std::optional<QString> ComponentTarget::capitalised_word(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  bool all_lower = true, all_upper = true, rest_lower = true;
  for (int i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    if (!lower && !upper) return std::nullopt;
    all_lower = all_lower && lower;
    all_upper = all_upper && upper;
    if (i == 0 && !upper) rest_lower = false;
    if (i > 0 && !lower) rest_lower = false;
  }
  if (!all_lower && !all_upper && !rest_lower) return std::nullopt;
  return text.left(1).toUpper() + text.mid(1).toLower();
}

QVariantMap ComponentTarget::entity() const {
  WorldHost* host = _entity_host.get();
  return host ? host->get_entity(_entity_id) : QVariantMap();
}

const ComponentTarget::Field* ComponentTarget::field(const QString& lower_name) const {
  for (const Field& f : fields()) {
    if (f.names.contains(lower_name)) return &f;
  }
  return nullptr;
}

ZolValue ComponentTarget::read_field(const Field& f) {
  const QVariantMap rec = entity();
  if (f.rule == Rule::Special) return read_special(f, rec);
  const QVariant v = rec.value(f.key);
  const bool present = v.isValid() && !v.isNull();
  switch (f.rule) {
    case Rule::Number:
    // The range is not applied on reads; lo and hi bind only what is written through write_field.
    case Rule::Whole: return ZolValue::real(ZolVariant::record_number(v).value_or(f.def));
    // For flags the numeric default stands for a boolean: any non-zero def means true.
    case Rule::Flag: return ZolValue::boolean(present ? engine::to_bool(v, f.def != 0.0) : f.def != 0.0);
    case Rule::Colour:
      return ZolValue::text(ZolLuaAPI::color_to_text(ZolLuaAPI::parse_color(present ? v.toString() : f.text_def)));
    case Rule::Text:
    case Rule::Choice:
    case Rule::Lower:
    case Rule::ReadOnly: return ZolValue::text(present ? ZolVariant::plain_text(v) : f.text_def);
    case Rule::Special: break;
  }
  return {};
}

bool ComponentTarget::write_field(const Field& f, const ZolValue& value) {
  if (f.setter.isEmpty()) return false;
  QVariant stored;
  switch (f.rule) {
    case Rule::Number:
    case Rule::Whole: {
      double d = f.def;
      // NaN and infinities are dropped before the clamp, which would let NaN through. With default
      // 50 and range 0 upwards, -3 is stored as 0 and a value that yields no number is stored as
      // 50.
      if (std::optional<double> n = ZolVariant::number(value); n && std::isfinite(*n)) d = *n;
      if (f.rule == Rule::Whole) d = std::trunc(d);
      d = std::clamp(d, f.lo, f.hi);
      stored = f.rule == Rule::Whole ? QVariant(qint64(d)) : QVariant(d);
      break;
    }
    case Rule::Flag: stored = ZolVariant::flag(value); break;
    case Rule::Text: stored = ZolVariant::plain_text(value); break;
    case Rule::Choice: {
      const std::optional<QString> word = capitalised_word(ZolVariant::plain_text(value));
      // With an empty choices list, value(0) gives an empty string instead of reading out of
      // bounds.
      stored = (word && f.choices.contains(*word)) ? *word : f.choices.value(0);
      break;
    }
    case Rule::Lower: {
      const QString t = ZolVariant::plain_text(value).toLower();
      stored = f.choices.contains(t) ? t : f.choices.value(0);
      break;
    }
    case Rule::Colour:
      stored = ZolLuaAPI::color_to_text(ZolLuaAPI::parse_color(ZolVariant::plain_text(value)));
      break;
    case Rule::ReadOnly: return false;
    case Rule::Special: {
      std::optional<QVariant> v = convert_special(f, value);
      // A refused conversion ends here, before the host is asked to change anything.
      if (!v) return false;
      stored = *v;
      break;
    }
  }
  WorldHost* host = _entity_host.get();
  return host && host_update(host, f.key, stored);
}

ZolValue ComponentTarget::read(const QString& name) {
  const Field* f = field(name.toLower());
  return f ? read_field(*f) : ZolValue();
}

bool ComponentTarget::write(const QString& name, const ZolValue& value) {
  const Field* f = field(name.toLower());
  return f && write_field(*f, value);
}

ZolValue ComponentTarget::zol_get_prop(const QString& name) { return read(name); }

void ComponentTarget::zol_set_prop(const QString& name, const ZolValue& value) { write(name, value); }

// Method names are compared with their case as given, unlike property names, which are lower-cased
// first.
bool ComponentTarget::zol_has_method(const QString& name) const {
  for (const Field& f : fields()) {
    if (name == f.getter || (!f.setter.isEmpty() && name == f.setter)) return true;
  }
  return has_extra_method(name) || InstanceBase::zol_has_method(name);
}

// Strips self only when the count is exactly one too many. With dot_count 1, (self, 5) becomes
// (5), while a lone self stays and is taken as the value.
std::vector<ZolValue> ComponentTarget::drop_self(const std::vector<ZolValue>& args, size_t dot_count) const {
  // The colon form passes this object first.
  if (args.size() == dot_count + 1 && args[0].kind() == ZolKind::Object && args[0].object() == this) {
    return std::vector<ZolValue>(args.begin() + 1, args.end());
  }
  return args;
}

ZolValue ComponentTarget::zol_call_method(const QString& name, const std::vector<ZolValue>& args) {
  for (const Field& f : fields()) {
    if (name == f.getter) {
      const std::vector<ZolValue> a = drop_self(args, 0);
      if (!a.empty()) return {};
      return read_field(f);
    }
    if (!f.setter.isEmpty() && name == f.setter) {
      const std::vector<ZolValue> a = drop_self(args, 1);
      if (a.size() != 1) return {};
      return ZolValue::boolean(write_field(f, a[0]));
    }
  }
  // Field accessors are tried before this, so they win over an extra method of the same name. The
  // count of 0 means self is removed only when it is the sole argument.
  if (has_extra_method(name)) return call_extra_method(name, drop_self(args, 0));
  return InstanceBase::zol_call_method(name, args);
}
