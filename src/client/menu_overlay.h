#pragma once

// The in-game menu as the HUD sees it: open or closed; while open it holds
// the controls.

#include "engine/core/node.h"

class MenuRoot;
class OverlayHost;

class MenuOverlay : public engine::Node {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "GameMenu";

  explicit MenuOverlay(const QString& name = QString::fromLatin1(NODE_NAME)) : engine::Node(name) {}

  virtual void setup(OverlayHost* host, MenuRoot* root) = 0;
  virtual void open() = 0;
  virtual void close() = 0;
  virtual bool is_open() const = 0;
  virtual void bring_to_front() {}
};
