#pragma once

// The developer console as the HUD and the game scene see it: shown or
// hidden; while shown it holds the controls; the game scene writes lines to it.

#include "engine/core/node.h"
#include "engine/math/color.h"

#include <QString>

class OverlayHost;

class ConsoleOverlay : public engine::Node {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "DevConsole";

  explicit ConsoleOverlay(const QString& name = QString::fromLatin1(NODE_NAME)) : engine::Node(name) {}

  virtual void setup(OverlayHost* host) = 0;
  // Refused while the menu is open.
  virtual void open() = 0;
  virtual void close() = 0;
  virtual bool is_open() const = 0;
  virtual void toggle() {
    if (is_open()) close();
    else open();
  }
  virtual void log_line(const QString& text, const engine::Color& colour) { (void)text, (void)colour; }
  virtual void bring_to_front() {}
};
