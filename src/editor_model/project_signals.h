#pragma once

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"

#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

// Process-wide carrier of the project notifications (made before any scene, in
// every face), and the frame-rate monitor of --fps-log.
class ProjectSignals : public engine::Node {
  Q_OBJECT
public:
  // What only the window and the renderer know; without a window there is no report.
  struct WindowStats {
    int draws = 0;
    int objects = 0;
    QSize window;
    double scale_2d = 1.0;
    double scale_3d = 1.0;
    QString vsync;
  };
  using WindowStatsSource = std::function<std::optional<WindowStats>()>;

  static constexpr double FPS_LOG_INTERVAL = 2.0;

  ProjectSignals();
  ~ProjectSignals() override;

  // The node, or null before it was made.
  static ProjectSignals* get_instance();

  // The renderer registers this when a window exists.
  static void set_window_stats_source(WindowStatsSource source);

  bool fps_log_enabled() const { return _fps_log; }
  // One report line now (skipped, giving "", without a window).
  QString report_fps();

Q_SIGNALS:
  void project_loaded(const QVariantMap& document);
  void project_saved(const QVariantMap& document);

protected:
  void enter_tree() override;
  void ready() override;
  void exit_tree() override;
  void process(double delta) override;

private:
  void _on_physics_frame();
  void _on_process_frame();
  void _on_draw_requested();

  bool _fps_log = false;
  engine::TimerHandle _timer;
  double _spike = 0.0;       // longest frame time since the last report, seconds
  quint64 _frames = 0;       // process frames since the last report
  double _proc_total = 0.0;  // seconds spent in process frames since the last report
  double _phys_total = 0.0;
  QElapsedTimer _since_report;
  QElapsedTimer _frame_clock;
  qint64 _physics_start_ns = -1;
  qint64 _process_start_ns = -1;
  QList<QMetaObject::Connection> _connections;
};
