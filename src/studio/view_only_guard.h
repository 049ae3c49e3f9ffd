#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// Refuses every edit while a co-editing guest may only look. A refusal says
// so, but only once while the last message can still be on screen: one
// press that reaches several guarded steps, or a run of keystrokes, shows
// one message and not a stack of them.
class ViewOnlyGuard {
public:
  static constexpr qint64 QUIET_MS = 2500;
  static inline const QString MESSAGE = QStringLiteral("Your role is view only: you can look around but not edit.");

  // How a refusal is said; the clock (tests replace it).
  std::function<void(const QString&)> say;
  std::function<qint64()> now_msec;

  void set_on(bool on);
  bool on() const { return _on; }
  // True when the edit must not happen.
  bool refuses();

private:
  bool _on = false;
  qint64 _said_at = 0;
  bool _said = false;
};
