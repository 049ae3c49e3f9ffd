#pragma once

// The player app's top bar: a menu tile and a chat tile with its unread badge.

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

class HudTopBar : public QWidget {
  Q_OBJECT
public:
  static constexpr int TILE = 46;
  static constexpr int GAP = 8;
  static constexpr int BADGE = 18;
  // Room above the tiles for the badge, which sits on the chat tile's corner.
  static constexpr int BADGE_OVERHANG = 6;
  static constexpr const char* MENU_ICON = "ic_zv.svg";
  static constexpr const char* CHAT_ICON = "ic_chat.svg";

  // icon_folder: where the tiles' icons are among the shipped resources.
  explicit HudTopBar(const QString& icon_folder, QWidget* parent = nullptr);

  // The badge: hidden at 0, the count below 10, "9+" from there on.
  void set_unread(int count);
  static QString badge_text_for(int count);
  QString badge_text() const;
  bool badge_shown() const { return _badge_shown; }

  QPushButton* menu_tile() const { return _menu; }
  QPushButton* chat_tile() const { return _chat; }
  QLabel* badge() const { return _badge; }

Q_SIGNALS:
  void menu_pressed();
  void chat_pressed();

private:
  QPushButton* _make_tile(const QString& icon_path, const QString& tooltip, int x);

  QPushButton* _menu = nullptr;
  QPushButton* _chat = nullptr;
  QLabel* _badge = nullptr;
  bool _badge_shown = false;
};
