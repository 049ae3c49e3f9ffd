/*
 * Builds a reusable form with one text field and reports a confirmation without passing the text.
 * popup_centred() empties and shows it; OK or Enter hides it and emits confirmed, and the handler
 * then reads line(). The text stays in the field until the next popup.
 */
#include "studio/rename_dialog.h"

#include "shell/stylesheet.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RenameDialog::RenameDialog(const QString& title, const QString& placeholder, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("RenameDialog"));
  setWindowTitle(title);
  setModal(false);
  setAttribute(Qt::WA_StyledBackground);
  const QString text = Stylesheet::css(Stylesheet::BUTTON_TEXT);
  setStyleSheet(Stylesheet::popup_menu_style().rule(QStringLiteral("#RenameDialog"), false) +
                Stylesheet::line_edit_normal().rule(QStringLiteral(" QLineEdit")) +
                Stylesheet::line_edit_focus().rule(QStringLiteral(" QLineEdit:focus")) +
                QStringLiteral(" QLineEdit { color: %1; }").arg(text) +
                Stylesheet::button_normal().rule(QStringLiteral(" QPushButton")) +
                Stylesheet::button_hover().rule(QStringLiteral(" QPushButton:hover")) +
                Stylesheet::button_pressed().rule(QStringLiteral(" QPushButton:pressed")) +
                QStringLiteral(" QPushButton { color: %1; min-width: 60px; }").arg(text));

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(10, 10, 10, 10);
  box->setSpacing(8);
  _line = new QLineEdit(this);
  _line->setObjectName(QStringLiteral("RenameLine"));
  _line->setPlaceholderText(placeholder);
  _line->setMinimumWidth(FIELD_MIN_W);
  box->addWidget(_line);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  _ok = new QPushButton(QStringLiteral("OK"), this);
  // An auto-default OK would be pressed by Enter in the field as well, so one key would run
  // confirm twice: once by returnPressed and once by clicked.
  _ok->setAutoDefault(false);
  _ok->setDefault(false);
  buttons->addWidget(_ok);
  box->addLayout(buttons);

  // Confirming closes the form and then reports, so a handler that opens
  // the form again finds it closed.
  auto confirm = [this] {
    hide();
    Q_EMIT confirmed();
  };
  connect(_ok, &QPushButton::clicked, this, confirm);
  connect(_line, &QLineEdit::returnPressed, this, confirm);
}

void RenameDialog::popup_centred(QWidget* over) {
  _line->clear();
  // The move below counts on this size, 160 left of the centre and 55 above it, so it is set again
  // on each popup.
  resize(WIDTH, HEIGHT);
  if (over) {
    const QPoint centre = over->mapToGlobal(over->rect().center());
    move(centre - QPoint(WIDTH / 2, HEIGHT / 2));
  }
  show();
  raise();
  activateWindow();
  // Focus goes in last, once the window is shown and activated, so the person can type at once.
  _line->setFocus(Qt::OtherFocusReason);
}
