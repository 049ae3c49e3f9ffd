#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// The developer check scripts: headless checks of the scripting pipeline over
// the shipped sample scripts and sample project. Each prints its findings as
// lines; none reports through its result.
class ZolLuaChecks {
public:
  using Writer = std::function<void(const QString& line)>;
  // A shipped resource by its relative path, or nothing when it exists nowhere.
  using Reader = std::function<std::optional<QByteArray>(const QString& relative)>;

  static constexpr const char* SAMPLE_DIR = "elevator_src/";
  static constexpr const char* SAMPLE_PROJECT = "Elevator Test.zvproj";
  static constexpr const char* CLIENT_LABEL = "client_script_loaded";
  static constexpr int T_TICKS = 200;
  static constexpr double T_DELTA = 0.016;

  // Without a reader the shipped resources are read.
  explicit ZolLuaChecks(Writer out, Reader read = {});

  // The samples main, display and button through lexer, parser and compiler.
  void check();
  // Whether the Client menu scene's script loads (nothing of it runs).
  void check_client(const std::function<bool()>& load_client_script);
  // Every script of the sample project through the three stages.
  void check_project();
  // The sample t run for 200 ticks of 0.016 s with its output printed.
  void t();

private:
  // The three stages; the first failure's line, or nothing when all passed.
  // The code size is set when the compile succeeded.
  std::optional<QString> translate(const QString& source, const QString& label, bool with_lexer_line,
                                   int* code_size);

  Writer _out;
  Reader _read;
};
