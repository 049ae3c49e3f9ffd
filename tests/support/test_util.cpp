#include "support/test_util.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace zvtest {

namespace {
engine::SceneTree* g_tree = nullptr;
QString g_home;
}  // namespace

void set_tree(engine::SceneTree* t) { g_tree = t; }
void set_temp_home(const QString& h) { g_home = h; }

// The software GL driver compiles every shader again in each fresh home,
// which is most of the cost of opening a 3D view; the test processes of one
// build share one compiled-shader cache instead.
void share_shader_cache() { qputenv("MESA_SHADER_CACHE_DIR", QByteArrayLiteral(ZV_TEST_SHADER_CACHE)); }

engine::SceneTree& tree() {
  if (!g_tree) g_tree = new engine::SceneTree();
  return *g_tree;
}

void pump_frames(int n) {
  for (int i = 0; i < n; ++i) {
    QCoreApplication::processEvents();
    tree().step(1.0 / 60.0);
  }
}

bool pump_until(const std::function<bool()>& pred, int max_frames) {
  for (int i = 0; i < max_frames; ++i) {
    if (pred()) return true;
    pump_frames(1);
  }
  return pred();
}

bool wait_until(const std::function<bool()>& pred, int timeout_ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < timeout_ms) {
    if (pred()) return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    tree().step(1.0 / 60.0);
    QThread::msleep(1);
  }
  return pred();
}

QString temp_home() { return g_home; }

QString fixture(const QString& name) { return QStringLiteral(ZV_TEST_FIXTURES "/") + name; }

}  // namespace zvtest
