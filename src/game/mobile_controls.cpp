/*
 * Turns the host window's touches into move, look, zoom, jump and down calls on the current
 * scene's LocalPlayer. Touch events go from eventFilter to _touch, which hands each finger to
 * finger_down, finger_moved or finger_up; these claim it by id as the joystick finger or as one of
 * two look fingers. The buttons reach the player through their own pressed and released signals
 * instead. Stick changes all pass through _set_value, which informs the player at once, while step
 * glides the drawn knob after it. step also looks up the player and HUD each frame, and fingers
 * are refused until it has found a player.
 */
#include "game/mobile_controls.h"

#include "client/overlay_host.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/layer.h"
#include "game/hud_root.h"
#include "game/local_player.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>
#include <algorithm>
#include <cmath>

namespace {
constexpr const char* HUD_NODE = "HUD";
constexpr const char* PLAYER_NODE = "Player";

double length(const QPointF& p) { return std::hypot(p.x(), p.y()); }

// A translucent white circle: the joystick's base and its knob.
class Disc : public QWidget {
public:
  Disc(double fill, double rim, QWidget* parent = nullptr) : QWidget(parent), _fill(fill), _rim(rim) {
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(QColor::fromRgbF(1, 1, 1, float(_fill)));
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, float(_rim)), 2.0));
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }

private:
  double _fill, _rim;
};

// Depth first: a child's whole subtree is searched before its next sibling, so a deep match under
// the first child wins over a direct second child. The starting node itself is not tested.
engine::Node* first_named(engine::Node* node, const QString& name) {
  for (int i = 0; i < node->child_count(); ++i) {
    engine::Node* c = node->child(i);
    if (c->name() == name) return c;
    if (engine::Node* deeper = first_named(c, name)) return deeper;
  }
  return nullptr;
}
}  // namespace

// --- the buttons

MobileControls::TouchIconButton::TouchIconButton(Icon icon, QWidget* parent) : QPushButton(parent), _icon(icon) {
  // Without this, a tap on the button could take keyboard focus from the widget that has it.
  setFocusPolicy(Qt::NoFocus);
}

void MobileControls::TouchIconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(isDown() ? QColor::fromRgbF(0.22f, 0.28f, 0.36f, 0.92f) : QColor::fromRgbF(0.08f, 0.08f, 0.1f, 0.9f));
  p.drawRoundedRect(QRectF(rect()), 7, 7);
  // The figure scales with the shorter side: on a 90 pixel button the jump tip is 18 above the
  // centre, the triangle's base 11.7 below it and the dot 25.2 below.
  const double s = std::min(width(), height());
  const QPointF c = QRectF(rect()).center();
  // Drawn for jump; down is the same figure mirrored top to bottom.
  const double flip = _icon == Icon::Jump ? 1.0 : -1.0;
  QPainterPath tri;
  tri.moveTo(c.x(), c.y() - flip * 0.2 * s);
  tri.lineTo(c.x() + 0.2 * s, c.y() + flip * 0.13 * s);
  tri.lineTo(c.x() - 0.2 * s, c.y() + flip * 0.13 * s);
  tri.closeSubpath();
  p.setBrush(QColor::fromRgbF(1, 1, 1, 0.96f));
  p.drawPath(tri);
  p.drawEllipse(QPointF(c.x(), c.y() + flip * 0.28 * s), 0.055 * s, 0.055 * s);
}

// --- start

bool MobileControls::wanted(const QStringList& own_arguments) {
  return own_arguments.contains(QString::fromLatin1(FLAG));
}

MobileControls::MobileControls(bool enabled, QWidget* host)
    : engine::Node(QString::fromLatin1(NODE_NAME)), _enabled(enabled) {
  // A disabled node builds no widgets, installs no filter and asks for no frame calls, so the
  // element pointers stay null.
  if (!_enabled) return;
  set_process(true);
  if (host) _build(host);
  // Without a host the finger logic still needs a window size; 1280 by 720 puts the resting
  // joystick at (18, 502).
  layout(host ? host->size() : QSize(1280, 720));
}

