/*
 * Sets up what a hosting test talks to: an HTTP server for the site, a relay on loopback and a
 * port mapper that follows a script instead of a real router. SetUp starts the servers; start then
 * builds the session, waits for its token lookup, hands it the mapper and attaches the signal
 * recorder. The server keeps requests across sessions, and _from marks where the present session's
 * share begins. A test may call start several times, resetting s in between.
 */
#pragma once

// A signed-in session against a scripted web stand-in, with a router that
// answers as told and a relay on loopback.

#include "client/client_test_util.h"
#include "client/port_mapper.h"
#include "engine/core/json.h"
#include "relay/relay_stand_in.h"
#include "support/http_standin.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

// What the test router does, and what it was asked.
struct RouterScript {
  PortMapper::Result discovery = PortMapper::Result::Success;
  PortMapper::Result mapping = PortMapper::Result::Success;
  int router_error = 0;
  QString external = QStringLiteral("198.51.100.9");
  QList<int> discovered_with;  // timeout, ttl
  QStringList mapped;          // "<port> <description>"
  QList<int> unmapped;
};

// The script is shared with the test, so what was asked can still be read after the session and
// its mapper are destroyed.
class ScriptedMapper : public PortMapper {
public:
  explicit ScriptedMapper(std::shared_ptr<RouterScript> s) : _s(std::move(s)) {}
  Result discover(int timeout_ms, int ttl) override {
    // Replaced by each call, unlike the mapped and unmapped lists, which grow; a repeated
    // discovery therefore does not show here.
    _s->discovered_with = {timeout_ms, ttl};
    return _s->discovery;
  }
  Result map_udp(int port, const QString& description) override {
    _s->mapped.append(QStringLiteral("%1 %2").arg(port).arg(description));
    return _s->mapping;
  }
  Result unmap_udp(int port) override {
    _s->unmapped.append(port);
    return Result::Success;
  }
  QString external_address() override { return _s->external; }
  int router_error() const override { return _s->router_error; }

private:
  std::shared_ptr<RouterScript> _s;
};

// Every answer signal of a session, in order, as "<signal> <args>".
struct SessionSignals {
  // The session is the context object, so the connections end with it. The recorder has to live as
  // long as the session, because the lambdas write into got.
  explicit SessionSignals(ClientSession* s) {
    QObject::connect(s, &ClientSession::session_ready, s, [this](const QString& c) { got << "ready " + c; });
    QObject::connect(s, &ClientSession::session_failed, s, [this](const QString& m) { got << "failed " + m; });
    QObject::connect(s, &ClientSession::join_resolved, s,
                     [this](const QString& h, int p, const QString& id, const QString& name) {
                       got << QStringLiteral("resolved %1:%2 %3 %4").arg(h).arg(p).arg(id, name);
                     });
    QObject::connect(s, &ClientSession::join_failed, s, [this](const QString& m) { got << "join_failed " + m; });
    QObject::connect(s, &ClientSession::takeover_ready, s, [this](const QString& c) { got << "takeover " + c; });
    QObject::connect(s, &ClientSession::takeover_failed, s,
                     [this](const QString& m) { got << "takeover_failed " + m; });
  }
  QStringList got;
};

using Request = zvtest::HttpStandin::Request;
using Reply = zvtest::HttpStandin::Reply;

inline Reply json_reply(const QVariantMap& body, int status = 200) {
  Reply r;
  r.status = status;
  r.body = engine::Json::write(body);
  return r;
}

// A body that is not a JSON object gives an empty map, so a missing field and an unreadable body
// look alike to the caller.
inline QVariantMap body_of(const Request& r) { return engine::Json::parse_or_null(r.body).toMap(); }

class HostingTest : public ::testing::Test {
protected:
  static constexpr const char* RELAY_TOKEN = "relay-tok";

  void SetUp() override {
    reset_user_state();
    ASSERT_TRUE(relay.listen(QString::fromLatin1(RELAY_TOKEN)));
    // By default the site lists sessions as ab12cd with the relay and answers the rest with {}.
    server.set_handler([this](const Request& r) {
      // Looked up at each request, so a test can set or swap handler while the session runs. Once
      // set it answers every path, the listing included.
      if (handler) return handler(r);
      if (r.method == "POST" && r.path == "/api/sessions") return json_reply(host_reply(QStringLiteral("ab12cd")));
      return Reply();
    });
  }
  void TearDown() override {
    // The session goes first, while the server, the relay and the recorder it may still reach are
    // alive.
    s.reset();
    reset_user_state();
  }

  static void reset_user_state() {
    forget_saved_account();
  }

  // A session in the tree, signed in unless told otherwise, with the test router.
  void start(bool signed_in = true, QStringList extra_args = {}) {
    s = std::make_unique<SessionUnderTest>(QStringList{site_arg()} + extra_args);
    // Taken after the session is built, so requests of earlier sessions in the same test stay out
    // of sent().
    _from = server.requests().size();
    // The lookup of a saved token must be over before one is set by hand below, or its late result
    // could get in the way.
    ASSERT_TRUE(zvtest::wait_until([&] { return !(*s)->is_token_pending(); }, 2000));
    session()->set_port_mapper(std::make_unique<ScriptedMapper>(router));
    if (signed_in) {
      session()->token = QStringLiteral("tok-ann");
      session()->username = QStringLiteral("ann");
    }
    sig = std::make_unique<SessionSignals>(session());
  }
  ClientSession* session() const { return s->session; }

  QString site_arg() const { return QStringLiteral("--site=") + QString::fromUtf8(server.base()); }

  QVariantMap host_reply(const QString& code, const QString& token = QString::fromLatin1(RELAY_TOKEN)) const {
    // Port and default token are those of the running relay, so the proxy can register with it;
    // passing another token makes new relay data.
    return QVariantMap{{QStringLiteral("code"), code},
                       {QStringLiteral("relayHost"), QStringLiteral("127.0.0.1")},
                       {QStringLiteral("relayPort"), int(relay.port())},
                       {QStringLiteral("relayToken"), token}};
  }

  // What the current session sent, and of that the requests other than presence posts.
  QList<Request> sent() const { return server.requests().mid(_from); }
  QList<Request> session_requests() const {
    QList<Request> out;
    for (const Request& r : sent())
      if (r.path != "/api/presence") out.append(r);
    return out;
  }
  QStringList presence_codes() const {
    QStringList out;
    for (const Request& r : sent())
      if (r.path == "/api/presence") out.append(body_of(r).value(QStringLiteral("sessionCode")).toString());
    return out;
  }
  bool wait_for_requests(int n, int ms = 3000) {
    return zvtest::wait_until([&] { return sent().size() >= n; }, ms);
  }
  // Lets answers in flight arrive.
  void settle(int ms = 200) { zvtest::wait_until([] { return false; }, ms); }

  // Announces and waits until the listing is done.
  void list_session(int port = 4242) {
    session()->announce_session(port);
    // A failed ASSERT in a helper leaves only the helper, so the calling test goes on.
    ASSERT_TRUE(zvtest::wait_until([&] { return !session()->session_code.isEmpty(); }, 3000));
  }

  zvtest::HttpStandin server;
  std::function<Reply(const Request&)> handler;
  RelayStandIn relay;
  std::shared_ptr<RouterScript> router = std::make_shared<RouterScript>();
  std::unique_ptr<SessionUnderTest> s;
  std::unique_ptr<SessionSignals> sig;
  ConsoleLines console;
  qsizetype _from = 0;
};
