/*
 * Lets a test run one script to its end and read the globals it leaves. Script installs the fake
 * output, starts the source in its own runtime, and steps frames when run is called. FakeInstance
 * is separate: a test makes one, points it at a list of names and passes it in through the
 * globals.
 */
#pragma once

// Helpers for running scripts in tests: a fake output object and a fake instance
// object stand in for the object model.

#include "zollua/zol_callable.h"
#include "zollua/zol_object.h"
#include "zollua/zol_ops.h"
#include "zollua/zol_table.h"
#include "zollua/zollua_runtime.h"
#include "zollua/zollua_std_objects.h"

#include <QStringList>
#include <gtest/gtest.h>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zolt {

class FakeOutput : public ZolObject {
public:
  explicit FakeOutput(ZolLuaStdObjects::Logger logger) : _logger(std::move(logger)) {}
  bool zol_has_method(const QString& name) const override { return name == QLatin1String("print"); }
  ZolValue zol_call_method(const QString& name, const std::vector<ZolValue>& args) override {
    // Any count other than one is ignored without an error, so print with two arguments logs
    // nothing.
    if (args.size() != 1) return {};
    if (_logger) _logger(ZolOps::qtext_of(args[0]));
    return {};
  }

private:
  ZolLuaStdObjects::Logger _logger;
};

// An instance with named children that tests add over time.
class FakeInstance : public ZolObject {
public:
  // Both pointers are borrowed from the test and must outlive this object. Null means no children,
  // or no counting.
  QStringList* children = nullptr;
  int* searches = nullptr;
  bool zol_is_instance() const override { return true; }
  bool zol_has_child(const QString& name, bool) override {
    // The search is counted even if there are no children to look through.
    if (searches) ++*searches;
    return children && children->contains(name);
  }
  bool zol_offers_get_prop() const override { return true; }
  ZolValue zol_get_prop(const QString& name) override {
    if (name == QLatin1String("Name")) return ZolValue::text("World");
    return {};
  }
  bool zol_offers_set_prop() const override { return true; }
  void zol_set_prop(const QString& name, const ZolValue& v) override { last_set = name + "=" + ZolOps::qtext_of(v); }
  bool zol_has_method(const QString& name) const override {
    return name == QLatin1String("WaitForChild") || name == QLatin1String("FindFirstChild");
  }
  ZolValue zol_call_method(const QString& name, const std::vector<ZolValue>& args) override {
    // In the colon form the object itself comes first and is skipped: for (self, "Door") the name
    // is at index 1, for ("Door") at index 0.
    size_t first = !args.empty() && args[0].kind() == ZolKind::Object && args[0].object() == this ? 1 : 0;
    if (args.size() <= first) return {};
    const QString wanted = ZolOps::qtext_of(args[first]);
    // The found child is represented by its name as text, not by an object.
    if (children && children->contains(wanted)) return ZolValue::text(wanted);
    return {};
  }
  QString zol_label() const override { return QStringLiteral("World"); }
  QString last_set;
};

inline void install_fake_output() {
  // The factory sits on a shared instance, so this replaces it for later scripts outside this
  // harness too.
  ZolLuaStdObjects::instance().create_output = [](ZolLuaStdObjects::Logger logger) {
    return ZolValue::heap(new FakeOutput(std::move(logger)));
  };
}

// One runtime with one script; ticks frames of 1/60 s.
struct Script {
  ZolLuaRuntime runtime;
  ScriptEntry* entry = nullptr;
  RunScriptResult start;
  QStringList errors;

  // A failed start is not reported here, so tests can check start.error themselves. The entry may
  // then be null, which run and error allow for, but vm, global and text do not.
  explicit Script(const std::string& src, ScriptGlobals globals = {}) {
    install_fake_output();
    runtime.on_error = [this](const QString& e) { errors << e; };
    start = runtime.run_script(QStringLiteral("test"), QString::fromStdString(src), globals);
    entry = start.entry;
  }
  ZolLuaVM& vm() const { return *entry->vm; }
  // Runs frames until the script is done or failed (or max frames pass).
  Script& run(int max_frames = 200) {
    // The default of 200 frames covers about 3.3 s, so a script with a longer wait is left
    // unfinished without any failure.
    for (int i = 0; i < max_frames && entry && runtime.active_count() > 0; ++i)
      runtime.process_frame(1.0 / 60.0);
    return *this;
  }
  ZolValue global(const char* name) const { return entry->vm->global(name); }
  std::string text(const char* name) const { return ZolOps::text_of(global(name)); }
  QString error() const { return entry ? entry->vm->error() : start.error; }
};

}  // namespace zolt