MobileControls::~MobileControls() = default;

void MobileControls::_build(QWidget* host) {
  _host = host;
  host->installEventFilter(this);
  // Qt sends touch events only to widgets that carry this attribute.
  host->setAttribute(Qt::WA_AcceptTouchEvents, true);
  _layer = new engine::ui::Layer(host, LAYER, this);
  auto* container = new QWidget();
  container->setObjectName(QStringLiteral("MobileHud"));
  // Keeps the full-window container from swallowing mouse events meant for what lies under it.
  container->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  auto* look = new QWidget(container);
  look->setObjectName(QStringLiteral("LookArea"));
  look->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  auto* base = new Disc(0.10, 0.30, container);
  base->setObjectName(QStringLiteral("Joystick"));
  base->hide();
  // As a child of the base, the knob is positioned in the base's coordinates and is hidden along
  // with it.
  auto* knob = new Disc(0.38, 0.65, base);
  knob->setObjectName(QStringLiteral("Knob"));
  knob->resize(KNOB_SIZE, KNOB_SIZE);
  _layer->add(container, engine::ui::Anchors::full_rect());
  _hud = container;
  _look = look;
  _base = base;
  _knob = knob;

  auto* jump = new TouchIconButton(TouchIconButton::Icon::Jump);
  jump->setObjectName(QStringLiteral("JumpButton"));
  // The player is looked up on each press and release, not captured, because step can replace it
  // while the buttons live on.
  connect(jump, &QPushButton::pressed, this, [this] { if (LocalPlayer* p = player(); p && p->offers_touch_jump()) p->set_touch_jump(true); });
  connect(jump, &QPushButton::released, this, [this] { if (LocalPlayer* p = player(); p && p->offers_touch_jump()) p->set_touch_jump(false); });
  auto* down = new TouchIconButton(TouchIconButton::Icon::Down);
  down->setObjectName(QStringLiteral("DownButton"));
  connect(down, &QPushButton::pressed, this, [this] { if (LocalPlayer* p = player(); p && p->offers_touch_down()) p->set_touch_down(true); });
  connect(down, &QPushButton::released, this, [this] { if (LocalPlayer* p = player(); p && p->offers_touch_down()) p->set_touch_down(false); });
  const int edge = JOYSTICK_MARGIN + 6;
  _layer->add(jump, engine::ui::Anchors::bottom_right(edge, edge, JUMP_SIZE, JUMP_SIZE));
  // The second offset is 24 + 90 + 14 = 128, which clears the jump button by BUTTON_GAP.
  _layer->add(down, engine::ui::Anchors::bottom_right(edge, edge + JUMP_SIZE + BUTTON_GAP, DOWN_SIZE, DOWN_SIZE));
  _jump = jump;
  _down = down;
  _layer->set_visible(false);
}

// Puts the joystick back at its resting corner and zeroes the move value. At 1280 by 720 the look
// area starts at x 512 and is 768 wide and 480 high; finger_down computes the same borders itself,
// so both must change together.
void MobileControls::layout(const QSize& window) {
  _window = window;
  const int w = window.width(), h = window.height();
  _base_pos = QPointF(JOYSTICK_MARGIN, h - JOYSTICK_MARGIN - JOYSTICK_SIZE);
  if (_base) _base->setGeometry(int(_base_pos.x()), int(_base_pos.y()), JOYSTICK_SIZE, JOYSTICK_SIZE);
  if (_look) {
    const int left = int(std::lround(LOOK_DEAD_ZONE * w));
    _look->setGeometry(left, 0, std::max(0, w - left), std::max(1, h - LOOK_BOTTOM_GAP));
  }
  if (_layer) _layer->relayout();
  _set_value(engine::vec2(0.0f));
}

// --- the joystick

