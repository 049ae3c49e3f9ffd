/*
 * Picks a harness name out of the command line and runs that harness once. The caller asks for the
 * name first, takes an empty answer as a normal start, and otherwise passes the name back with a
 * scene tree. The name is checked against one list before anything runs, and all harnesses report
 * through the same line writer.
 */
#include "app/dev_harness.h"

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "shell/bootstrap.h"
#include "world/block_script_services.h"
#include "zollua/objects/zollua_api.h"
#include "zollua/selftest/zollua_checks.h"
#include "zollua/selftest/zollua_test.h"

#include <cstdio>
#include <cstring>

// A name added here also needs its own branch in run(), or it falls through to the last one and
// runs t().
const QStringList DevHarness::NAMES = {
    QStringLiteral("check"), QStringLiteral("check_client"), QStringLiteral("check_project"),
    QStringLiteral("t"),     QStringLiteral("selftest"),
};

// The first match wins and a bare "--" ends the search. "--run-harness=" with nothing after it
// gives an empty name, the same as no option.
QString DevHarness::requested(int argc, char** argv) {
  const size_t n = std::strlen(OPTION);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strncmp(argv[i], OPTION, n) == 0) return QString::fromLocal8Bit(argv[i] + n);
  }
  return QString();
}

int DevHarness::run(const QString& name, engine::SceneTree& tree, Writer out) {
  if (!out) {
    out = [](const QString& line) {
      const QByteArray utf8 = line.toUtf8();
      std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    };
  }
  if (!NAMES.contains(name)) {
    std::fprintf(stderr, "Unknown harness '%s'; one of: %s\n", name.toUtf8().constData(),
                 NAMES.join(QStringLiteral(", ")).toUtf8().constData());
    return UNKNOWN_HARNESS_EXIT;
  }
  if (name == QLatin1String("selftest")) {
    // Block objects take their materials from the block world, as in a game.
    BlockScriptServices materials;
    ZolLuaAPI::set_block_services(&materials);
    const int status = ZolLuaTest(out).run();
    // materials is a local object, so the pointer to it is cleared before it goes out of scope.
    ZolLuaAPI::set_block_services(nullptr);
    return status;
  }
  ZolLuaChecks checks(out);
  if (name == QLatin1String("check")) {
    checks.check();
  } else if (name == QLatin1String("check_client")) {
    checks.check_client([&tree] {
      // Built and dropped again: it is loaded, never entered into the tree.
      engine::Node* scene = tree.instantiate_scene(QString::fromLatin1(Bootstrap::CLIENT_MENU_SCENE));
      const bool loaded = scene != nullptr;
      delete scene;
      return loaded;
    });
  } else if (name == QLatin1String("check_project")) {
    checks.check_project();
  } else {
    checks.t();
  }
  return 0;
}
