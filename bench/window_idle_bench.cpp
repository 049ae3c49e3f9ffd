//   bench_window_idle_bench [--frames-only]
//
// Both faces as users run them, in real windows (needs a display; under
// `xvfb-run` everything is drawn by the software renderer):
// - the CPU time of 10 s of idle: the Studio on the default world, and the
//   game behind its terms screen on the same world, against 0.5 s;
// - the game playing with its view redrawn every frame (as while walking):
//   the draws a second against the display's rate, and the CPU per drawn
//   frame, with the software renderer's share given apart;
// - the Studio opening a project of 50,000 blocks: seconds until its world is
//   drawn and its explorer finished, and its resident memory against the
//   game's on the same world (target: within 2x), as separate programs; then,
//   in this process so that each frame can be timed, the longest frame spent
//   outside GL drawing after the opening one (target 50 ms), with the GL
//   drawing's time reported apart.

#include "support/live_frames.h"
#include "support/private_home.h"
#include "client/client_session.h"
#include "editor_model/project_manager.h"
#include "editor_model/project_signals.h"
#include "engine/core/console.h"
#include "engine/ui/windows.h"
#include "game/game_root.h"
#include "game/game_scene.h"
#include "shell/bootstrap.h"
#include "shell/network_manager.h"
#include "shell/settings.h"
#include "studio/editor_ui_builder.h"
#include "studio/viewport/connector.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr double IDLE_TARGET_S = 0.5;
constexpr double MEMORY_TARGET_RATIO = 2.0;
constexpr int BLOCKS = 50000;

double cpu_seconds(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0.0;
  const QString text = QString::fromLatin1(f.readAll());
  // Fields after the command name, which sits in parentheses.
  const QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double resident_mb(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/statm").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0.0;
  return f.readAll().split(' ').value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void wait_ms(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
}

struct Face {
  QProcess process;
  QByteArray out;
  Face(const QString& program, const QStringList& args) {
    process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&process, &QProcess::readyRead, [this] { out += process.readAll(); });
    process.start(program, args);
    process.waitForStarted(5000);
  }
  ~Face() {
    process.kill();
    process.waitForFinished(5000);
  }
  qint64 pid() const { return process.processId(); }
  // Waits until the output holds the pattern; seconds waited, or -1.
  double wait_for(const QRegularExpression& re, int timeout_ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeout_ms) {
      if (re.match(QString::fromUtf8(out)).hasMatch()) return double(t.elapsed()) / 1000.0;
      wait_ms(50);
    }
    return -1.0;
  }
  double idle_cpu(int warm_ms) {
    wait_ms(warm_ms);
    const double before = cpu_seconds(pid());
    wait_ms(10000);
    return cpu_seconds(pid()) - before;
  }
};

void report(const char* what, double value, const char* unit, double target) {
  std::printf("%-58s %9.2f %-3s target %6.2f  ratio %.3f (under 1 meets it)\n", what, value, unit, target,
              value / target);
}

QString write_world(const QString& dir) {
  QByteArray blocks = "[";
  for (int i = 0; i < BLOCKS; ++i) {
    if (i) blocks += ',';
    blocks += QStringLiteral("{\"Id\":\"b%1\",\"Name\":\"Block %1\",\"Type\":\"Cube\",\"Material\":\"Plastic\","
                             "\"Color\":\"#A0A0A0\",\"X\":%2,\"Y\":0.5,\"Z\":%3,\"SizeX\":1,\"SizeY\":1,\"SizeZ\":1,"
                             "\"Anchored\":true,\"CanCollide\":true,\"ParentId\":\"\"}")
                  .arg(i)
                  .arg(i % 250)
                  .arg(i / 250)
                  .toUtf8();
  }
  blocks += ']';
  QFile project(dir + "/big.zvproj");
  project.open(QIODevice::WriteOnly);
  project.write("{\"meta\":{\"name\":\"Big\",\"format\":2,\"created\":\"\",\"modified\":\"\"},\"blocks\":" + blocks +
                ",\"entities\":[],\"scripts\":[]}");
  QFile world(dir + "/big_world.json");
  world.open(QIODevice::WriteOnly);
  world.write("{\"blocks\":" + blocks + ",\"entities\":[],\"scripts\":[]}");
  return dir;
}


