// The shared main of every test binary: a temporary per-user home, the Qt
// application (offscreen unless the binary draws with GL) and one scene tree.

#include "support/test_util.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <memory>

namespace zvtest {
void set_tree(engine::SceneTree* t);
void set_temp_home(const QString& h);
void share_shader_cache();
}  // namespace zvtest

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/zolvar-test-XXXXXX"));
  home.setAutoRemove(true);
  const QByteArray h = home.path().toUtf8();
  qputenv("HOME", h);
  qputenv("XDG_CONFIG_HOME", h + "/.config");
  qputenv("XDG_DATA_HOME", h + "/.local/share");
  qputenv("XDG_CACHE_HOME", h + "/.cache");
  qputenv("XDG_RUNTIME_DIR", h + "/.runtime");
  QDir().mkpath(home.path() + QStringLiteral("/.runtime"));
  QFile::setPermissions(home.path() + QStringLiteral("/.runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qunsetenv("SNAP_REAL_HOME");
  qputenv("ALSOFT_DRIVERS", "null");
  qputenv("ZOLVAR_NO_METRICS", "1");
  // Programs started by tests never ask the web service for a newer build.
  qputenv("ZOLVAR_NO_UPDATE", "1");
  zvtest::share_shader_cache();
#ifndef ZV_TEST_GL
  qputenv("QT_QPA_PLATFORM", "offscreen");
#else
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
  zvtest::set_temp_home(home.path());

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zolvar"));
  auto tree = std::make_unique<engine::SceneTree>();
  tree->set_headless(true);
  zvtest::set_tree(tree.get());
  const int rc = RUN_ALL_TESTS();
  tree.reset();
  zvtest::set_tree(nullptr);
  return rc;
}
