/*
 * Places the menu and chat tiles side by side with an unread badge over the chat tile's corner.
 * Clicks leave as the bar's two signals, and the unread count comes in through set_unread, which
 * shows or hides the badge. Positions are worked out from the shared size constants instead of a
 * layout, so the bar's size, the tiles and the badge have to change together.
 */
#include "game/hud_top_bar.h"

#include "engine/core/resources.h"
#include "shell/client_ui_kit.h"

#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int ICON_SIZE = 28;
constexpr int BADGE_TEXT_SIZE = 10;
}  // namespace

HudTopBar::HudTopBar(const QString& icon_folder, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TopBar"));
  // The overhang is added at the right and the top because a child widget is clipped to its
  // parent, and the badge reaches past the tile there.
  setFixedSize(2 * TILE + GAP + BADGE_OVERHANG, TILE + BADGE_OVERHANG);
  _menu = _make_tile(icon_folder + QString::fromLatin1(MENU_ICON), QStringLiteral("Menu (Esc)"), 0);
  _chat = _make_tile(icon_folder + QString::fromLatin1(CHAT_ICON), QStringLiteral("Chat (T or /)"), TILE + GAP);
  connect(_menu, &QPushButton::clicked, this, &HudTopBar::menu_pressed);
  connect(_chat, &QPushButton::clicked, this, &HudTopBar::chat_pressed);

  _badge = new QLabel(this);
  _badge->setObjectName(QStringLiteral("ChatBadge"));
  _badge->setTextFormat(Qt::PlainText);
  _badge->setAlignment(Qt::AlignCenter);
  QFont f = _badge->font();
  f.setPixelSize(BADGE_TEXT_SIZE);
  f.setBold(true);
  _badge->setFont(f);
  // A radius of half the badge's side rounds the square into a circle.
  _badge->setStyleSheet(QStringLiteral("QLabel { background: rgb(214, 48, 49); color: white; border-radius: %1px; }")
                            .arg(BADGE / 2));
  _badge->setGeometry(2 * TILE + GAP + BADGE_OVERHANG - BADGE, 0, BADGE, BADGE);
  // The badge covers part of the chat tile, so clicks on it have to fall through to the tile.
  _badge->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  _badge->hide();
}

QPushButton* HudTopBar::_make_tile(const QString& icon_path, const QString& tooltip, int x) {
  QPushButton* tile = ClientUiKit::make_button(QString(), TILE);
  tile->setParent(this);
  tile->setFocusPolicy(Qt::NoFocus);
  tile->setToolTip(tooltip);
  tile->setGeometry(x, BADGE_OVERHANG, TILE, TILE);
  // A missing icon leaves the tile plain.
  const QString path = engine::Resources::path(icon_path);
  if (!path.isEmpty()) {
    tile->setIcon(QIcon(path));
    tile->setIconSize(QSize(ICON_SIZE, ICON_SIZE));
  }
  return tile;
}

// 9 gives "9", 10 gives "9+", and zero or less gives no text.
QString HudTopBar::badge_text_for(int count) {
  if (count <= 0) return QString();
  return count < 10 ? QString::number(count) : QStringLiteral("9+");
}

void HudTopBar::set_unread(int count) {
  // Kept as a flag because a widget's own visibility also reads false while its parent is hidden;
  // badge_text relies on it.
  _badge_shown = count > 0;
  _badge->setText(badge_text_for(count));
  _badge->setVisible(_badge_shown);
  if (_badge_shown) _badge->raise();
}

QString HudTopBar::badge_text() const { return _badge_shown ? _badge->text() : QString(); }