struct LiveWindow {
  QMainWindow window;
  LiveWindow() {
    window.resize(1152, 640);
    window.show();
    engine::ui::Windows::set_main_window(&window);
  }
  ~LiveWindow() { engine::ui::Windows::set_main_window(nullptr); }
};

void leave_scene(engine::SceneTree& tree) {
  tree.change_scene_to_node(nullptr);
  tree.step(1.0 / 60.0);
  QApplication::processEvents();
}

// The game on the default world, its view asked to draw every frame, with the
// loop running as the program runs it (180 frames a second at most).
void game_drawing() {
  constexpr double SECONDS = 5.0;
  engine::SceneTree tree;
  LiveWindow live;
  Settings::accept_terms();
  ClientSession session;
  NetworkManager transport;
  GameServices services;
  services.session = &session;
  services.transport = &transport;
  tree.register_scene(QString::fromLatin1(Bootstrap::GAME_SCENE), [&] { return GameScene::create(services); });
  tree.set_max_fps(180);
  tree.set_idle_fps(60);
  tree.change_scene(QString::fromLatin1(Bootstrap::GAME_SCENE));
  for (int i = 0; i < 60; ++i) timed_frame(tree, live.window, 1.0 / 60.0);
  auto* view = live.window.findChild<engine::Viewport3D*>();
  if (!view || !view->has_gl()) {
    std::printf("game: no GL view, drawing figures n/a\n");
    leave_scene(tree);
    return;
  }
  finish_drawing(live.window);
  QObject::connect(&tree, &engine::SceneTree::process_frame, view, [view] { view->request_draw(); });
  const quint64 drawn_before = view->frames_drawn();
  const double gl_before = view->drawing_ms(), cpu_before = process_cpu_ms(), main_before = thread_cpu_ms();
  const quint64 loop_before = tree.process_frames();
  QEventLoop loop;
  QTimer::singleShot(int(SECONDS * 1000), &loop, &QEventLoop::quit);
  tree.start();
  loop.exec();
  tree.stop();
  const double drawn = double(view->frames_drawn() - drawn_before);
  const double cpu = process_cpu_ms() - cpu_before, main = thread_cpu_ms() - main_before;
  const double gl = view->drawing_ms() - gl_before;
  std::printf("game, view redrawn every frame for %.0f s: %.0f loop frames, %.0f drawn (%.1f a second; the display's "
              "rate %.0f)\n",
              SECONDS, double(tree.process_frames() - loop_before), drawn, drawn / SECONDS, view->max_draw_rate());
  report("game, draws a second against the display's rate", drawn / SECONDS, "/s", view->max_draw_rate());
  if (drawn > 0) {
    std::printf("game, per drawn frame: CPU %.2f ms on all threads (the software renderer's included), %.2f ms on the "
                "main thread; GL drawing %.2f ms (wall, finished)\n",
                cpu / drawn, main / drawn, gl / drawn);
    report("game, CPU per drawn frame on the main thread", main / drawn, "ms", 1000.0 / 60.0);
  }
  leave_scene(tree);
}

