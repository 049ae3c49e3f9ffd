/*
 * Turns loosely typed maps into session records and keeps the block baseline that the change check
 * compares with. Nothing here touches the network or the scene: functions work on their arguments,
 * and the baseline on its own lists. Unusable input leads to a default, a shorter list or false,
 * not to an error.
 */
#include "studio/online/team_records.h"

#include "engine/core/variant_util.h"

namespace {

QString text(const QVariant& v) { return v.toString().trimmed(); }

// Strings and bools are refused, though QVariant would convert them to a number.
bool is_number(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return true;
    default: return false;
  }
}

}  // namespace

// Each candidate needs a port above 0 and a host that is not blank, so a reply with only relay
// data gives one entry and an empty reply gives none.
QList<TeamJoinCandidate> team_join_candidates(const QVariantMap& reply) {
  const int port = int(engine::to_int(reply.value(QStringLiteral("port"))));
  const int relay_port = int(engine::to_int(reply.value(QStringLiteral("relayPort"))));
  const QString relay_host = text(reply.value(QStringLiteral("relayHost")));
  const QString host_ip = text(reply.value(QStringLiteral("hostIp")));
  const QString local_ip = text(reply.value(QStringLiteral("localIp")));
  const QString your_ip = text(reply.value(QStringLiteral("yourIp")));
  QList<TeamJoinCandidate> out;
  if (relay_port > 0 && !relay_host.isEmpty()) out.append({relay_host, relay_port, true});
  if (port > 0 && !host_ip.isEmpty()) out.append({host_ip, port, false});
  if (port > 0 && !local_ip.isEmpty() && !your_ip.isEmpty() && your_ip == host_ip) out.append({local_ip, port, false});
  return out;
}

// Writes to out only on success; TeamPlayer::from_map relies on this to keep its defaults.
bool team_vector(const QVariant& value, engine::vec3* out) {
  if (!engine::is_list(value)) return false;
  const QVariantList l = value.toList();
  if (l.size() != 3) return false;
  for (const QVariant& e : l) {
    if (!is_number(e)) return false;
  }
  const engine::vec3 v(l[0].toFloat(), l[1].toFloat(), l[2].toFloat());
  // A double too large for a float becomes infinite when narrowed, and is refused here.
  if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
  *out = v;
  return true;
}

QVariantList team_vector_list(const engine::vec3& v) { return QVariantList{double(v.x), double(v.y), double(v.z)}; }

QVariantMap TeamPlayer::to_map() const {
  return QVariantMap{{QStringLiteral("nick"), nick},
                     {QStringLiteral("role"), role},
                     {QStringLiteral("pos"), team_vector_list(pos)},
                     {QStringLiteral("dir"), team_vector_list(dir)}};
}

TeamPlayer TeamPlayer::from_map(const QVariantMap& map) {
  TeamPlayer p;
  p.nick = map.value(QStringLiteral("nick")).toString();
  p.role = map.value(QStringLiteral("role")).toString();
  team_vector(map.value(QStringLiteral("pos")), &p.pos);
  team_vector(map.value(QStringLiteral("dir")), &p.dir);
  return p;
}

// An empty role counts as edit, and any unknown role shows as view. A row with neither nickname
// nor role reads "? (edit)".
QString team_players_line(const QList<TeamPlayer>& players) {
  if (players.isEmpty()) return QString();
  QStringList parts;
  for (const TeamPlayer& p : players) {
    const QString nick = p.nick.isEmpty() ? QStringLiteral("?") : p.nick;
    QString right = QStringLiteral("(view)");
    if (p.role == QLatin1String("owner")) right = QStringLiteral("(owner)");
    else if (p.role.isEmpty() || p.role == QLatin1String("edit")) right = QStringLiteral("(edit)");
    parts.append(nick + QLatin1Char(' ') + right);
  }
  return QStringLiteral("In this session: ") + parts.join(QStringLiteral(", "));
}

// Both lists must have the same length and order, since the index built here serves for both.
void TeamBaseline::set_blocks(QList<QString> ids, QList<quint64> fingerprints) {
  order = std::move(ids);
  values = std::move(fingerprints);
  index.clear();
  index.reserve(order.size());
  for (qsizetype i = 0; i < order.size(); ++i) index.insert(order[i], i);
}

// A new id gets the current size as its place, so the index is filled before the append: with
// three entries it lands at 3.
void TeamBaseline::set_block(const QString& id, quint64 fingerprint) {
  const auto it = index.constFind(id);
  if (it != index.constEnd()) {
    values[it.value()] = fingerprint;
    return;
  }
  index.insert(id, order.size());
  order.append(id);
  values.append(fingerprint);
}

// The place is blanked, not taken out, so the places in the index stay right: removing b from a,
// b, c leaves c at 2. If b comes back, it is added at the end.
void TeamBaseline::remove_block(const QString& id) {
  const auto it = index.constFind(id);
  if (it == index.constEnd()) return;
  order[it.value()].clear();
  values[it.value()] = 0;
  index.erase(it);
}
