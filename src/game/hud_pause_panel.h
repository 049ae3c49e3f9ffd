#pragma once

// The pause panel of the game scene outside the player app: resume, load a
// world file, host or join on the local network, go back to the Studio, respawn.

#include <QWidget>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class HudPausePanel : public QWidget {
  Q_OBJECT
public:
  static constexpr int WIDTH = 340;
  static constexpr int NICK_MAX = 20;
  static constexpr int PORT_MAX_CHARS = 5;
  static constexpr int BUTTON_HEIGHT = 32;
  static constexpr const char* DEFAULT_NICK = "Player";
  static constexpr const char* DEFAULT_ADDRESS = "127.0.0.1";

  explicit HudPausePanel(const QString& nick, QWidget* parent = nullptr);

  // What Host and Join use: the fields trimmed, with their defaults.
  QString nickname() const;
  QString address() const;
  int port() const;
  void set_status(const QString& text);
  QString status() const;

  // The rules behind the three fields.
  static QString nickname_from(const QString& text);
  static QString address_from(const QString& text);
  // A whole number from 1 to 65535, else the default game port.
  static int port_from(const QString& text);

  QLineEdit* nick_field() const { return _nick; }
  QLineEdit* address_field() const { return _address; }
  QLineEdit* port_field() const { return _port; }
  QPushButton* button(const QString& text) const;

Q_SIGNALS:
  void resume_pressed();
  void load_world_pressed();
  void host_pressed();
  void join_pressed();
  void back_to_editor_pressed();
  void respawn_pressed();

private:
  QPushButton* _add_button(const QString& text, void (HudPausePanel::*signal)());

  QVBoxLayout* _column = nullptr;
  QLineEdit* _nick = nullptr;
  QLineEdit* _address = nullptr;
  QLineEdit* _port = nullptr;
  QLabel* _status = nullptr;
};
