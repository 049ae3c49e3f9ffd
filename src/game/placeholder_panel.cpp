/*
 * Builds a hidden titled frame on its own layer and switches it together with the host's block on
 * player input.
 */
#include "game/placeholder_panel.h"

#include "client/overlay_host.h"
#include "engine/ui/layer.h"
#include "shell/client_ui_kit.h"
#include "shell/stylesheet.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

PlaceholderPanel::PlaceholderPanel(QObject* owner, OverlayHost* host, const QString& title, const QString& line)
    : _host(host) {
  QWidget* over = host ? host->overlay_widget() : nullptr;
  // The layer and frame stay null here, yet set_open still tracks the state and blocks input.
  if (!over) return;
  _layer = new engine::ui::Layer(over, LAYER, owner);
  QFrame* frame = ClientUiKit::make_panel(WIDTH);
  frame->setObjectName(title);
  frame->layout()->addWidget(ClientUiKit::make_title(title, 18));
  QLabel* text = ClientUiKit::make_label(line, 13, Stylesheet::LABEL_COLOR);
  text->setAlignment(Qt::AlignHCenter);
  text->setWordWrap(true);
  frame->layout()->addWidget(text);
  frame->hide();
  // Added after both labels, because the height comes from the frame's size hint.
  _layer->add(frame, engine::ui::Anchors::center(WIDTH, frame->sizeHint().height()));
  _frame = frame;
}

void PlaceholderPanel::set_open(bool open) {
  // Keeps blocking and unblocking paired: the host hears of each change once.
  if (open == _open) return;
  _open = open;
  if (_frame) _frame->setVisible(open);
  if (open) raise();
  if (_host) _host->block_player_input(open);
}

void PlaceholderPanel::raise() {
  if (_layer) _layer->raise();
}
