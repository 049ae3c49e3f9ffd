#pragma once

// The player list in the top right corner of the game screen: one row per
// player with "host" or the ping, sliding in and out on Tab. It keeps
// nothing but what it shows: each roster replaces all rows.

#include "client/player_list_overlay.h"
#include "engine/math/color.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace engine::ui {
class Layer;
}

class PlayerListPanel : public PlayerListOverlay {
  Q_OBJECT
public:
  // Over the HUD's own lines, under the in-game menu and the console.
  static constexpr int LAYER = 55;
  static constexpr int PANEL_WIDTH = 240;
  static constexpr int EDGE_MARGIN = 10;
  static constexpr double SLIDE_TIME = 0.22;
  static constexpr int PING_COLUMN = 58;
  static constexpr int CLOSE_COLUMN = 22;
  static constexpr int ROW_HEIGHT = 24;
  static constexpr int ROW_GAP = 3;
  static constexpr const char* ICON = "client/ui/menu/ic_close.svg";

  static const engine::Color MUTED;
  static const engine::Color GOLD;
  static const engine::Color GREEN;
  static const engine::Color YELLOW;
  static const engine::Color RED;

  struct Tag {
    QString text;
    engine::Color color;
  };
  // "host" in gold, else the ping by how good it is.
  static Tag tag_for(const RosterEntry& entry);
  static QString title_for(int count, int maximum);

  PlayerListPanel();
  ~PlayerListPanel() override;

  void setup() override;
  void set_players(const Roster& players, int max_players) override;
  bool is_open() const { return _open; }
  void toggle() override;
  void open();
  void close();
  void bring_to_front() override;

  // --- what is shown
  bool is_shown() const { return _shown; }
  double opacity() const { return _opacity; }
  // The gap between the panel's right side and the screen's right edge
  // (−240 while it stands just beyond the edge).
  double right_margin() const { return _margin; }
  bool is_sliding() const { return _slide.running; }
  QString title() const;
  int row_count() const { return int(_rows.size()); }
  QLabel* row_nick(int i) const;
  QLabel* row_tag(int i) const;
  QFrame* frame() const { return _frame; }
  QPushButton* close_button() const { return _close; }

  void process(double delta) override;

private:
  struct Slide {
    bool running = false;
    bool in = true;
    double elapsed = 0.0;
    double from_margin = 0.0;
    double from_opacity = 0.0;
  };
  struct Row {
    QPointer<QWidget> row;
    QPointer<QLabel> nick;
    QPointer<QLabel> tag;
  };
  void _build(QWidget* view);
  void _start_slide(bool in);
  void _apply();
  void _fit();

  bool _open = true;
  bool _shown = true;
  double _opacity = 1.0;
  double _margin = EDGE_MARGIN;
  Slide _slide;
  int _last_count = 0;
  QString _title = QStringLiteral("Players");
  QList<Row> _rows;

  QPointer<engine::ui::Layer> _layer;
  QPointer<QFrame> _frame;
  QPointer<QLabel> _title_label;
  QPointer<QVBoxLayout> _row_box;
  QPointer<QPushButton> _close;
  QPointer<QGraphicsOpacityEffect> _frame_fade;
  QPointer<QGraphicsOpacityEffect> _close_fade;
};
