#pragma once

#include "studio/editor_ui_builder.h"
#include "studio/layout.h"
#include "support/test_util.h"

#include <QApplication>
#include <QWidget>
#include <memory>

// The menu bar and ribbon over a frame of their own in `window`, on a
// controller that never starts: no world, no 3D view, no hub. The caller
// frees the controller before the frame.
inline EditorUIBuilder* build_ribbon_alone(QWidget* window, Layout*& frame, std::unique_ptr<EditorUIBuilder>& studio) {
  frame = new Layout(window);
  zvtest::tree().root()->add_child(frame);
  zvtest::pump_frames(1);
  studio = std::make_unique<EditorUIBuilder>();
  studio->layout = frame;
  studio->_create_menus();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  return studio.get();
}