void MobileControls::_set_value(const engine::vec2& v) {
  const float len = glm::length(v);
  // Only vectors longer than 1 are shortened, keeping their direction, so a zero vector is never
  // divided by its length.
  _value = len > 1.0f ? v / len : v;
  // The knob's top left corner rests at 100 - 43 = 57 and travels 57 either way. Full right gives
  // 114, where the knob's right edge meets the base's at 200.
  const double half = JOYSTICK_SIZE / 2.0 - KNOB_SIZE / 2.0;
  _knob_target = QPointF(half + _value.x * KNOB_TRAVEL, half + _value.y * KNOB_TRAVEL);
  // While the base is hidden the knob jumps straight to its target; while it is shown, step moves
  // it there.
  if (!_base_shown) {
    _knob_pos = _knob_target;
    _place_knob();
  }
  if (LocalPlayer* p = player(); p && p->offers_touch_move()) {
    p->set_touch_move(_value);
    // Sprint follows from the length alone: a diagonal of (0.7, 0.7) is about 0.99 long and
    // sprints, while (0.9, 0) does not.
    p->set_touch_sprint(glm::length(_value) > SPRINT_LENGTH);
  }
}

// Measures the finger from the base's centre and caps it at the rim: 150 pixels to the right
// counts as 100 and gives (1, 0). Positive y points down the screen.
void MobileControls::_value_from(const QPointF& at) {
  const QPointF centre = _base_pos + QPointF(JOYSTICK_SIZE / 2.0, JOYSTICK_SIZE / 2.0);
  QPointF off = at - centre;
  const double radius = JOYSTICK_SIZE / 2.0;
  if (length(off) > radius) off *= radius / length(off);
  _set_value(engine::vec2(float(off.x() / radius), float(off.y() / radius)));
}

void MobileControls::_place_base(const QPointF& at) {
  const int w = _window.width(), h = _window.height();
  // std::clamp requires its upper bound not to be below the lower one, which a window smaller than
  // the joystick would otherwise break.
  const double max_x = std::max<double>(EDGE_KEEP, w - EDGE_KEEP - JOYSTICK_SIZE);
  const double max_y = std::max<double>(EDGE_KEEP, h - EDGE_KEEP - JOYSTICK_SIZE);
  _base_pos = QPointF(std::clamp(at.x() - JOYSTICK_SIZE / 2.0, double(EDGE_KEEP), max_x),
                      std::clamp(at.y() - JOYSTICK_SIZE / 2.0, double(EDGE_KEEP), max_y));
  if (_base) {
    _base->move(int(std::lround(_base_pos.x())), int(std::lround(_base_pos.y())));
    _base->show();
  }
  _base_shown = true;
}

void MobileControls::_place_knob() {
  if (_knob) _knob->move(int(std::lround(_knob_pos.x())), int(std::lround(_knob_pos.y())));
}

// --- fingers

bool MobileControls::finger_down(int index, const QPointF& at) {
  if (!_enabled || !_shown || !player()) return false;
  const double w = _window.width(), h = _window.height();
  // One finger at a time can hold the stick. Another one landing in the left zone also fails the
  // look test below and is refused.
  if (!_joy && at.x() < LOOK_DEAD_ZONE * w && at.y() > JOYSTICK_TOP) {
    _joy = index;
    // The base must be placed first, as _value_from measures from it. A touch at (60, 400) in a
    // 1280 by 720 window would centre the base off the edge, so its left is held at 8, its centre
    // is at x 108, and the stick starts at -0.48.
    _place_base(at);
    // The knob starts in the middle and glides out to the finger over the next frames.
    _knob_pos = QPointF(JOYSTICK_SIZE / 2.0 - KNOB_SIZE / 2.0, JOYSTICK_SIZE / 2.0 - KNOB_SIZE / 2.0);
    _place_knob();
    _value_from(at);
    return true;
  }
  const bool in_look = at.x() >= LOOK_DEAD_ZONE * w && at.y() < std::max(1.0, h - LOOK_BOTTOM_GAP);
  if (!in_look) return false;
  if (!_look1) {
    _look1 = index;
    _look1_at = at;
    return true;
  }
  if (!_look2) {
    _look2 = index;
    _look2_at = at;
    // The starting distance is stored here so that the first pinch move zooms only by the change
    // since the second finger landed.
    _pinch_distance = length(_look2_at - _look1_at);
    _pinching = true;
    return true;
  }
  return false;
}