// The Studio opens the project while its window runs; every frame after the
// opening one is timed until the explorer has listed everything and for two
// seconds more.
void studio_opening(const QString& path) {
  engine::SceneTree tree;
  tree.root()->add_child(new ProjectSignals());
  LiveWindow live;
  tree.register_scene(QString::fromLatin1(Bootstrap::STUDIO_SCENE), [] { return new EditorUIBuilder(); });
  tree.register_scene(QString::fromLatin1(EditorUIBuilder::WORLD_SCENE), [] { return new Connector(); });
  tree.change_scene(QString::fromLatin1(Bootstrap::STUDIO_SCENE));
  for (int i = 0; i < 30; ++i) timed_frame(tree, live.window, 1.0 / 60.0);
  finish_drawing(live.window);
  auto* studio = qobject_cast<EditorUIBuilder*>(tree.current_scene());
  if (!studio || !studio->project_manager) {
    std::printf("Studio in this process: not built, frame figures n/a\n");
    return;
  }
  bool listed = false;
  const QString done = QStringLiteral("_rebuild_tree_chunked: jobs=%1").arg(BLOCKS);
  const int listener = engine::Console::add_listener([&](const QString& line, engine::LogLevel) {
    if (line.contains(done)) listed = true;
  });
  QElapsedTimer since;
  since.start();
  const double gl_at_open = gl_drawing_ms(live.window);
  studio->project_manager->load_project(path);
  timed_frame(tree, live.window, 1.0 / 60.0);
  const double open_ms = double(since.nsecsElapsed()) / 1e6, open_gl = gl_drawing_ms(live.window) - gl_at_open;
  FrameTimes after;
  double delta = 1.0 / 60.0;
  QElapsedTimer more;
  while (since.elapsed() < 180000) {
    if (listed && !more.isValid()) more.start();
    if (more.isValid() && more.elapsed() > 2000) break;
    const FrameTime f = timed_frame(tree, live.window, delta);
    after.add(f.wall_ms, f.gl_ms, f.cpu_ms);
    delta = std::clamp(f.wall_ms / 1000.0, 1.0 / 180.0, 0.25);
  }
  engine::Console::remove_listener(listener);
  std::printf("Studio in this process, %d blocks: opening frame %.0f ms (GL drawing %.0f ms); explorer %s after %.1f s, "
              "%d frames timed after the opening\n",
              BLOCKS, open_ms, open_gl, listed ? "finished" : "NOT finished", double(since.elapsed()) / 1000.0 - 2.0,
              after.frames);
  std::printf("Studio, software GL drawing after the opening: longest frame's %.1f ms, %.0f ms in all of %.0f ms\n",
              after.longest_gl_ms, after.gl_total_ms, after.wall_total_ms);
  std::printf("Studio, the slowest frames outside GL drawing (frame: ms, of which on the CPU):");
  for (const FrameTimes::Slow& f : after.slowest) std::printf(" %d: %.1f (%.1f)", f.frame, f.non_gl_ms, f.cpu_ms);
  std::printf("\n");
  report("Studio, longest frame outside GL drawing after the opening", after.longest_non_gl_ms, "ms", 50.0);
  // On a loaded machine the wall time holds waits for a core; the thread's own time does not.
  report("Studio, longest frame's main-thread CPU after the opening", after.longest_cpu_ms, "ms", 50.0);
  leave_scene(tree);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  PrivateHome home;
  qputenv("ALSOFT_DRIVERS", "null");
  qputenv("ZOLVAR_NO_METRICS", "1");
  qputenv("ZOLVAR_NO_UPDATE", "1");
  qputenv("ZOLVAR_NO_IPC", "1");
  QApplication app(argc, argv);
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::printf("window bench: no display; run it under xvfb-run -a -s '-screen 0 1600x900x24'\n");
    return 0;
  }
  const QString bin = QCoreApplication::applicationDirPath() + "/../bin/";
  const QString studio = bin + "zolvar", client = bin + "zolvar-client";
  const QString world = QString::fromUtf8(ZV_SOURCE_DIR) + "/resources/default_world.json";

  const QString dir = write_world(home.path());
  // --frames-only: the figures timed in this process alone.
  if (!QCoreApplication::arguments().contains(QStringLiteral("--frames-only"))) {
    {
      Face s(studio, {});
      report("Studio idle on the default world, CPU over 10 s", s.idle_cpu(8000), "s", IDLE_TARGET_S);
    }
    {
      Face g(client, {"--client", "--offline", "--no-ipc", "--world=" + world});
      report("game idle behind its terms screen, CPU over 10 s", g.idle_cpu(8000), "s", IDLE_TARGET_S);
    }

    double studio_mb = 0.0, game_mb = 0.0;
    {
      Face s(studio, {dir + "/big.zvproj", "--fps-log"});
      const double drawn =
          s.wait_for(QRegularExpression("_rebuild_tree_chunked: jobs=" + QString::number(BLOCKS)), 180000);
      std::printf("Studio, %d blocks: explorer finished and world drawn after %.1f s\n", BLOCKS, drawn);
      wait_ms(3000);
      studio_mb = resident_mb(s.pid());
    }
    {
      Face g(client, {"--client", "--offline", "--no-ipc", "--world=" + dir + "/big_world.json"});
      wait_ms(20000);
      game_mb = resident_mb(g.pid());
    }
    std::printf("resident memory, %d blocks: Studio %.0f MB, game %.0f MB\n", BLOCKS, studio_mb, game_mb);
    report("Studio's resident memory against the game's", game_mb > 0 ? studio_mb / game_mb : 0.0, "x",
           MEMORY_TARGET_RATIO);
  }
  engine::Console::set_echo(false);
  game_drawing();
  studio_opening(dir + "/big.zvproj");
  return 0;
}
