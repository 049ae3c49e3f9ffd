/*
 * Turns script reads, writes and calls on the player into WorldPlayer calls. Property names ignore
 * case, while method names must match an entry of methods() exactly. A call is checked for its
 * arguments first and for a player second, so a malformed call gives an empty value even when
 * there is no player.
 */
#include "zollua/objects/player_target.h"

#include "zollua/objects/block_target.h"
#include "zollua/objects/world_player.h"
#include "zollua/objects/zol_variant.h"
#include "zollua/objects/zollua_api.h"

#include <QSet>

namespace {

// Numeric text counts as its number; anything unreadable becomes 0, so set_health("abc") asks for
// a health of 0.
double amount(const ZolValue& v) { return ZolVariant::number_or_numeric_text(v).value_or(0.0); }

// Both zol_has_method and zol_call_method rely on this set. A name added here needs its own branch
// in zol_call_method, because a name without one ends in unfreeze().
const QSet<QString>& methods() {
  static const QSet<QString> m = {"hurt",    "damage",   "take_damage", "heal",     "kill",     "set_health",
                                  "respawn", "FreezeTo", "freeze_to",   "Unfreeze", "unfreeze"};
  return m;
}

}  // namespace

// Null when the host is gone or has no player. Use the pointer at once and don't keep it, as the
// host is held only weakly.
WorldPlayer* PlayerTarget::player() const {
  WorldHost* host = _host.get();
  return host ? host->player() : nullptr;
}

ZolValue PlayerTarget::zol_get_prop(const QString& raw) {
  const QString name = raw.toLower();
  WorldPlayer* p = player();
  if (name == QLatin1String("health") || name == QLatin1String("hp")) return ZolValue::real(p ? p->health() : 0.0);
  if (name == QLatin1String("max_health") || name == QLatin1String("maxhealth") || name == QLatin1String("maxhp")) {
    return ZolValue::real(p ? p->max_health() : 0.0);
  }
  if (name == QLatin1String("alive") || name == QLatin1String("is_alive")) return ZolValue::boolean(p && !p->is_dead());
  // No player counts as dead, which keeps alive and dead opposites.
  if (name == QLatin1String("dead") || name == QLatin1String("is_dead")) return ZolValue::boolean(!p || p->is_dead());
  if (name == QLatin1String("who") || name == QLatin1String("name")) return ZolValue::text("client");
  const engine::vec3 pos = p ? p->world_position() : engine::vec3(0.0f);
  if (name == QLatin1String("pos") || name == QLatin1String("position")) {
    return ZolVariant::vec3_table(pos.x, pos.y, pos.z);
  }
  if (name == QLatin1String("x")) return ZolValue::real(pos.x);
  if (name == QLatin1String("y")) return ZolValue::real(pos.y);
  if (name == QLatin1String("z")) return ZolValue::real(pos.z);
  return {};
}

void PlayerTarget::zol_set_prop(const QString& raw, const ZolValue& value) {
  const QString name = raw.toLower();
  // Other names are dropped silently, including readable ones such as max_health.
  if (name != QLatin1String("health") && name != QLatin1String("hp")) return;
  if (WorldPlayer* p = player()) p->set_health(amount(value));
}

bool PlayerTarget::zol_has_method(const QString& name) const { return methods().contains(name); }

ZolValue PlayerTarget::zol_call_method(const QString& name, const std::vector<ZolValue>& raw) {
  if (!methods().contains(name)) return {};
  if (name == QLatin1String("FreezeTo") || name == QLatin1String("freeze_to")) {
    // One or three arguments may remain, so there is no single count to hand to strip_self. Only
    // this very object is dropped, which leaves a block in first place as the argument.
    std::vector<ZolValue> args = raw;
    if (!args.empty() && args[0].kind() == ZolKind::Object && args[0].object() == this) args.erase(args.begin());
    WorldPlayer* p = player();
    if (args.size() == 1 && args[0].kind() == ZolKind::Object) {
      auto* block = dynamic_cast<BlockTarget*>(args[0].object());
      // An object of another type is a malformed call, not a failed freeze.
      if (!block) return {};
      if (!p) return ZolValue::boolean(false);
      // A block without a node gives false and leaves the player alone.
      return ZolValue::boolean(block->node() && p->freeze_to(block->node()));
    }
    // A point: one table x, y, z or three numbers.
    double v[3];
    // Either read_vec3 fills v from the single table, or the loop below fills it from three
    // arguments. There an unreadable one becomes 0, so FreezeTo(1, "abc", 3) means the point (1,
    // 0, 3).
    const bool table = args.size() == 1 && ZolVariant::read_vec3(args[0], 0.0, v);
    if (!table && args.size() != 3) return {};
    if (!table) {
      for (int i = 0; i < 3; ++i) v[i] = amount(args[size_t(i)]);
    }
    if (!p) return ZolValue::boolean(false);
    return ZolValue::boolean(p->freeze_at(engine::vec3(float(v[0]), float(v[1]), float(v[2]))));
  }
  const bool takes_value = name == QLatin1String("hurt") || name == QLatin1String("damage") ||
                           name == QLatin1String("take_damage") || name == QLatin1String("heal") ||
                           name == QLatin1String("set_health");
  const std::vector<ZolValue> args = ZolLuaAPI::strip_self(raw, this, takes_value ? 1 : 0);
  // This check guarantees that args[0] exists below whenever takes_value is true.
  if (args.size() != (takes_value ? 1u : 0u)) return {};
  WorldPlayer* p = player();
  if (!p) return ZolValue::boolean(false);
  // The order matters: once heal and set_health are taken, takes_value stands for the three damage
  // names alone. The last branch is left with the two spellings of unfreeze.
  if (name == QLatin1String("heal")) p->heal(amount(args[0]));
  else if (name == QLatin1String("set_health")) p->set_health(amount(args[0]));
  else if (takes_value) p->take_damage(amount(args[0]));
  else if (name == QLatin1String("kill")) p->kill();
  else if (name == QLatin1String("respawn")) p->respawn();
  else p->unfreeze();
  return ZolValue::boolean(true);
}
