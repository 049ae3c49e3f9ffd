#pragma once

// The developer harnesses started from the command line with
// "--run-harness=<name>": the script checks "check", "check_client",
// "check_project" and "t", and the language self-test "selftest". Each runs
// once without a window, prints to standard output and ends the process.

#include <QString>
#include <QStringList>
#include <functional>

namespace engine {
class SceneTree;
}

class DevHarness {
public:
  static constexpr const char* OPTION = "--run-harness=";
  static constexpr int UNKNOWN_HARNESS_EXIT = 2;

  using Writer = std::function<void(const QString& line)>;

  static const QStringList NAMES;

  // The harness the command line names; empty when none does.
  static QString requested(int argc, char** argv);
  // Runs the harness and gives the process's exit status: 0 for the checks,
  // the self-test's own status, 2 for an unknown name. Lines go to standard
  // output unless a writer is given.
  static int run(const QString& name, engine::SceneTree& tree, Writer out = {});
};
