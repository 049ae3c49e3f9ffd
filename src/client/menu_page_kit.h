#pragma once

// The controls the in-game menu's pages are made of, in its regular and its
// compact sizes.

#include "engine/math/color.h"

#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;

class MenuPageKit {
public:
  static constexpr int CAPTION_WIDTH = 64;

  static QLabel* title(const QString& text, bool compact);
  // A muted note, wrapped (font 11).
  static QLabel* note(const QString& text);
  static QLabel* label(const QString& text, int size, const engine::Color& color);
  // A caption in the 64-wide column left of its field.
  static QWidget* field_row(const QString& caption, QWidget* field);
  // A label taking the free width and an ON/OFF switch; on_toggle gets every change.
  static QWidget* switch_row(const QString& text, bool on, std::function<void(bool)> on_toggle,
                             QPushButton** out_switch = nullptr);
  static void show_switch(QPushButton* button, bool on);
  // Label first, then its icon.
  static QPushButton* outline_button(const QString& text, const QString& icon, bool compact);
  static QPushButton* button(const QString& text, bool compact);
  // Two buttons sharing the width, the confirming one first.
  static QWidget* foot(QPushButton* confirm, QPushButton* back);
  static QSlider* slider(int lo, int hi, int step, int value);
  static QComboBox* combo();
  // An icon of the menu folder; none when the file is missing.
  static void set_icon(QPushButton* button, const QString& file, int size);
};
