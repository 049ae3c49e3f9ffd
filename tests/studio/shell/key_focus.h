#pragma once

// The real keyboard focus for the routing tests: on a widget of the window, or on nothing.

#include "support/test_util.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

inline void give_focus(QWidget* window, QWidget* w) {
  window->activateWindow();
  QApplication::setActiveWindow(window);
  if (!w) {
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    return;
  }
  w->setFocus();
  ASSERT_TRUE(zvtest::pump_until([w] { return w->hasFocus(); }, 30));
}