bool MobileControls::finger_up(int index) {
  if (!_enabled || !_shown || !player()) return false;
  if (_joy == index) {
    _joy.reset();
    // Cleared before _set_value so that the knob snaps back to the centre instead of waiting for a
    // glide that no longer runs.
    _base_shown = false;
    if (_base) _base->hide();
    _set_value(engine::vec2(0.0f));
    return true;
  }
  if (_look1 == index) {
    if (_look2) {
      // The remaining finger takes the first slot with its last position, and with pinching off it
      // turns the camera again. The second slot is thus filled only while the first one is.
      _look1 = _look2;
      _look1_at = _look2_at;
      _look2.reset();
    } else {
      _look1.reset();
    }
    _pinching = false;
    return true;
  }
  if (_look2 == index) {
    _look2.reset();
    _pinching = false;
    return true;
  }
  return false;
}

void MobileControls::_pinch_to(double distance) {
  if (LocalPlayer* p = player(); _pinch_distance > 0.0 && p && p->offers_zoom()) {
    // Spreading the fingers from 200 to 250 pixels gives (200 - 250) * 0.012 = -0.6, and closing
    // them gives a positive amount.
    p->zoom_by((_pinch_distance - distance) * PINCH_SCALE);
  }
  // The reference moves on with every call, even when no zoom is offered, so each call carries
  // only the latest change.
  _pinch_distance = distance;
  _pinching = true;
}

bool MobileControls::finger_moved(int index, const QPointF& at, const QPointF& moved) {
  if (!_enabled || !_shown || !player()) return false;
  if (_joy == index) {
    _value_from(at);
    return true;
  }
  if (_look1 == index) {
    _look1_at = at;
    // With two look fingers down, movement only zooms. A single finger turns the camera by its
    // scaled movement, so 10 pixels become 11.5.
    if (_look2) {
      _pinch_to(length(_look2_at - _look1_at));
    } else if (!_pinching && player()->offers_touch_look()) {
      player()->add_touch_look(engine::vec2(float(moved.x() * LOOK_SCALE), float(moved.y() * LOOK_SCALE)));
    }
    return true;
  }
  if (_look2 == index) {
    _look2_at = at;
    _pinch_to(length(_look2_at - _look1_at));
    return true;
  }
  return false;
}

// --- every frame

void MobileControls::process(double delta) {
  if (_enabled) step(delta, tree() ? tree()->current_scene() : nullptr);
}

// LocalPlayer is not a QObject and can't be watched itself, so the raw pointer is handed out only
// while the QPointer to its node is still set.
LocalPlayer* MobileControls::player() const { return _player_node ? _player : nullptr; }

