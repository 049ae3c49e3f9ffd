#pragma once

// Which address a guest should join: the host's public one, or a private one
// when host and guest share a machine or a network.

#include <QString>
#include <QStringList>

class SessionAddresses {
public:
  static constexpr int MAX_CANDIDATES = 4;

  // Four dot-separated numbers 0..255 in 10/8, 172.16/12 or 192.168/16.
  static bool is_private_ipv4(const QString& text);
  // The private IPv4 addresses among these (trimmed, once each), 192.168 first,
  // then 10, then 172.16-31, keeping the given order within each; at most four.
  static QStringList candidates_from(const QStringList& addresses);
  // candidates_from() over every address of every interface of this machine.
  static QStringList local_candidates();
  // Trimmed, without enclosing brackets, a "::ffff:" prefix or a zone index.
  static QString normalise_host(const QString& host);
  // The address to join: `host` (the host's public address), unless the
  // host's private list `host_locals` shows the guest on the same machine
  // ("127.0.0.1") or, with equal public addresses, on the same /24 network.
  static QString prefer(const QString& host, const QString& host_locals, const QString& guest_public,
                        const QStringList& guest_candidates);
};
