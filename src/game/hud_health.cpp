// The health line: the local player's health while it is below the maximum.

#include "engine/ui/layer.h"
#include "engine/ui/outline_effect.h"
#include "game/hud.h"
#include "game/local_player.h"
#include "shell/client_ui_kit.h"

#include <QLabel>
#include <cmath>

namespace {
const engine::Color HEALTH_COLOR(1.0f, 0.55f, 0.55f);
constexpr int HEALTH_SIZE = 14;
constexpr int HEALTH_OUTLINE = 5;
}  // namespace

// Without a layer there is no label, yet _show_health still keeps the text for health_text.
void Hud::_build_health_line() {
  if (!_layer) return;
  auto* label = new QLabel();
  label->setObjectName(QStringLiteral("HealthLine"));
  label->setTextFormat(Qt::PlainText);
  ClientUiKit::style_overlay_label(label, HEALTH_SIZE, HEALTH_COLOR);
  // The cast yields null when the label carries no effect or another kind, and its look is then
  // left alone.
  if (auto* outline = qobject_cast<engine::ui::OutlineEffect*>(label->graphicsEffect())) outline->set_size(HEALTH_OUTLINE);
  label->hide();
  // Just above the notice line.
  _layer->add(label, engine::ui::Anchors::bottom_left(EDGE, EDGE + LINE_HEIGHT + 2, 600, LINE_HEIGHT));
  _health_label = label;
}

// A node that is no LocalPlayer, or offers no health, is ignored, and the player followed so far
// stays linked.
void Hud::set_player(engine::Node* player) {
  auto* health = dynamic_cast<LocalPlayer*>(player);
  if (!player || !health || !health->offers_health()) return;
  // The same player again keeps its link and only refreshes the line; a second link would report
  // each change twice.
  if (_health_source != player) {
    disconnect(_health_link);
    _health_source = player;
    _health_link = health->on_health_changed(this, [this](double value, double max_value) { _show_health(value, max_value); });
  }
  _show_health(health->health(), health->max_health());
}

void Hud::_show_health(double value, double max_value) {
  // Rounding NaN or infinity gives no usable integer, so such a report leaves the last line
  // standing.
  if (!std::isfinite(value) || !std::isfinite(max_value)) return;
  const long long now = std::llround(value);
  const long long most = std::llround(max_value);
  // Compared after rounding: 74.6 of 100 shows "HP 75 / 100", while 99.6 counts as full and
  // empties the line.
  _health_text = now >= most ? QString() : QStringLiteral("HP %1 / %2").arg(now).arg(most);
  if (!_health_label) return;
  _health_label->setText(_health_text);
  _health_label->setVisible(!_health_text.isEmpty());
}
