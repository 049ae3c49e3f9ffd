#pragma once

#include "engine/core/node.h"
#include "zollua/objects/world_day_cycle.h"

#include <QPointer>

class DayCycleTarget;

// Keeps the hour of day running and hands it to one target node (which
// implements DayCycleTarget) once per UPDATE_INTERVAL of frames, at most once
// a frame. Knows nothing of suns or skies.
class DayCycle : public engine::Node, public WorldDayCycle {
  Q_OBJECT
public:
  static constexpr double DEFAULT_DAY_LENGTH = 240.0;
  static constexpr double UPDATE_INTERVAL = 0.05;
  static constexpr double START_HOUR = 8.0;

  // A host sets the length and pause state from the user's preferences
  // before setup; they are given here so that nothing is printed for them.
  explicit DayCycle(double day_length = DEFAULT_DAY_LENGTH, bool paused = false,
                    const QString& name = QStringLiteral("DayCycle"));

  // Real seconds per 24 hours of world time; 0 or less stops the clock.
  double day_length = DEFAULT_DAY_LENGTH;
  // Factor on the advance; nothing changes it, so time only runs forward.
  double direction = 1.0;

  // Makes the target the receiver and pushes the hour to it at once.
  void setup(engine::Node* target);
  engine::Node* connector() const { return _connector.data(); }

  // WorldDayCycle
  // Clamps to 0..24 and pushes at once; the next running frame pushes again.
  void set_hour(double hour) override;
  // The larger of seconds and 0. Does not push.
  void set_day_length(double seconds) override;
  // Does not push.
  void set_paused(bool paused) override;
  double hour() const override { return _hour; }
  bool paused() const override { return _paused; }

  // For mult > 0 a day of DEFAULT_DAY_LENGTH / mult seconds; else nothing.
  void speed_multiplier(double mult);
  double day_fraction() const { return _hour / 24.0; }

protected:
  void process(double delta) override;

private:
  void _push_hour();

  double _hour = START_HOUR;
  bool _paused = false;
  QPointer<engine::Node> _connector;
  // Seconds of frames since the last push.
  double _accum = 0.0;
};
