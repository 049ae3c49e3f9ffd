#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include "shell/network_manager.h"

// What the chat service reads of and sends through the game network.
class ChatTransport {
public:
  virtual ~ChatTransport() = default;
  virtual bool is_host() const = 0;
  virtual bool is_networked() const = 0;
  virtual int my_id() const = 0;
  virtual QString nick() const = 0;
  virtual bool intentional_stop() const = 0;
  // Connected peers, in the transport's order.
  virtual QList<int> peer_ids() const = 0;
  // Whole milliseconds, -1 when unknown.
  virtual int round_trip_time(int peer_id) const = 0;
  virtual void send_to(int peer_id, const QString& msg, const QVariantMap& payload) = 0;
  virtual void broadcast(const QString& msg, const QVariantMap& payload) = 0;
};

// The chat's view of the process's network transport; a vanished transport reads as offline.
class NetChatTransport : public ChatTransport {
public:
  explicit NetChatTransport(NetworkManager* network);
  NetworkManager* network() const { return _network.data(); }

  bool is_host() const override;
  bool is_networked() const override;
  int my_id() const override;
  QString nick() const override;
  bool intentional_stop() const override;
  QList<int> peer_ids() const override;
  int round_trip_time(int peer_id) const override;
  void send_to(int peer_id, const QString& msg, const QVariantMap& payload) override;
  void broadcast(const QString& msg, const QVariantMap& payload) override;

private:
  QPointer<NetworkManager> _network;
};
