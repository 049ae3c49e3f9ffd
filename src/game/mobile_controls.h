#pragma once

// Touch controls for a touch screen: a floating joystick on the left, a look
// area on the right (one finger turns the camera, two pinch to zoom) and jump
// and down buttons at the bottom right. One node for the whole process, above
// the scenes: it finds the current scene's local player and HUD itself every
// frame and stays hidden where there is no player or a menu is open.

#include "engine/core/node.h"
#include "engine/math/math.h"

#include <QPointer>
#include <QPointF>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <optional>

class LocalPlayer;
class OverlayHost;
namespace engine::ui {
class Layer;
}

class MobileControls : public engine::Node {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "MobileControls";
  static constexpr const char* FLAG = "--touch-controls";
  static constexpr int LAYER = 100;
  static constexpr int JOYSTICK_SIZE = 200;
  static constexpr int JOYSTICK_MARGIN = 18;
  static constexpr int KNOB_SIZE = 86;
  static constexpr double LOOK_DEAD_ZONE = 0.4;
  static constexpr int LOOK_BOTTOM_GAP = 240;
  static constexpr int JOYSTICK_TOP = 70;
  static constexpr int EDGE_KEEP = 8;
  static constexpr double KNOB_TRAVEL = (JOYSTICK_SIZE - KNOB_SIZE) / 2.0;
  static constexpr double KNOB_GLIDE = 18.0;
  static constexpr double SPRINT_LENGTH = 0.92;
  static constexpr double LOOK_SCALE = 1.15;
  static constexpr double PINCH_SCALE = 0.012;
  static constexpr int JUMP_SIZE = 90;
  static constexpr int DOWN_SIZE = 74;
  static constexpr int BUTTON_GAP = 14;

  // A push button that draws a jump or down icon over a dark square.
  class TouchIconButton : public QPushButton {
  public:
    enum class Icon { Jump, Down };
    explicit TouchIconButton(Icon icon, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Icon _icon;
  };

  // Whether this process uses touch controls: a mobile or browser build (this
  // build is neither) or the flag among the program's own arguments.
  static bool wanted(const QStringList& own_arguments);

  // `host` is the widget drawn over (the main window); without one only the state is kept.
  MobileControls(bool enabled, QWidget* host);
  ~MobileControls() override;

  bool enabled() const { return _enabled; }
  // Lays the elements out on a window of that size (also on every resize of the host).
  void layout(const QSize& window);

  // Fingers, in window pixels; true when consumed.
  bool finger_down(int index, const QPointF& at);
  bool finger_up(int index);
  bool finger_moved(int index, const QPointF& at, const QPointF& moved);

  // The per-frame steps with the scene to read (the tree's current scene by default).
  void step(double delta, engine::Node* scene);

  // --- state
  bool is_shown() const { return _shown; }
  engine::vec2 value() const { return _value; }
  QPointF base_position() const { return _base_pos; }
  bool base_shown() const { return _base_shown; }
  QPointF knob_position() const { return _knob_pos; }
  QPointF knob_target() const { return _knob_target; }
  std::optional<int> joystick_finger() const { return _joy; }
  std::optional<int> first_look_finger() const { return _look1; }
  std::optional<int> second_look_finger() const { return _look2; }
  bool pinching() const { return _pinching; }
  LocalPlayer* player() const;

  // --- the elements (null when not enabled or without a host)
  QWidget* hud() const { return _hud; }
  QWidget* look_area() const { return _look; }
  QWidget* joystick() const { return _base; }
  QWidget* knob() const { return _knob; }
  QPushButton* jump_button() const { return _jump; }
  QPushButton* down_button() const { return _down; }

  void process(double delta) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void _build(QWidget* host);
  void _set_value(const engine::vec2& v);
  void _value_from(const QPointF& at);
  void _pinch_to(double distance);
  void _reset();
  void _show(bool shown);
  void _place_base(const QPointF& at);
  void _place_knob();
  void _adopt(engine::Node* player_node, LocalPlayer* player, OverlayHost* hud);
  bool _touch(QEvent* event);

  bool _enabled = false;
  QSize _window;
  bool _shown = false;
  QPointer<engine::Node> _player_node;
  LocalPlayer* _player = nullptr;
  QPointer<engine::Node> _hud_node;
  OverlayHost* _hud_host = nullptr;
  QPointer<engine::Node> _locked;

  std::optional<int> _joy;
  engine::vec2 _value{0.0f};
  QPointF _base_pos;
  bool _base_shown = false;
  QPointF _knob_pos;
  QPointF _knob_target;
  std::optional<int> _look1, _look2;
  QPointF _look1_at, _look2_at;
  double _pinch_distance = 0.0;
  bool _pinching = false;

  QPointer<QWidget> _host;
  QPointer<engine::ui::Layer> _layer;
  QPointer<QWidget> _hud;
  QPointer<QWidget> _look;
  QPointer<QWidget> _base;
  QPointer<QWidget> _knob;
  QPointer<QPushButton> _jump;
  QPointer<QPushButton> _down;
};
