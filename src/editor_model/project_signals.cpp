/*
 * Holds the current ProjectSignals instance for the whole process and, when started with
 * --fps-log, times frames and prints a report at intervals. Signals of the scene tree mark where
 * physics, processing and drawing begin; the spans between them are summed until report_fps()
 * averages them per drawn frame and starts over. Window figures come from a callback set from
 * outside, and without them no report is made.
 */
#include "editor_model/project_signals.h"

#include "engine/core/console.h"
#include "engine/platform/os.h"

#include <QPointer>

namespace {
// A QPointer turns null when its object is destroyed, so no dangling instance is handed out.
QPointer<ProjectSignals>& instance_ref() {
  static QPointer<ProjectSignals> p;
  return p;
}
ProjectSignals::WindowStatsSource& stats_source() {
  static ProjectSignals::WindowStatsSource s;
  return s;
}
}  // namespace

ProjectSignals::ProjectSignals() : engine::Node(QStringLiteral("ProjectSignals")) {
  // Known from the start: the project store may notify before the tree runs a frame.
  instance_ref() = this;
}

ProjectSignals::~ProjectSignals() {
  // A newer instance may have taken the place; it must stay.
  if (instance_ref() == this) instance_ref() = nullptr;
}

ProjectSignals* ProjectSignals::get_instance() { return instance_ref().data(); }

void ProjectSignals::set_window_stats_source(WindowStatsSource source) { stats_source() = std::move(source); }

void ProjectSignals::enter_tree() { instance_ref() = this; }

void ProjectSignals::ready() {
  _fps_log = engine::Os::all_args().contains(QStringLiteral("--fps-log"));
  // Without the flag nothing is connected, so frames cost no timing.
  if (!_fps_log) return;
  _frame_clock.start();
  _since_report.start();
  engine::SceneTree* t = tree();
  _connections << connect(t, &engine::SceneTree::physics_frame, this, &ProjectSignals::_on_physics_frame);
  _connections << connect(t, &engine::SceneTree::process_frame, this, &ProjectSignals::_on_process_frame);
  _connections << connect(t, &engine::SceneTree::draw_requested, this, &ProjectSignals::_on_draw_requested);
  set_process(true);
  _timer = t->create_timer(FPS_LOG_INTERVAL, [this] { report_fps(); }, this, /*repeat=*/true,
                           /*ignore_pause=*/true);
  report_fps();
}

void ProjectSignals::exit_tree() {
  for (const auto& c : _connections) disconnect(c);
  _connections.clear();
  if (_timer) _timer->stop();
  _timer.reset();
}

void ProjectSignals::process(double delta) {
  if (delta > _spike) _spike = delta;
}

void ProjectSignals::_on_physics_frame() {
  // Several physics frames may run before one process frame; time them together.
  if (_physics_start_ns < 0) _physics_start_ns = _frame_clock.nsecsElapsed();
}

void ProjectSignals::_on_process_frame() {
  const qint64 now = _frame_clock.nsecsElapsed();
  // A frame without a physics step has no start mark and adds nothing.
  if (_physics_start_ns >= 0) _phys_total += double(now - _physics_start_ns) / 1e9;
  _physics_start_ns = -1;
  _process_start_ns = now;
}

void ProjectSignals::_on_draw_requested() {
  // The mark is used up below, so a second draw request in the same frame is not counted.
  if (_process_start_ns < 0) return;
  _proc_total += double(_frame_clock.nsecsElapsed() - _process_start_ns) / 1e9;
  _process_start_ns = -1;
  ++_frames;
}

QString ProjectSignals::report_fps() {
  std::optional<WindowStats> stats;
  if (stats_source()) stats = stats_source()();
  // The counters are left alone here, so the next report covers this time too.
  if (!stats) return QString();
  const double elapsed = _since_report.isValid() ? double(_since_report.nsecsElapsed()) / 1e9 : 0.0;
  // Rounded to nearest: 119 frames in 2 s are 59.5 and show as 60.
  const int fps = elapsed > 0.0 ? int(double(_frames) / elapsed + 0.5) : 0;
  // Turns summed seconds into milliseconds per frame: 0.36 s over 120 frames gives 3.00.
  const double per = _frames > 0 ? 1000.0 / double(_frames) : 0.0;
  const QString line =
      QStringLiteral("📈 FPS=%1 spike_ms=%2 proc_ms=%3 phys_ms=%4 draws=%5 objects=%6 window=%7x%8 2d_scale=%9 "
                     "3d_scale=%10 vsync=%11")
          .arg(fps)
          .arg(_spike * 1000.0, 0, 'f', 1)
          .arg(_proc_total * per, 0, 'f', 2)
          .arg(_phys_total * per, 0, 'f', 2)
          .arg(stats->draws)
          .arg(stats->objects)
          .arg(stats->window.width())
          .arg(stats->window.height())
          .arg(QString::number(stats->scale_2d))
          .arg(QString::number(stats->scale_3d))
          .arg(stats->vsync);
  engine::print(line);
  _spike = 0.0;
  _frames = 0;
  _proc_total = 0.0;
  _phys_total = 0.0;
  if (_since_report.isValid()) _since_report.restart();
  return line;
}
