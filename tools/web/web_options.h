#pragma once

// What the service is started with.

#include <QDateTime>
#include <QString>
#include <functional>

namespace zvweb {

struct WebOptions {
  quint16 port = 0;  // 0: a free one
  QString relay_host;  // handed to hosts and guests of sessions
  int relay_port = 0;
  QString relay_token;
  int session_ttl = 60;  // seconds a session lives without a heartbeat
  int play_code_ttl = 600;
  int device_ttl = 600;  // a device sign-in waits this long for approval
  int device_interval = 2;
  int ticket_ttl = 120;
  int presence_window = 90;  // a friend counts as online this long after a presence post
  int takeover_after = 30;  // a guest may take a session over once its host is silent this long
  qint64 token_ttl = 30LL * 24 * 3600;  // a sign-in token's lifetime
  // Wrong passwords allowed a minute before each further one waits longer.
  int guesses_per_account = 5;
  int guesses_per_address = 20;
  int metrics_per_minute = 60;  // usage events kept per address
  int request_timeout_ms = 5000;  // a request must arrive whole within this
  int connections_per_address = 64;
  std::function<qint64()> clock;  // seconds since the epoch; the system clock when empty

  qint64 now() const { return clock ? clock() : QDateTime::currentSecsSinceEpoch(); }
};

}  // namespace zvweb
