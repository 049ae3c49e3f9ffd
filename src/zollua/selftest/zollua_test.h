#pragma once

#include "zollua/zol_value.h"
#include "zollua/zollua_runtime.h"

#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <variant>
#include <vector>

// The language's self-test: short scripts through the whole pipeline, from
// the lexer to the script objects, each result compared with the value the
// language defines. Prints a banner, one line per failed comparison and a
// summary; run() gives the exit code (0 only when nothing failed).
class ZolLuaTest {
public:
  using Writer = std::function<void(const QString& line)>;

  // A value to compare: nil, a boolean, a number, a text or a vector of up
  // to four channels (colours, positions).
  struct Value {
    std::variant<std::monostate, bool, double, QString, std::vector<double>> v;

    Value() = default;
    Value(bool b) : v(b) {}
    Value(int n) : v(double(n)) {}
    Value(double d) : v(d) {}
    Value(const char* s) : v(QString::fromUtf8(s)) {}
    Value(const QString& s) : v(s) {}
    Value(std::initializer_list<double> channels) : v(std::vector<double>(channels)) {}
    static Value of(const ZolValue& z);
    static Value of(const QVariant& q);

    bool operator==(const Value& o) const;
    QString text() const;
  };

  explicit ZolLuaTest(Writer out);

  int run();
  int passed() const { return _passed; }
  int failed() const { return _failed; }

  // The outcome of one script: the compile failure, or the machine (owned by
  // its runtime, kept here).
  struct Case {
    std::unique_ptr<ZolLuaRuntime> runtime;
    RunScriptResult start;
    ZolLuaVM* vm() const { return start.entry ? start.entry->vm.get() : nullptr; }
    bool compiled() const { return start.ok; }
    ZolValue global(const char* name) const;
    // The machine's error text, or the compile error.
    QString error() const;
    // run_script's whole result, as it prints.
    QString result_text() const;
  };

private:
  Case run_case(const QString& source, const ScriptGlobals& globals = ScriptGlobals(), int frames = 2);
  // Starts a script in a fresh runtime without advancing it.
  Case start_case(const QString& id, const QString& source, const ScriptGlobals& globals = ScriptGlobals());
  bool started(const Case& c, const char* tag);

  void expect(const QString& name, const Value& actual, const Value& expected);
  void expect_near(const QString& name, const Value& actual, double expected);

  void group_arithmetic();
  void group_concat();
  void group_logic();
  void group_if_chain();
  void group_while();
  void group_for();
  void group_recursion();
  void group_tables();
  void group_methods();
  void group_local_functions();
  void group_closures();
  void group_strings();
  void group_iteration();
  void group_wait();
  void group_errors();
  void group_loop_guard();
  void group_objects();
  void group_user_sample();
  void group_keyword_fields();
  void group_hierarchy();

  Writer _out;
  int _passed = 0;
  int _failed = 0;
};
