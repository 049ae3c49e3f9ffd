#pragma once

// What rich presence needs of a client of the desktop chat application's
// local presence interface. Made with an application id, after which it
// connects by itself; freeing it takes the shown activity away.

#include "engine/core/node.h"

#include <QString>
#include <QVariantMap>

class RichPresenceClient : public engine::Node {
  Q_OBJECT
public:
  explicit RichPresenceClient(const QString& app_id)
      : engine::Node(QStringLiteral("RichPresenceClient")), _app_id(app_id) {}

  QString app_id() const { return _app_id; }
  // The activity as the application takes it: "details", "state" and
  // optionally "timestamps" {"start"} and "assets".
  virtual void show_activity(const QVariantMap& activity) = 0;
  virtual void clear_activity() = 0;

Q_SIGNALS:
  // Once connected; `user` carries at least "username".
  void connected(const QVariantMap& user);

private:
  QString _app_id;
};
