// Every test of this binary starts signed out, with an empty per-user data
// folder: a token, a log, a usage id or a config left by an earlier test must
// not decide a later one when the binary runs whole.

#include "client/client_test_util.h"
#include "engine/core/paths.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

class FreshDataFolder : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    forget_saved_account();
    QDir dir(engine::Paths::user_data());
    dir.removeRecursively();
    QDir().mkpath(dir.path());
  }
};

const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshDataFolder);
  return true;
}();

}  // namespace
