#pragma once

// What the start scene needs of the client session service, which lives in a
// library above this one and implements it.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class StartSession {
public:
  virtual ~StartSession() = default;

  // The build carries the feature flag "client" (set by main() of zolvar-client).
  static void set_client_build(bool on);
  static bool is_client_build();

  // A game link is being handed to a running Client; the start waits for it.
  virtual bool is_forwarding() const = 0;
  // Runs `then` once, in `context`, when the hand-over has failed.
  virtual void when_forward_fails(QObject* context, std::function<void()> then) = 0;
  virtual void send_metric(const QString& event_name, const QVariantMap& extra = QVariantMap()) = 0;
  virtual void write_log(const QString& text) = 0;
  virtual QString log_path() const = 0;
  // The scene the start opens, from the session's fields and the command line.
  virtual QString chosen_scene(const QStringList& args) const = 0;
};