void MobileControls::step(double delta, engine::Node* scene) {
  if (!_enabled) return;
  if (_base_shown) {
    // At 60 frames a second the knob covers 0.3 of the remaining way per frame. The cap at 1 keeps
    // a long frame from overshooting, and a negative delta moves nothing.
    const double f = std::min(1.0, KNOB_GLIDE * std::max(0.0, delta));
    _knob_pos += (_knob_target - _knob_pos) * f;
    _place_knob();
  }
  engine::Node* node = nullptr;
  LocalPlayer* found = nullptr;
  if (scene) {
    if (auto* root = dynamic_cast<HudRoot*>(scene); root && root->local_player()) {
      found = root->local_player();
      node = dynamic_cast<engine::Node*>(found);
    }
    // Reached when the scene is no HudRoot, has no player yet, or its player is not a node. The
    // named node counts only if it is a LocalPlayer too.
    if (!node) {
      node = first_named(scene, QString::fromLatin1(PLAYER_NODE));
      found = dynamic_cast<LocalPlayer*>(node);
      if (!found) node = nullptr;
    }
  }
  engine::Node* hud = scene ? scene->find_child(QString::fromLatin1(HUD_NODE), false) : nullptr;
  _hud_node = hud;
  _hud_host = dynamic_cast<OverlayHost*>(hud);
  // A deleted player leaves its QPointer null, which equals a search that found nothing; the
  // leftover _player reveals that case, so the fingers are still dropped and the layer hidden.
  if (node != _player_node.data() || (!node && _player)) {
    // The old player may be gone already: it is never touched here.
    _player_node = node;
    _player = found;
    _locked = nullptr;
    // Runs after the new pointers are stored, so the released and zeroed inputs go to the new
    // player.
    _reset();
    _show(node != nullptr);
  }
  if (!_player_node) {
    _player = nullptr;
    return;
  }
  // Lock mode is requested once per player, not every frame.
  if (_locked != _player_node) {
    if (_player->offers_lock_mode()) _player->set_lock_mode(true);
    _locked = _player_node;
  }
  if (_hud_host) {
    const bool menu = _hud_host->is_menu_open();
    _show(!menu);
    // Repeated each frame while the menu is open, which stops movement and forgets held fingers. A
    // finger still down when the menu closes has to be lifted and pressed again to count.
    if (menu) _reset();
  }
}

void MobileControls::_reset() {
  _joy.reset();
  _look1.reset();
  _look2.reset();
  _pinch_distance = 0.0;
  _pinching = false;
  // Must precede _set_value, which otherwise leaves the knob to glide under a hidden base.
  _base_shown = false;
  if (_base) _base->hide();
  _set_value(engine::vec2(0.0f));
  if (LocalPlayer* p = player()) {
    // Releases both inputs here, so that a held button does not depend on its released signal
    // arriving.
    if (p->offers_touch_jump()) p->set_touch_jump(false);
    if (p->offers_touch_down()) p->set_touch_down(false);
    if (p->offers_touch_move()) p->set_touch_sprint(false);
  }
}

void MobileControls::_show(bool shown) {
  _shown = shown;
  if (_layer) _layer->set_visible(shown);
}

// --- events

bool MobileControls::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _host) return false;
  // The window is the only widget that takes touches, so each reaches it once.
  switch (event->type()) {
    case QEvent::Resize:
      layout(_host->size());
      // False lets the host go on to handle its own resize.
      return false;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      return _touch(event);
    default:
      return false;
  }
}

// Each finger of the event on its own; the event stops here only when every finger was taken.
bool MobileControls::_touch(QEvent* event) {
  if (!_host) return false;
  auto* touch = static_cast<QTouchEvent*>(event);
  bool all = !touch->points().isEmpty();
  for (const QEventPoint& point : touch->points()) {
    // Positions become host coordinates, the same pixels layout works in.
    const QPointF at = _host->mapFromGlobal(point.globalPosition());
    bool taken = false;
    // A cancelled finger is handled as a lifted one, so the stick does not stay pushed.
    if (event->type() == QEvent::TouchCancel || point.state() == QEventPoint::Released) {
      taken = finger_up(point.id());
    } else if (point.state() == QEventPoint::Pressed) {
      taken = finger_down(point.id(), at);
    } else if (point.state() == QEventPoint::Updated) {
      taken = finger_moved(point.id(), at, point.globalPosition() - point.globalLastPosition());
    } else {
      // A finger that has not moved still counts as taken if it holds a role. Otherwise a stick
      // held still would let the whole event through while another finger looks around.
      taken = _joy == point.id() || _look1 == point.id() || _look2 == point.id();
    }
    all = all && taken;
  }
  return all;
}
