#include "studio/menu_bar_button.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

namespace {
// A press on the button arrives right after the popup closed on that press.
constexpr qint64 REOPEN_GUARD_MS = 150;
}  // namespace

MenuBarButton::MenuBarButton(const QString& label, QWidget* parent) : QPushButton(label, parent) {
  setFocusPolicy(Qt::NoFocus);
  _popup = new QMenu(this);
  _popup->installEventFilter(this);
  connect(_popup, &QMenu::aboutToHide, this, [this] {
    _closed.start();
    setDown(false);
    // The popup held the pointer, so no leave event told the button it left.
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) setAttribute(Qt::WA_UnderMouse, false);
    update();
  });
  connect(this, &QPushButton::pressed, this, &MenuBarButton::_on_pressed);
}

bool MenuBarButton::is_popup_open() const { return _popup && _popup->isVisible(); }

void MenuBarButton::_on_pressed() {
  if (_closed.isValid() && _closed.elapsed() < REOPEN_GUARD_MS && rect().contains(mapFromGlobal(QCursor::pos()))) {
    setDown(false);
    return;
  }
  open_popup();
}

void MenuBarButton::open_popup() {
  if (!_popup || _popup->isVisible()) return;
  setDown(true);
  // Below the button; one that would run past the window's right edge (the
  // account button's) ends at the button's right edge instead.
  QPoint at = mapToGlobal(QPoint(0, height()));
  const int width = _popup->sizeHint().width();
  const int window_right = window()->mapToGlobal(QPoint(window()->width(), 0)).x();
  if (at.x() + width > window_right) at.setX(mapToGlobal(QPoint(this->width(), 0)).x() - width);
  _popup->popup(at);
}

MenuBarButton* MenuBarButton::_row_button_at(const QPoint& global) const {
  if (!_row) return nullptr;
  for (const auto& b : *_row) {
    if (b && b != this && b->isVisible() && b->rect().contains(b->mapFromGlobal(global))) return b;
  }
  return nullptr;
}

bool MenuBarButton::eventFilter(QObject* watched, QEvent* event) {
  // The open popup holds the pointer; its motions tell when the pointer
  // reached another button of the row.
  if (event->type() == QEvent::MouseMove && watched == _popup) {
    const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    if (!_popup->geometry().contains(global)) {
      if (MenuBarButton* other = _row_button_at(global)) {
        _popup->hide();
        other->open_popup();
        return true;
      }
    }
  }
  return QPushButton::eventFilter(watched, event);
}
