#pragma once

#include "engine/math/color.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace engine::ui {
class Backdrop;
class Layer;
}  // namespace engine::ui

// The updaters' full-window progress screen: an opaque sheet in the face's
// colour that takes every pointer event, and centred on it a column with the
// title, a status line, a progress bar, a detail line and one button. It sits
// on the main window of the moment, above every other layer; without a
// window (headless) its controls exist unplaced.
class UpdateOverlay : public QObject {
  Q_OBJECT
public:
  static constexpr int LAYER = 1000;
  static constexpr int COLUMN_WIDTH = 420;
  static constexpr int BAR_HEIGHT = 18;
  static constexpr int ROW_SPACING = 10;

  UpdateOverlay(const QString& title, const engine::Color& background, QObject* owner = nullptr);
  ~UpdateOverlay() override;

  void show();
  void hide();
  bool is_shown() const { return _shown; }
  // Moves onto the main window when another one took its place.
  void follow_main_window();

  void set_status(const QString& status, const QString& detail);
  void set_detail(const QString& detail);
  void set_progress(int percent);
  void set_button_text(const QString& text);

  QString title() const;
  QString status() const;
  QString detail() const;
  int progress() const;
  QString button_text() const;
  QPushButton* button() const { return _button; }
  QWidget* column() const { return _column; }
  QWidget* backdrop() const;
  QWidget* host() const;

Q_SIGNALS:
  void button_pressed();

private:
  void _place();
  int _column_height() const;

  QPointer<engine::ui::Layer> _layer;
  QPointer<engine::ui::Backdrop> _backdrop;
  QPointer<QWidget> _column;
  QLabel* _title = nullptr;
  QLabel* _status = nullptr;
  QProgressBar* _bar = nullptr;
  QLabel* _detail = nullptr;
  QPushButton* _button = nullptr;
  bool _shown = false;
};
