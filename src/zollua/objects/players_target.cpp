/*
 * Lets scripts address players by name, although only the local one can match. A call is checked
 * for its argument count, then for a player, then for the name; a name that doesn't match gives
 * false and changes nothing.
 */
#include "zollua/objects/players_target.h"

#include "zollua/objects/player_target.h"
#include "zollua/objects/world_player.h"
#include "zollua/objects/zol_variant.h"
#include "zollua/objects/zollua_api.h"

// Ignores case, and spaces around who, so " ME " matches.
bool PlayersTarget::names_local(const QString& who, const QString& node_name) {
  const QString w = who.trimmed().toLower();
  return w.isEmpty() || w == QLatin1String("client") || w == QLatin1String("local") || w == QLatin1String("me") ||
         w == node_name.toLower();
}

ZolValue PlayersTarget::zol_get_prop(const QString& raw) {
  const QString name = raw.toLower();
  // Each read makes a new object, even when there is no player.
  if (name == QLatin1String("local")) return ZolValue::heap(new PlayerTarget(_host.get()));
  if (name == QLatin1String("alive") || name == QLatin1String("count")) {
    WorldHost* host = _host.get();
    return ZolValue::integer(host && host->player() ? 1 : 0);
  }
  return {};
}

bool PlayersTarget::zol_has_method(const QString& name) const {
  return name == QLatin1String("hurt") || name == QLatin1String("heal") || name == QLatin1String("kill");
}

ZolValue PlayersTarget::zol_call_method(const QString& name, const std::vector<ZolValue>& raw) {
  if (!zol_has_method(name)) return {};
  // kill takes a name; hurt and heal take a name and an amount.
  const size_t count = name == QLatin1String("kill") ? 1 : 2;
  const std::vector<ZolValue> args = ZolLuaAPI::strip_self(raw, this, count);
  if (args.size() != count) return {};
  WorldHost* host = _host.get();
  WorldPlayer* p = host ? host->player() : nullptr;
  // nil becomes empty text, which names the local player, so players.hurt(nil, 5) damages that
  // one.
  const QString who = args[0].is_nil() ? QString() : ZolLuaAPI::value_to_string(args[0]);
  if (!p || !names_local(who, p->node_name())) return ZolValue::boolean(false);
  // An unreadable amount counts as 0, and the call still gives true.
  const double amount = count == 2 ? ZolVariant::number_or_numeric_text(args[1]).value_or(0.0) : 0.0;
  if (name == QLatin1String("hurt")) p->take_damage(amount);
  else if (name == QLatin1String("heal")) p->heal(amount);
  else p->kill();
  return ZolValue::boolean(true);
}
