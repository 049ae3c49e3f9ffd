// Both faces as users run them, in real windows (needs a display; under
// `xvfb-run` everything is drawn by the software renderer):
// - the CPU time of 10 s of idle: the Studio on the default world, and the
//   game behind its terms screen on the same world, against 0.5 s;
// - the Studio opening a project of 50,000 blocks: seconds until its world is
//   drawn and its explorer finished, the longest frame it reports meanwhile
//   (GL drawing included: the software renderer's share is given apart, as
//   the frame's time beyond the loop's own work), and its resident memory
//   against the game's on the same world (target: within 2x).

#include "support/private_home.h"

#include <QCoreApplication>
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

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  PrivateHome home;
  qputenv("ALSOFT_DRIVERS", "null");
  qputenv("ZOLVAR_NO_METRICS", "1");
  qputenv("ZOLVAR_NO_UPDATE", "1");
  qputenv("ZOLVAR_NO_IPC", "1");
  QCoreApplication app(argc, argv);
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    std::printf("window bench: no display; run it under xvfb-run -a -s '-screen 0 1600x900x24'\n");
    return 0;
  }
  const QString bin = QCoreApplication::applicationDirPath() + "/../bin/";
  const QString studio = bin + "zolvar", client = bin + "zolvar-client";
  const QString world = QString::fromUtf8(ZV_SOURCE_DIR) + "/resources/default_world.json";

  {
    Face s(studio, {});
    report("Studio idle on the default world, CPU over 10 s", s.idle_cpu(8000), "s", IDLE_TARGET_S);
  }
  {
    Face g(client, {"--client", "--offline", "--no-ipc", "--world=" + world});
    report("game idle behind its terms screen, CPU over 10 s", g.idle_cpu(8000), "s", IDLE_TARGET_S);
  }

  const QString dir = write_world(home.path());
  double studio_mb = 0.0, game_mb = 0.0;
  {
    Face s(studio, {dir + "/big.zvproj", "--fps-log"});
    const double drawn =
        s.wait_for(QRegularExpression("_rebuild_tree_chunked: jobs=" + QString::number(BLOCKS)), 180000);
    std::printf("Studio, %d blocks: explorer finished and world drawn after %.1f s\n", BLOCKS, drawn);
    wait_ms(3000);
    studio_mb = resident_mb(s.pid());
    // The frame monitor's largest frame interval, and the loop's own work per frame.
    double spike = 0.0, proc = 0.0;
    const QRegularExpression fps("FPS=\\d+ spike_ms=([0-9.]+) proc_ms=([0-9.]+)");
    auto it = fps.globalMatch(QString::fromUtf8(s.out));
    bool first = true;
    int reports = 0;
    while (it.hasNext()) {
      ++reports;
      const auto m = it.next();
      if (first) {  // the report that holds the opening itself
        first = false;
        continue;
      }
      spike = std::max(spike, m.captured(1).toDouble());
      proc = std::max(proc, m.captured(2).toDouble());
    }
    if (reports < 2) {
      std::printf("Studio, %d blocks: no frame reports printed (--fps-log), frame figures n/a\n", BLOCKS);
    } else {
      std::printf("Studio, %d blocks: longest frame after opening %.1f ms (GL included), loop work per frame %.2f ms\n",
                  BLOCKS, spike, proc);
      report("Studio, loop work per frame after opening (non-GL)", proc, "ms", 50.0);
    }
  }
  {
    Face g(client, {"--client", "--offline", "--no-ipc", "--world=" + dir + "/big_world.json"});
    wait_ms(20000);
    game_mb = resident_mb(g.pid());
  }
  std::printf("resident memory, %d blocks: Studio %.0f MB, game %.0f MB\n", BLOCKS, studio_mb, game_mb);
  report("Studio's resident memory against the game's", game_mb > 0 ? studio_mb / game_mb : 0.0, "x",
         MEMORY_TARGET_RATIO);
  return 0;
}
