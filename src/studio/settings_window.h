#pragma once

#include "engine/core/node.h"

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>

class SnapCheck;
class QComboBox;
class QHBoxLayout;
class QScrollArea;
class QSlider;
class QSpinBox;
class QVBoxLayout;
class QWidget;

// The Studio's preferences window: a section list ("General", "Camera") and
// the rows of the chosen section. Each control shows the value held when the
// rows are built and stores a change at once; the live effect on the running
// editor goes through the effects handed in, each of which may be missing.
class SettingsWindow : public engine::Node {
  Q_OBJECT
public:
  static constexpr QSize WINDOW_SIZE{460, 420};
  static constexpr QSize WINDOW_MIN{360, 220};
  static constexpr const char* GENERAL = "General";
  static constexpr const char* CAMERA = "Camera";
  static constexpr int SECTIONS_W = 130;

  // What a stored change does to the running Studio.
  struct Effects {
    // The snap field and the hub's grid follow the new units.
    std::function<void()> units;
    std::function<void(bool on)> fps_counter;
    std::function<void()> ui_scale;
    std::function<void()> theme;
    std::function<void(bool on)> shadows;
    std::function<void(bool on)> day_cycle;
    std::function<void(double seconds)> day_length;
  };

  SettingsWindow();
  ~SettingsWindow() override;

  QString _current_section = QString::fromLatin1(GENERAL);
  Effects effects;

  // Rebuilds the current section's rows and pops the window up centred over
  // the Studio window.
  void open_window();
  // 0 "General", 1 "Camera"; any other index is ignored.
  void select_section(int index);

  // Restyles the frame and rebuilds the rows in the current theme.
  void refresh_theme();

  // Switches shadow casting of every directional light under the tree's root.
  static void set_sun_shadows(engine::Node* root, bool enabled);

  // Parts, for the tests and the caller.
  QWidget* window() const { return _window; }
  QListWidget* section_list() const { return _sections; }
  QWidget* rows_column() const { return _rows; }
  QLabel* camera_value_label() const { return _camera_value_label; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void _build_frame();
  void _rebuild_rows();
  void _build_general();
  void _build_camera();

  // Section parts; sizes are design pixels, multiplied by the window's factor.
  void _add_title(const QString& text);
  QHBoxLayout* _add_row(const QString& label);
  void _add_hint(const QString& text);
  QComboBox* _add_dropdown(QHBoxLayout* row, const QStringList& items, int current, bool units_list = false);
  SnapCheck* _add_switch(QHBoxLayout* row, bool on);
  // A row holding only a switch, its toggles sent to `slot`, and its hint below.
  void _add_switch_row(const QString& label, bool on, void (SettingsWindow::*slot)(bool), const QString& hint);
  int _px(double v) const;

  void _on_units(int index);
  void _on_fps_counter(bool on);
  void _on_presence(bool on);
  void _on_ui_scale(int index);
  void _on_theme(int index);
  void _on_snap(bool on);
  void _on_shadows(bool on);
  void _on_day_cycle(bool on);
  void _on_day_length(int seconds);
  void _on_sensitivity(int value);
  void _on_invert_x(bool on);
  void _on_invert_y(bool on);

  QPointer<QWidget> _window;
  QPointer<QListWidget> _sections;
  QPointer<QScrollArea> _scroll;
  QPointer<QWidget> _rows;
  QPointer<QVBoxLayout> _rows_box;
  QPointer<QLabel> _camera_value_label;
  QPointer<QComboBox> _scale_dropdown;
  QPointer<QComboBox> _theme_dropdown;
  // The window factor the rows were last built at.
  double _built_factor = 1.0;
  bool _rebuild_pending = false;
};
