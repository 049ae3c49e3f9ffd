/*
 * Gives the chat tests a service with no real network, clock or account behind it. A test sets the
 * rig's fields, calls the service, and then reads what was sent from the fake transport and what
 * was shown from the lists filled by the service's signals. The service's callbacks read the
 * fields at the time of each call, so a test may change them between calls.
 */
#pragma once

#include "client/chat_service.h"
#include "shell/net_protocol.h"
#include "support/console_capture.h"

#include <QHash>
#include <QList>
#include <gtest/gtest.h>
#include <memory>

// A transport that records what it is asked to send and does nothing when not networked.
struct FakeTransport : ChatTransport {
  struct Sent {
    int to = 0;  // 0: broadcast
    QString type;
    QVariantMap data;
  };
  bool host = false;
  bool networked = false;
  int id = 0;
  QString nick_ = QStringLiteral("Player");
  bool stopped = false;
  QList<int> peers;
  // A peer without an entry reports -1, the value for an unknown round trip.
  QHash<int, int> rtts;
  QList<Sent> sent;

  bool is_host() const override { return host; }
  bool is_networked() const override { return networked; }
  int my_id() const override { return id; }
  QString nick() const override { return nick_; }
  bool intentional_stop() const override { return stopped; }
  QList<int> peer_ids() const override { return peers; }
  int round_trip_time(int peer) const override { return rtts.value(peer, -1); }
  // Sends to oneself or to ids of 0 and below are dropped without a trace, so a host's whisper to
  // itself leaves the list empty. The peers list is not consulted: a send to an id outside it is
  // still recorded.
  void send_to(int peer, const QString& msg, const QVariantMap& payload) override {
    if (networked && peer > 0 && peer != id) sent << Sent{peer, msg, payload};
  }
  // The 0 stored here cannot be confused with a direct send, since send_to() records only ids
  // above 0.
  void broadcast(const QString& msg, const QVariantMap& payload) override {
    if (networked) sent << Sent{0, msg, payload};
  }
  QList<Sent> sent_to(int peer) const {
    QList<Sent> out;
    for (const Sent& s : sent) if (s.to == peer) out << s;
    return out;
  }
};

struct ShownLine {
  QString from, text, kind, color;
  bool operator==(const ShownLine&) const = default;
};

// GoogleTest finds this by its name and argument type and uses it to print lines in failure
// messages.
inline void PrintTo(const ShownLine& l, std::ostream* os) {
  *os << "{" << l.from.toStdString() << ", " << l.text.toStdString() << ", " << l.kind.toStdString() << ", "
      << l.color.toStdString() << "}";
}

// One chat service on a fake transport, a hand-driven clock and an account.
struct ChatRig {
  // Shared with the service, so the rig can change the transport's state and read its list while
  // the service uses it.
  std::shared_ptr<FakeTransport> net = std::make_shared<FakeTransport>();
  double t = 100.0;
  bool muted = false;
  QStringList logged;  // "kind|to|text"
  QHash<int, ChatPeer> records;
  QVariantMap local_look;
  QVariantMap account_look;
  QList<ShownLine> lines;
  QList<Roster> rosters;
  int clears = 0;
  ClientChatService* chat = nullptr;

  // The callbacks and signal handlers hold a pointer to this rig, so it must stay at one address
  // for the life of the service.
  ChatRig() {
    ChatServices s;
    s.transport = net;
    s.muted = [this] { return muted; };
    s.log_chat = [this](const QString& text, const QString& kind, const QString& to) {
      logged << kind + QLatin1Char('|') + to + QLatin1Char('|') + text;
    };
    s.account_appearance = [this] { return account_look; };
    s.player_record = [this](int peer) -> std::optional<ChatPeer> {
      if (!records.contains(peer)) return std::nullopt;
      return records.value(peer);
    };
    s.local_appearance = [this] { return local_look; };
    s.now = [this] { return t; };
    chat = new ClientChatService(std::move(s));
    QObject::connect(chat, &ChatFeed::line_added, [this](const QString& f, const QString& x, const QString& k,
                                                         const QString& c) { lines << ShownLine{f, x, k, c}; });
    QObject::connect(chat, &ChatFeed::roster_changed, [this](const Roster& r, int) { rosters << r; });
    QObject::connect(chat, &ChatFeed::clear_requested, [this] { ++clears; });
    chat->setup(nullptr);
    // The signals are connected before setup(), so rosters published during it are caught; they
    // are dropped here to let tests count from zero.
    rosters.clear();
  }
  // The service goes before the fields its callbacks point to, since members are destroyed after
  // this body.
  ~ChatRig() { delete chat; }

  // This side hosts a networked game as peer 1 with the given guests.
  void make_host(const QString& nick, QList<int> guests = {}) {
    net->host = true;
    net->networked = true;
    net->id = 1;
    net->nick_ = nick;
    net->peers = guests;
  }
  // The host flag keeps its default of false, and the host, peer 1, is the one peer a guest sees.
  void make_guest(int id, const QString& nick) {
    net->networked = true;
    net->id = id;
    net->nick_ = nick;
    net->peers = {1};
  }
  void name_peer(int peer, const QString& nick, const QString& shirt = QString()) {
    QVariantMap look;
    if (!shirt.isEmpty()) look.insert(QStringLiteral("shirt"), shirt);
    records[peer] = ChatPeer{nick, look};
  }
  // Skips the transport and acts as a message that has just arrived from the sender. An empty
  // target makes it a public line.
  void from_peer(int sender, const QString& text, const QString& to = QString()) {
    chat->on_message(sender, NetProtocol::MSG_CHAT, {{QStringLiteral("text"), text}, {QStringLiteral("to"), to}});
  }
  QStringList texts() const {
    QStringList out;
    for (const ShownLine& l : lines) out << l.text;
    return out;
  }
};
