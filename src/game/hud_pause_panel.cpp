/*
 * Builds the pause panel as a single column and turns what is typed into values Host and Join can
 * use. The panel carries out nothing itself: each button's click leaves as one of its signals, and
 * the receiver then reads nickname, address and port. Those getters pass the raw field text
 * through the static rules, so blank fields come out as defaults. Status text goes the other way,
 * from the owner into the label.
 */
#include "game/hud_pause_panel.h"

#include "shell/client_ui_kit.h"
#include "shell/net_protocol.h"
#include "shell/stylesheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int BUTTON_TEXT_SIZE = 12;
}  // namespace

HudPausePanel::HudPausePanel(const QString& nick, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PausePanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QFrame* frame = ClientUiKit::make_panel(WIDTH);
  outer->addWidget(frame);
  // Relies on make_panel giving its frame a vertical box layout. The column must be set before the
  // first _add_button, which appends to it.
  _column = static_cast<QVBoxLayout*>(frame->layout());
  _column->setSpacing(8);
  QVBoxLayout* column = _column;
  column->addWidget(ClientUiKit::make_title(QStringLiteral("Zolvar — Play"), 18));
  _add_button(QStringLiteral("Resume"), &HudPausePanel::resume_pressed);
  _add_button(QStringLiteral("Load World (JSON)"), &HudPausePanel::load_world_pressed);
  column->addWidget(ClientUiKit::make_separator());
  column->addWidget(ClientUiKit::make_label(QStringLiteral("Multiplayer (LAN)"), 13, Stylesheet::LABEL_COLOR));

  _nick = ClientUiKit::make_edit(QStringLiteral("Nickname"));
  _nick->setMaxLength(NICK_MAX);
  _nick->setText(nick);
  column->addWidget(_nick);

  auto* address_row = new QWidget();
  auto* row = new QHBoxLayout(address_row);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  _address = ClientUiKit::make_edit(QStringLiteral("IP address"));
  _address->setText(QString::fromLatin1(DEFAULT_ADDRESS));
  _port = ClientUiKit::make_edit(QString());
  // Five characters are enough for 65535 but also admit 99999, so port_from still checks the
  // range.
  _port->setMaxLength(PORT_MAX_CHARS);
  _port->setAlignment(Qt::AlignCenter);
  _port->setText(QString::number(NetProtocol::DEFAULT_PORT));
  _port->setFixedWidth(72);
  row->addWidget(_address, 1);
  row->addWidget(_port);
  column->addWidget(address_row);

  _add_button(QStringLiteral("Host"), &HudPausePanel::host_pressed);
  _add_button(QStringLiteral("Join"), &HudPausePanel::join_pressed);
  _status = ClientUiKit::make_label(QStringLiteral("Offline"), 12, Stylesheet::LABEL_COLOR);
  _status->setObjectName(QStringLiteral("NetStatus"));
  _status->setAlignment(Qt::AlignHCenter);
  column->addWidget(_status);
  column->addWidget(ClientUiKit::make_separator());
  _add_button(QStringLiteral("Back to Editor"), &HudPausePanel::back_to_editor_pressed);
  _add_button(QStringLiteral("Respawn"), &HudPausePanel::respawn_pressed);
  adjustSize();
}

// The signal arrives as a member pointer and is captured by value, since the lambda outlives this
// call. Buttons are appended in the order of the calls. Without a focus policy a click leaves the
// keyboard focus where it was.
QPushButton* HudPausePanel::_add_button(const QString& text, void (HudPausePanel::*signal)()) {
  QPushButton* b = ClientUiKit::make_button(text, BUTTON_HEIGHT);
  QFont f = b->font();
  f.setPixelSize(BUTTON_TEXT_SIZE);
  b->setFont(f);
  b->setFocusPolicy(Qt::NoFocus);
  connect(b, &QPushButton::clicked, this, [this, signal] { Q_EMIT(this->*signal)(); });
  _column->addWidget(b);
  return b;
}

// Searches nested children too, as the buttons sit inside the frame, and matches the label
// exactly; null when none has that text.
QPushButton* HudPausePanel::button(const QString& text) const {
  for (QPushButton* b : findChildren<QPushButton*>()) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

// "  Ann " becomes "Ann" and a field of blanks becomes "Player". The length limit belongs to the
// input field and is not applied here.
QString HudPausePanel::nickname_from(const QString& text) {
  const QString nick = text.trimmed();
  return nick.isEmpty() ? QString::fromLatin1(DEFAULT_NICK) : nick;
}

// Only blank text is replaced; anything else passes on trimmed, without a look at its form.
QString HudPausePanel::address_from(const QString& text) {
  const QString address = text.trimmed();
  return address.isEmpty() ? QString::fromLatin1(DEFAULT_ADDRESS) : address;
}

// The conversion fails on empty text, letters and numbers too large for an int, and the range
// check catches the rest: " 7000 " gives 7000, while "0" and "70000" give the default port.
int HudPausePanel::port_from(const QString& text) {
  bool ok = false;
  const int port = text.trimmed().toInt(&ok);
  return ok && port >= 1 && port <= 65535 ? port : NetProtocol::DEFAULT_PORT;
}

QString HudPausePanel::nickname() const { return nickname_from(_nick->text()); }
QString HudPausePanel::address() const { return address_from(_address->text()); }
int HudPausePanel::port() const { return port_from(_port->text()); }
void HudPausePanel::set_status(const QString& text) { _status->setText(text); }
QString HudPausePanel::status() const { return _status->text(); }
