/*
 * Runs one rename at a time: the pop-up is filled and shown, given the keyboard in a separate
 * step, and ended with at most one signal. Enter, Escape, Cancel, a lost focus and hiding all lead
 * to _finish(), and one action may set off several of them, so the _open flag lets only the first
 * through. The flag has to be cleared before the pop-up is hidden, because the hide event asks for
 * a cancel itself.
 */
#include "studio/panels/explorer_rename_popup.h"

#include "shell/stylesheet.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ExplorerRenamePopup::ExplorerRenamePopup(QWidget* parent) : QFrame(parent, Qt::Popup) {
  setObjectName(QStringLiteral("ExplorerRenamePopup"));
  auto* box = new QVBoxLayout(this);
  box->setSpacing(SPACING);
  box->setContentsMargins(8, 8, 8, 8);
  _title = new QLabel(QStringLiteral("Rename"), this);
  _title->setTextFormat(Qt::PlainText);
  _field = new QLineEdit(this);
  _field->setMinimumWidth(FIELD_MIN_WIDTH);
  // The Studio's hotkeys stay off while a rename field has the focus.
  _field->setProperty("is_rename_field", true);
  _field->installEventFilter(this);
  _cancel = new QPushButton(QStringLiteral("Cancel"), this);
  // Without focus of its own, a press on the button does not end the edit through the field's
  // FocusOut before the click arrives.
  _cancel->setFocusPolicy(Qt::NoFocus);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  row->addWidget(_cancel);
  box->addWidget(_title);
  box->addWidget(_field);
  box->addLayout(row);
  connect(_field, &QLineEdit::returnPressed, this, [this] { _finish(true); });
  connect(_cancel, &QPushButton::clicked, this, [this] { _finish(false); });
  _apply_style();
}

void ExplorerRenamePopup::_apply_style() {
  using S = Stylesheet;
  const QString text = S::css(S::BUTTON_TEXT);
  const QString strong = S::css(S::BUTTON_TEXT_HOVER);
  // The frame's rule names this object because a QLabel is a QFrame too, and a bare QFrame rule
  // would style the title as well.
  setStyleSheet(S::popup_menu_style().rule(QStringLiteral("QFrame#ExplorerRenamePopup"), false) +
                QStringLiteral(" QLabel { color: %1; font-size: %2px; background: transparent; }")
                    .arg(strong)
                    .arg(TITLE_FONT) +
                S::line_edit_normal().rule(QStringLiteral(" QLineEdit")) +
                QStringLiteral(" QLineEdit { color: %1; }").arg(text) +
                S::line_edit_focus().rule(QStringLiteral(" QLineEdit:focus")) +
                S::button_normal().rule(QStringLiteral(" QPushButton")) +
                QStringLiteral(" QPushButton { color: %1; }").arg(text) +
                S::button_hover().rule(QStringLiteral(" QPushButton:hover")) +
                QStringLiteral(" QPushButton:hover { color: %1; }").arg(strong) +
                S::button_pressed().rule(QStringLiteral(" QPushButton:pressed")));
}

void ExplorerRenamePopup::open_at(const QPoint& global_pos, const QString& text) {
  _field->setText(text);
  adjustSize();
  move(global_pos);
  // Set before show(), so whatever ends the edit from then on is reported.
  _open = true;
  show();
}

void ExplorerRenamePopup::focus_field() {
  // The focus is asked for after opening, and the edit may have ended in between.
  if (!_open) return;
  activateWindow();
  _field->setFocus(Qt::PopupFocusReason);
  _field->selectAll();
}

void ExplorerRenamePopup::close_quietly() {
  // Cleared first, so the hide event finds no open edit and sends no cancelled().
  _open = false;
  hide();
}

void ExplorerRenamePopup::_finish(bool confirm) {
  if (!_open) return;
  _open = false;
  // The text is taken and the pop-up hidden before the signal goes out, so a receiver finds the
  // edit over and may open the next one.
  const QString text = _field->text();
  hide();
  if (confirm) Q_EMIT confirmed(text);
  else Q_EMIT cancelled();
}

bool ExplorerRenamePopup::eventFilter(QObject* watched, QEvent* event) {
  const bool ours = event->type() == QEvent::KeyPress || event->type() == QEvent::FocusOut;
  if (ours && watched == _field) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      _finish(false);
      // Escape is used up here and is not handled a second time further on.
      return true;
    }
    if (event->type() == QEvent::FocusOut) {
      // Focus passing to another window of the program also ends the edit,
      // but a pop-up of the field itself (its own menu) does not.
      if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) _finish(false);
    }
  }
  return QFrame::eventFilter(watched, event);
}

void ExplorerRenamePopup::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  _finish(false);  // a click outside closes a pop-up by itself
}
