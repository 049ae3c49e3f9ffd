#include "game/hud.h"

#include "engine/ui/layer.h"
#include "shell/client_ui_kit.h"

#include <QLabel>

namespace {
const engine::Color NOTICE_COLOR(1.0f, 0.92f, 0.7f);
constexpr int NOTICE_SIZE = 13;
}  // namespace

Hud::Hud(const QString& name) : engine::Node(name) {}

Hud::~Hud() {
  if (_notice_timer) _notice_timer->stop();
}

void Hud::set_host(QWidget* host) {
  delete _layer.data();
  if (!host) return;
  _layer = new engine::ui::Layer(host, LAYER, this);
  auto* label = new QLabel();
  label->setObjectName(QStringLiteral("NoticeLine"));
  label->setTextFormat(Qt::PlainText);
  ClientUiKit::style_overlay_label(label, NOTICE_SIZE, NOTICE_COLOR);
  _layer->add(label, engine::ui::Anchors::bottom_left(16, 16, 900, 28));
  _notice_label = label;
  _set_notice(_notice);
  _layer->set_visible(_visible);
}

void Hud::show_notice(const QString& text) {
  _set_notice(text);
  if (_notice_timer) _notice_timer->stop();
  if (!tree()) return;
  _notice_timer = tree()->create_timer(NOTICE_SECONDS, [this] { _set_notice(QString()); }, this);
}

void Hud::set_visible(bool visible) {
  _visible = visible;
  if (_layer) _layer->set_visible(visible);
}

void Hud::_set_notice(const QString& text) {
  _notice = text;
  if (_notice_label) _notice_label->setText(text);
}
