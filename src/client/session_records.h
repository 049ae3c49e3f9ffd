#pragma once

// The web service's description of a hosted session, parsed at the border.

#include <QString>
#include <QVariantMap>

struct SiteSessionRecord {
  QString code;
  QString relay_host;
  int relay_port = 0;
  QString relay_token;
  QString host_ip;  // the host as the service saw it
  int port = 0;     // the host's game port
  QString local_ip;  // the host's private IPv4 addresses, comma-separated
  QString your_ip;   // the asking guest as the service saw it
  QString game_id;
  QString game_name;

  // Missing or malformed keys stay empty or 0.
  static SiteSessionRecord from_map(const QVariantMap& reply);
};
