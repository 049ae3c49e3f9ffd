#pragma once

// The pause menu of the player app's game scene: a panel that slides down
// over the running game with a sidebar of pages, arrows that step through
// them and a bottom bar with Respawn, Leave and Resume. While it is shown a
// clear sheet under the panel keeps every click from the game and the other
// overlays.
//
// Its work is spread over several units by concern:
//   game_menu.cpp          set-up, the frame, sliding, navigation, keys
//   game_menu_pages.cpp    the Main, Sound, Display and Camera pages
//   game_menu_online.cpp   the host, join and report pages and their answers

#include "client/client_api.h"
#include "client/client_session.h"
#include "client/menu_overlay.h"
#include "engine/math/color.h"
#include "engine/ui/backdrop.h"
#include "engine/ui/layer.h"

#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>

class MenuRoot;
class QVBoxLayout;

class GameMenu : public MenuOverlay {
  Q_OBJECT
public:
  // Above the chat and the player list, under the terms gate.
  static constexpr int LAYER = 60;
  static constexpr int PANEL_W = 820;
  static constexpr int PANEL_H = 560;
  static constexpr double SLIDE_TIME = 0.28;
  static constexpr int COMPACT_BELOW = 760;
  static constexpr int DEFAULT_PORT = 4242;
  static constexpr const char* DEFAULT_ADDRESS = "127.0.0.1";
  static constexpr double REPORT_RETURN_SECONDS = 1.2;
  static constexpr const char* ICON_FOLDER = "client/ui/menu/";
  static constexpr const char* API_NODE = "MenuApi";
  static inline const QStringList NAV_ORDER{QString(), QStringLiteral("sound"), QStringLiteral("display"),
                                            QStringLiteral("camera"), QStringLiteral("report")};
  static inline const std::array<double, 6> UI_SCALE_VALUES{-1.0, 1.0, 1.25, 1.5, 1.75, 2.0};
  static inline const QStringList UI_SCALE_NAMES{QStringLiteral("Auto (system)"), QStringLiteral("100%"),
                                                 QStringLiteral("125%"),        QStringLiteral("150%"),
                                                 QStringLiteral("175%"),        QStringLiteral("200%")};

  static constexpr engine::Color TEXT_COLOR{0.88f, 0.94f, 0.89f};
  static constexpr engine::Color MUTED_COLOR{0.55f, 0.63f, 0.57f};
  static constexpr engine::Color SUCCESS_COLOR{0.5f, 0.86f, 0.58f};
  static constexpr engine::Color ERROR_COLOR{0.96f, 0.56f, 0.48f};
  static constexpr engine::Color DANGER_COLOR{1.0f, 0.52f, 0.5f};
  static constexpr engine::Color SWITCH_ON_COLOR{0.42f, 0.85f, 0.5f};

  // --- rules
  // The Port field: a whole number from 1 to 65535, else 4242.
  static int port_from(const QString& text);
  // Six characters without "." or ":" name a published session.
  static bool is_session_code(const QString& address);
  static bool is_compact_width(int screen_width, bool mobile);
  // The panel's resting rectangle on a screen of that size.
  static QRect panel_rect(int screen_width, int screen_height, bool mobile);
  // The page one step back (-1) or forward (+1) from key.
  static QString step_page(const QString& key, int direction);
  // The sliders' starting values from the stored settings.
  static int volume_position(double stored);
  static int sensitivity_position(double stored);
  static int scale_index_for(double stored);

  GameMenu();
  ~GameMenu() override;

  void setup(OverlayHost* host, MenuRoot* root) override;
  void open() override;
  void close() override;
  bool is_open() const override { return _open; }
  void bring_to_front() override;

  // --- what is shown
  QString current_page() const { return _page; }
  // Makes key the current page and builds it (also when it is shown already).
  void show_page(const QString& key);
  void step(int direction);
  bool is_mobile() const { return _mobile; }
  bool is_compact() const;
  bool is_sliding() const { return _slide.running || _wait_frame; }
  bool is_shown() const;
  double opacity() const { return _opacity; }
  int panel_top() const { return _top; }
  QFrame* panel() const { return _panel; }
  engine::ui::Backdrop* overlay() const { return _overlay; }
  QWidget* page_body() const { return _body; }
  QLabel* status_line() const { return _status; }
  QPushButton* sidebar_button(const QString& key) const { return _nav.value(key); }
  QPushButton* arrow(int direction) const { return direction < 0 ? _back : _next; }
  QPushButton* bottom_button(const QString& text) const;
  ClientApi* api() const { return _api; }
  void set_status(const QString& text, const engine::Color& color);

  void process(double delta) override;
  void input(engine::InputEvent& event) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Slide {
    bool running = false;
    bool in = true;
    double elapsed = 0.0;
    double from_top = 0.0, to_top = 0.0;
    double from_opacity = 0.0;
    double move_time = 0.0, fade_time = 0.0;
  };
  void _build_frame(QWidget* view);
  QWidget* _build_header();
  QWidget* _build_sidebar();
  QWidget* _build_bottom_bar();
  void _build_body();
  void _place_panel(int top);
  void _apply_opacity();
  void _on_view_resized();
  void _respawn();
  void _leave();

  // Pages (game_menu_pages.cpp, game_menu_online.cpp) fill the body's box.
  void _page_main(QVBoxLayout* box);
  void _page_sound(QVBoxLayout* box);
  void _page_display(QVBoxLayout* box);
  void _page_camera(QVBoxLayout* box);
  void _page_host(QVBoxLayout* box);
  void _page_join(QVBoxLayout* box);
  void _page_report(QVBoxLayout* box);
  void _start_server();
  void _connect();
  void _send_report();
  void _on_join_resolved(const QString& host, int port, const QString& game_id, const QString& game_name);
  void _on_join_failed(const QString& message);
  void _on_report_done(const QString& message);
  void _on_report_failed(const QString& message);

  OverlayHost* _host = nullptr;
  MenuRoot* _root = nullptr;
  QPointer<ClientSession> _session;
  QPointer<ClientApi> _api;
  bool _mobile = false;
  bool _compact_frame = false;
  bool _open = false;
  bool _wait_frame = false;
  Slide _slide;
  double _opacity = 0.0;
  int _top = 0;
  QString _page;

  QPointer<QWidget> _view;
  QPointer<engine::ui::Layer> _layer;
  QPointer<engine::ui::Backdrop> _overlay;
  QPointer<QFrame> _panel;
  QPointer<QGraphicsOpacityEffect> _fade;
  QPointer<QScrollArea> _scroll;
  QPointer<QWidget> _body;
  QPointer<QLabel> _status;
  QPointer<QPushButton> _back;
  QPointer<QPushButton> _next;
  QHash<QString, QPushButton*> _nav;
  QList<QPushButton*> _bottom;
  // The fields of the page on screen.
  QPointer<QComboBox> _report_nicks;
  QPointer<QPlainTextEdit> _report_reason;
  QPointer<QLineEdit> _port_field;
  QPointer<QLineEdit> _address_field;
  bool _replace_next_frame = false;
};
