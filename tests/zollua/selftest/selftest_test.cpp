// The language self-test run in-process with the block materials, and started
// from the executable's command line.

#include "world/block_script_services.h"
#include "zollua/objects/zollua_api.h"
#include "zollua/selftest/zollua_test.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Installs block services for one test and restores the default after it.
struct ServicesScope {
  // The services are passed as a bare pointer, so the object must outlive the scope; the tests
  // declare it first for that reason. Scopes do not nest, since the end of one always sets null
  // and not what was installed before.
  explicit ServicesScope(ZolBlockServices* s) { ZolLuaAPI::set_block_services(s); }
  ~ServicesScope() { ZolLuaAPI::set_block_services(nullptr); }
};

// Concrete comes out a little too glossy: exactly one comparison must notice.
class GlossyConcrete : public BlockScriptServices {
public:
  engine::StandardMaterialPtr apply_material(const engine::StandardMaterialPtr& material, const QString& name,
                                             const engine::vec3& block_size) override {
    engine::StandardMaterialPtr m = BlockScriptServices::apply_material(material, name, block_size);
    // Changes the finished material after the base class has built it, and only for this one name.
    // The base may return null, hence the test of m.
    if (m && name == QLatin1String("Concrete")) m->set_roughness(0.5f);
    return m;
  }
};

QStringList run_selftest(int* status) {
  QStringList lines;
  ZolLuaTest test([&lines](const QString& l) { lines << l; });
  *status = test.run();
  return lines;
}

}  // namespace

TEST(ZolLuaSelfTest, EveryComparisonPassesWithTheShippedMaterials) {
  BlockScriptServices materials;
  ServicesScope scope(&materials);
  // Neither 0 nor 1, so a status that run() failed to set cannot pass for a result.
  int status = -1;
  const QStringList lines = run_selftest(&status);
  // A clean run prints just the heading and the total. The number 161 is also expected from the
  // executable below and, as 160 + 1, in the next test, so a new comparison changes all three.
  EXPECT_EQ(lines, (QStringList{"=== ZolLua core tests ===", "=== Result: 161 passed, 0 failed ==="}))
      << lines.join('\n').toStdString();
  EXPECT_EQ(status, 0);
}

TEST(ZolLuaSelfTest, OneWrongMaterialValueGivesOneFailureLineAndStatusOne) {
  GlossyConcrete materials;
  ServicesScope scope(&materials);
  int status = -1;
  const QStringList lines = run_selftest(&status);
  EXPECT_EQ(lines, (QStringList{"=== ZolLua core tests ===",
                                "FAIL [real node concrete roughness]: expected ~1 got 0.5",
                                "=== Result: 160 passed, 1 failed ==="}))
      << lines.join('\n').toStdString();
  EXPECT_EQ(status, 1);
}

TEST(ZolLuaSelfTest, WithoutBlockMaterialsTheTextureRowsFail) {
  // The engine's default services leave materials untextured.
  int status = -1;
  const QStringList lines = run_selftest(&status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(lines.contains("FAIL [real node concrete textured]: expected true got false"));
  EXPECT_TRUE(lines.contains("FAIL [bricks textured]: expected true got false"));
}

TEST(ZolLuaSelfTest, ExecutableRunsHarnessesFromTheCommandLine) {
  struct Row {
    QString option;
    int status;
    QString last_line;
  };
  const Row rows[] = {
      {"--run-harness=selftest", 0, "=== Result: 161 passed, 0 failed ==="},
      {"--run-harness=check_project", 0, "bad=0"},
      {"--run-harness=check_client", 0, "client_script_loaded=true"},
      {"--run-harness=nonsense", 2, ""},
  };
  for (const Row& row : rows) {
    QProcess p;
    p.start(QStringLiteral(ZV_BIN_DIR "/zolvar"), {row.option});
    // Also false when the program could not be started, so a missing executable fails here.
    ASSERT_TRUE(p.waitForFinished(30000)) << row.option.toStdString();
    // Dropping empty parts removes the one after the final newline, so last() is the last printed
    // line. The unknown harness prints nothing and leaves the list empty, which is compared as an
    // empty string.
    const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The exit code means something only after a normal exit.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << row.option.toStdString();
    EXPECT_EQ(p.exitCode(), row.status) << row.option.toStdString();
    EXPECT_EQ(out.isEmpty() ? QString() : out.last(), row.last_line) << row.option.toStdString();
  }
}
