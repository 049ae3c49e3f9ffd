/*
 * Describes the fields of a sound and adds play and stop as methods beside the field table.
 * Whether it is playing is asked of the host at each read, not taken from the record.
 */
#include "zollua/objects/sound_target.h"

const std::vector<ComponentTarget::Field>& SoundTarget::fields() const {
  static const std::vector<Field> f = {
      {{"volume"}, "Volume", Rule::Number, 1, 0, 1, {}, {}, "get_volume", "set_volume"},
      {{"range"}, "Range", Rule::Number, 30, 0, 500, {}, {}, "get_range", "set_range"},
      {{"enabled"}, "Enabled", Rule::Flag, 1, -NO_LIMIT, NO_LIMIT, {}, {}, "get_enabled", "set_enabled"},
      {{"looped"}, "Looped", Rule::Flag, 0, -NO_LIMIT, NO_LIMIT, {}, {}, "get_looped", "set_looped"},
      {{"path"}, "Path", Rule::ReadOnly, 0, -NO_LIMIT, NO_LIMIT, "", {}, "get_path", {}},
      {{"playing"}, {}, Rule::Special, 0, -NO_LIMIT, NO_LIMIT, {}, {}, "is_playing", {}},
  };
  return f;
}

// Doesn't look at f, because playing is the only Special row; a second one would need a check
// here.
ZolValue SoundTarget::read_special(const Field& f, const QVariantMap& record) {
  WorldHost* host = entity_host();
  return ZolValue::boolean(host && host->sound_is_playing(entity_id()));
}

bool SoundTarget::has_extra_method(const QString& name) const {
  return name == QLatin1String("play") || name == QLatin1String("stop");
}

// Every name other than play is treated as stop, so a name added to has_extra_method needs a
// branch here.
ZolValue SoundTarget::call_extra_method(const QString& name, const std::vector<ZolValue>& args) {
  // Arguments give an empty value, while a missing host gives false.
  if (!args.empty()) return {};
  WorldHost* host = entity_host();
  if (!host) return ZolValue::boolean(false);
  if (name == QLatin1String("play")) return ZolValue::boolean(host->sound_play(entity_id()));
  return ZolValue::boolean(host->sound_stop(entity_id()));
}
