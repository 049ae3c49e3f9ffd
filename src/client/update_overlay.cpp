/*
 * Builds the update screen's controls once, hidden and without a parent, and places them on a
 * layer over the main window when shown. follow_main_window() has to be called repeatedly, since
 * it notices a replaced window only by comparing it with the layer's host. Text changes recentre
 * the column, because wrapped lines alter its height. Guarded pointers cover the layer, backdrop
 * and column, which can be destroyed together with a window.
 */
#include "client/update_overlay.h"

#include "engine/ui/backdrop.h"
#include "engine/ui/layer.h"
#include "engine/ui/windows.h"
#include "shell/client_ui_kit.h"

#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const engine::Color DETAIL_GREY(0.8f, 0.8f, 0.8f);
const engine::Color STATUS_COLOR(0.92f, 0.94f, 0.92f);
constexpr int STATUS_SIZE = 14;
constexpr int DETAIL_SIZE = 11;
constexpr int TITLE_SIZE = 20;
// Wide enough for "Skip update"; grows for the longer failure label.
constexpr int BUTTON_MIN_WIDTH = 220;
}  // namespace

UpdateOverlay::UpdateOverlay(const QString& title, const engine::Color& background, QObject* owner) : QObject(owner) {
  engine::Color opaque = background;
  // A translucent background colour would let the window's content show through.
  opaque.a = 1.0f;
  _backdrop = new engine::ui::Backdrop(nullptr, opaque);
  _backdrop->setObjectName(QStringLiteral("UpdateBackdrop"));

  // Created without a parent: the layer takes it over once placed, and until then the destructor
  // is responsible for it.
  _column = new QWidget();
  _column->setObjectName(QStringLiteral("UpdateColumn"));
  _column->setFixedWidth(COLUMN_WIDTH);
  auto* rows = new QVBoxLayout(_column);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(ROW_SPACING);

  _title = ClientUiKit::make_title(title, TITLE_SIZE);
  _status = ClientUiKit::make_label(QString(), STATUS_SIZE, STATUS_COLOR);
  _status->setAlignment(Qt::AlignCenter);
  _status->setWordWrap(true);
  _bar = new QProgressBar();
  _bar->setRange(0, 100);
  _bar->setValue(0);
  _bar->setTextVisible(false);
  _bar->setFixedSize(COLUMN_WIDTH, BAR_HEIGHT);
  const StyleBox track = ClientUiKit::slider_track(BAR_HEIGHT);
  StyleBox plain_track = track;
  plain_track.margin_top = plain_track.margin_bottom = -1.0;
  _bar->setStyleSheet(QStringLiteral("QProgressBar { %1 } QProgressBar::chunk { %2 }")
                          .arg(plain_track.declarations(false), ClientUiKit::slider_fill().declarations(false)));
  _detail = ClientUiKit::make_label(QString(), DETAIL_SIZE, DETAIL_GREY);
  _detail->setAlignment(Qt::AlignCenter);
  _detail->setWordWrap(true);
  _button = ClientUiKit::make_button(QStringLiteral("Skip update"));
  _button->setObjectName(QStringLiteral("UpdateButton"));
  // The button never takes keyboard focus, so a stray Space or Enter cannot trigger it.
  _button->setFocusPolicy(Qt::NoFocus);
  _button->setMinimumWidth(BUTTON_MIN_WIDTH);

  rows->addWidget(_title);
  rows->addWidget(_status);
  rows->addWidget(_bar);
  rows->addWidget(_detail);
  rows->addWidget(_button, 0, Qt::AlignHCenter);
  connect(_button, &QPushButton::clicked, this, &UpdateOverlay::button_pressed);
  _backdrop->hide();
  _column->hide();
}

UpdateOverlay::~UpdateOverlay() {
  // Placed controls belong to the layer (and its host); unplaced ones to us.
  const bool placed = _layer != nullptr;
  // Deleting the layer clears the guarded pointer, which is why the placement was noted
  // beforehand.
  delete _layer;
  if (!placed) {
    delete _backdrop;
    delete _column;
  }
}

// The wrapped labels make the height depend on the width, so it is asked for at the fixed column
// width. The size hint serves layouts without that dependency.
int UpdateOverlay::_column_height() const {
  QLayout* rows = _column->layout();
  return rows->hasHeightForWidth() ? rows->totalHeightForWidth(COLUMN_WIDTH) : _column->sizeHint().height();
}

// Does nothing while unplaced; follow_main_window() computes the height itself when it creates the
// layer.
void UpdateOverlay::_place() {
  if (!_layer || !_column) return;
  _layer->set_anchors(_column, engine::ui::Anchors::center(COLUMN_WIDTH, _column_height()));
}

void UpdateOverlay::follow_main_window() {
  if (!_shown || !_backdrop || !_column) return;
  QWidget* window = engine::ui::Windows::main_window();
  // The usual result when called every frame: already on the right window. With no main window the
  // controls stay where they are.
  if (!window || (_layer && _layer->host() == window)) return;
  if (_layer) {
    // Both controls must leave the old layer before it is deleted, since placed controls belong to
    // it and would be lost.
    _layer->remove(_backdrop);
    _layer->remove(_column);
    delete _layer;
  }
  _layer = new engine::ui::Layer(window, LAYER, this);
  _layer->setObjectName(QStringLiteral("UpdateOverlay"));
  // The backdrop is added before the column, which has to appear on top of it.
  _layer->add(_backdrop, engine::ui::Anchors::full_rect());
  _layer->add(_column, engine::ui::Anchors::center(COLUMN_WIDTH, _column_height()));
}

void UpdateOverlay::show() {
  // Must come first, because follow_main_window() returns at once while the overlay is not marked
  // as shown.
  _shown = true;
  follow_main_window();
  if (_backdrop) _backdrop->show();
  if (_column) _column->show();
}

void UpdateOverlay::hide() {
  _shown = false;
  if (_backdrop) _backdrop->hide();
  if (_column) _column->hide();
}

void UpdateOverlay::set_status(const QString& status, const QString& detail) {
  _status->setText(status);
  _detail->setText(detail);
  _place();
}

void UpdateOverlay::set_detail(const QString& detail) {
  // The updater calls this on each processing step of a download, so an unchanged text skips the
  // new layout.
  if (_detail->text() == detail) return;
  _detail->setText(detail);
  _place();
}

void UpdateOverlay::set_progress(int percent) { _bar->setValue(std::clamp(percent, 0, 100)); }

void UpdateOverlay::set_button_text(const QString& text) { _button->setText(text); }

QString UpdateOverlay::title() const { return _title->text(); }
QString UpdateOverlay::status() const { return _status->text(); }
QString UpdateOverlay::detail() const { return _detail->text(); }
int UpdateOverlay::progress() const { return _bar->value(); }
QString UpdateOverlay::button_text() const { return _button->text(); }
QWidget* UpdateOverlay::backdrop() const { return _backdrop; }
// Null until the overlay has been placed on a window.
QWidget* UpdateOverlay::host() const { return _layer ? _layer->host() : nullptr; }
