/*
 * Shows a short message over the host window and fades it out. show_message() builds the layer and
 * panel on first use, resets the clock and turns on per-frame processing; process() then counts
 * the time, lowers the opacity and turns processing off again at the end. The node holds the
 * message state, and copies of the text, colour and opacity go to the panel, which draws from its
 * own.
 */
#include "studio/studio_toast.h"

#include "engine/ui/font.h"
#include "engine/ui/layer.h"
#include "engine/ui/windows.h"
#include "shell/stylesheet.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// Paints the popup look, the text and the shadow itself, so that one
// opacity fades all of them.
class ToastPanel : public QWidget {
public:
  explicit ToastPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StudioToast"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
  }
  QString text;
  QColor color;
  double opacity = 1.0;

protected:
  void paintEvent(QPaintEvent*) override {
    const StyleBox look = Stylesheet::popup_window_style();
    QPainter p(this);
    p.setOpacity(std::clamp(opacity, 0.0, 1.0));
    // Leaves room for the shadow inside the widget, which cannot paint outside its own rectangle.
    // With a shadow offset of (3, 3), a 560 by 68 panel gets a box of 557 by 65.
    const QRectF box = QRectF(rect()).adjusted(0, 0, -look.shadow_offset.x(), -look.shadow_offset.y());
    if (look.has_shadow()) {
      QColor shadow = look.shadow_color.to_qcolor();
      // Stacked faint rectangles stand in for a blur. A shadow size of 8 gives four passes that
      // grow by 2, 1.5, 1 and 0.5 pixels on each side, so the middle, covered by all four, is
      // darkest.
      for (int i = look.shadow_size; i > 0; i -= 2) {
        shadow.setAlphaF(look.shadow_color.a * 0.12);
        p.fillRect(box.translated(look.shadow_offset).adjusted(-i / 4.0, -i / 4.0, i / 4.0, i / 4.0), shadow);
      }
    }
    p.fillRect(box, look.bg.to_qcolor());
    if (look.has_border()) {
      QPen pen(look.border_color.to_qcolor());
      pen.setWidthF(look.border_top);
      pen.setJoinStyle(Qt::MiterJoin);
      p.setPen(pen);
      // A pen is centred on the line it draws, so the rectangle moves in by half the width to keep
      // the whole border inside the box.
      const double half = look.border_top / 2.0;
      p.drawRect(box.adjusted(half, half, -half, -half));
    }
    p.setPen(color);
    p.setFont(font());
    // A negative margin counts as 0, so the text area never becomes larger than the box.
    const QRectF inner = box.adjusted(std::max(look.margin_left, 0.0), std::max(look.margin_top, 0.0),
                                      -std::max(look.margin_right, 0.0), -std::max(look.margin_bottom, 0.0));
    p.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap, text);
  }
};

}  // namespace

StudioToast::StudioToast(QWidget* host) : engine::Node(QStringLiteral("Toast")), _host(host) {}

StudioToast::~StudioToast() = default;

bool StudioToast::is_showing() const { return _panel && _panel->isVisible(); }

void StudioToast::_place() {
  if (!_layer || !_panel) return;
  // The constants are unscaled sizes. At a scale of 1 the panel runs from 280 left to 280 right of
  // the centre and from 104 to 36 above the bottom edge, 560 by 68; at 1.5 the offsets are 420,
  // 156 and 54.
  const double f = engine::ui::Windows::content_scale(_host);
  engine::ui::Anchors a;
  a.left = a.right = 0.5f;
  a.top = a.bottom = 1.0f;
  a.offset_left = -int(std::lround(WIDTH / 2.0 * f));
  a.offset_right = int(std::lround(WIDTH / 2.0 * f));
  a.offset_top = -int(std::lround(TOP_ABOVE_BOTTOM * f));
  a.offset_bottom = -int(std::lround(BOTTOM_ABOVE_BOTTOM * f));
  _layer->set_anchors(_panel, a);
}

void StudioToast::show_message(const QString& message, bool ok) {
  if (!_host) return;
  // Built on the first message and reused after that, so a later message replaces the one on
  // screen.
  if (!_panel) {
    _layer = new engine::ui::Layer(_host, 1, this);
    auto* panel = new ToastPanel(nullptr);
    _panel = panel;
    _layer->add(panel, engine::ui::Anchors());
  }
  // The cast holds because _panel is set only above, to a ToastPanel.
  auto* panel = static_cast<ToastPanel*>(_panel.data());
  _text = message;
  _color = ok ? OK_COLOR : ERROR_COLOR;
  _opacity = 1.0;
  // Restarts the hold time, so a message that arrives during a fade gets its full time at full
  // opacity.
  _elapsed = 0.0;
  panel->text = message;
  panel->color = _color.to_qcolor();
  panel->opacity = 1.0;
  // Font and place are worked out for each message, which lets them follow a changed content
  // scale.
  panel->setFont(engine::ui::Font::font(int(std::lround(FONT_SIZE * engine::ui::Windows::content_scale(_host)))));
  _place();
  panel->show();
  panel->raise();
  panel->update();
  set_process(true);
}

void StudioToast::process(double delta) {
  if (!_panel) return;
  _elapsed += delta;
  if (_elapsed < HOLD) return;
  auto* panel = static_cast<ToastPanel*>(_panel.data());
  // Tested before the fade formula, which would go below 0 past this point. Processing stops here
  // until the next message.
  if (_elapsed >= HOLD + FADE) {
    _opacity = 0.0;
    panel->hide();
    set_process(false);
    return;
  }
  // Falls in a straight line from 1 to 0. At 3.05 seconds, 0.25 of the 0.5 second fade is over and
  // the opacity is 0.5.
  _opacity = 1.0 - (_elapsed - HOLD) / FADE;
  panel->opacity = _opacity;
  panel->update();
}
