#pragma once

// The rich-presence client this program ships: no desktop chat application
// is reached, so it keeps the activity it was given and never connects.

#include "shell/rich_presence_client.h"

class LocalRichPresence : public RichPresenceClient {
  Q_OBJECT
public:
  explicit LocalRichPresence(const QString& app_id) : RichPresenceClient(app_id) {}

  void show_activity(const QVariantMap& activity) override { _activity = activity; }
  void clear_activity() override { _activity.clear(); }
  QVariantMap activity() const { return _activity; }

private:
  QVariantMap _activity;
};
