/*
 * Works out which address a guest should use to reach a host, purely by comparing IPv4 texts.
 * local_candidates() gathers this machine's addresses and candidates_from() filters, orders and
 * caps them. prefer() then compares such a list with the host's comma-separated one. The functions
 * share no state, and octets() decides for all of them what counts as an IPv4 address.
 */
#include "client/session_addresses.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace {

// The four numbers of a dotted IPv4 address, or an empty list.
QList<int> octets(const QString& text) {
  const QStringList parts = text.split(QLatin1Char('.'));
  if (parts.size() != 4) return {};
  QList<int> out;
  for (const QString& p : parts) {
    // At most three digits keeps toInt() far from overflow, and the digit test below refuses signs
    // and spaces.
    if (p.isEmpty() || p.size() > 3) return {};
    for (const QChar c : p) {
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
    }
    const int n = p.toInt();
    if (n > 255) return {};
    out.append(n);
  }
  return out;
}

// Lower sorts first. Callers pass private addresses only, so 2 stands for the 172.16-31 range.
int preference(const QString& address) {
  if (address.startsWith(QLatin1String("192.168."))) return 0;
  if (address.startsWith(QLatin1String("10."))) return 1;
  return 2;
}

// The first three numbers: the /24 network.
QString network_of(const QString& address) { return address.section(QLatin1Char('.'), 0, 2); }

}  // namespace

bool SessionAddresses::is_private_ipv4(const QString& text) {
  const QList<int> o = octets(text);
  if (o.isEmpty()) return false;
  return o[0] == 10 || (o[0] == 172 && o[1] >= 16 && o[1] <= 31) || (o[0] == 192 && o[1] == 168);
}

QStringList SessionAddresses::candidates_from(const QStringList& addresses) {
  QStringList unique;
  for (const QString& raw : addresses) {
    const QString a = raw.trimmed();
    if (is_private_ipv4(a) && !unique.contains(a)) unique.append(a);
  }
  std::stable_sort(unique.begin(), unique.end(),
                   [](const QString& a, const QString& b) { return preference(a) < preference(b); });
  return unique.mid(0, MAX_CANDIDATES);
}

QStringList SessionAddresses::local_candidates() {
  QStringList all;
  for (const QHostAddress& a : QNetworkInterface::allAddresses()) all.append(a.toString());
  return candidates_from(all);
}

QString SessionAddresses::normalise_host(const QString& host) {
  QString h = host.trimmed();
  if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']'))) h = h.mid(1, h.size() - 2);
  if (h.startsWith(QLatin1String("::ffff:"), Qt::CaseInsensitive)) h = h.mid(7);
  const int zone = h.indexOf(QLatin1Char('%'));
  if (zone >= 0) h.truncate(zone);
  return h.trimmed();
}

QString SessionAddresses::prefer(const QString& host, const QString& host_locals, const QString& guest_public,
                                 const QStringList& guest_candidates) {
  if (host_locals.trimmed().isEmpty() || guest_candidates.isEmpty()) return host;
  QStringList locals;
  for (const QString& part : host_locals.split(QLatin1Char(','))) {
    const QString a = part.trimmed();
    if (is_private_ipv4(a)) locals.append(a);
  }
  if (locals.isEmpty()) return host;
  // Different public addresses mean different networks, where equal private addresses would be a
  // coincidence.
  if (!guest_public.isEmpty() && guest_public != host) return host;
  for (const QString& a : locals) {
    if (guest_candidates.contains(a)) return QStringLiteral("127.0.0.1");
  }
  // The same-machine test above also runs when the guest's public address is unknown, but a
  // matching /24 proves too little then, since many separate networks use the same private range.
  if (guest_public.isEmpty()) return host;
  for (const QString& a : locals) {
    for (const QString& mine : guest_candidates) {
      if (network_of(a) == network_of(mine)) return a;
    }
  }
  return host;
}
