// Runs ten programs, written in the subset that ZolLua and Lua share with the
// same meaning, on our machine and on the system's lua5.4 in the same run; checks
// both print the same result and prints the time ratio of the best runs (target:
// at most 1.0 for every program, bar 1.2). Every run of either side starts a fresh process,
// and all of them run on the processor the bench started on: a machine's
// processors can differ in speed from one moment to the next, and the two sides
// must be timed on the same one.
#include "zollua/zol_callable.h"
#include "zollua/zol_ops.h"
#include "zollua/zollua_compiler.h"
#include "zollua/zollua_lexer.h"
#include "zollua/zollua_parser.h"
#include "zollua/zollua_runtime.h"

#include <sched.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

struct Program {
  const char* name;
  const char* source;
  // Best of this many runs on each side.
  int rounds = 11;
};

const Program PROGRAMS[] = {
  {"fib(27)",
   "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
   "print(fib(27))\n"},
  {"nested loops",
   "local s = 0\n"
   "for i = 1, 1000 do\n"
   "  for j = 1, 1000 do\n"
   "    s = s + (i * j) % 7\n"
   "  end\n"
   "end\n"
   "print(s)\n"},
  {"table fill+sum 200k",
   "local t = {}\n"
   "for i = 1, 200000 do t[i] = i * 2 end\n"
   "local sum = 0\n"
   "for i = 1, 200000 do sum = sum + t[i] end\n"
   "print(sum)\n"},
  {"string build 100k",
   "local count = 0\n"
   "local line = \"\"\n"
   "for i = 1, 100000 do\n"
   "  line = line .. i .. \",\"\n"
   "  if i % 100 == 0 then count = count + #line line = \"\" end\n"
   "end\n"
   "print(count)\n"},
  {"closures 1M calls",
   "local function make_adder(k) return function(x) return x + k end end\n"
   "local add = make_adder(3)\n"
   "local acc = 0\n"
   "for i = 1, 1000000 do acc = add(acc) end\n"
   "print(acc)\n"},
  // The larger programs: deep call chains, a fresh big array every round, and
  // enough closure calls that set-up costs vanish.
  {"fib(34)",
   "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
   "print(fib(34))\n",
   5},
  {"table churn 150x100k",
   "local total = 0\n"
   "for r = 1, 150 do\n"
   "  local t = {}\n"
   "  for i = 1, 100000 do t[i] = i + r end\n"
   "  local s = 0\n"
   "  for i = 1, 100000 do s = s + t[i] end\n"
   "  total = total + s\n"
   "end\n"
   "print(total)\n",
   5},
  {"closures 8M calls",
   "local function make_adder(k) return function(x) return x + k end end\n"
   "local add = make_adder(3)\n"
   "local acc = 0\n"
   "for i = 1, 8000000 do acc = add(acc) end\n"
   "print(acc)\n",
   5},
  // Two in the shape of game code: a tile grid swept every frame with integer
  // arithmetic, and particles kept as small tables in an array.
  {"grid sweep 256x256x20",
   "local W = 256\n"
   "local H = 256\n"
   "local sum = 0\n"
   "for frame = 1, 20 do\n"
   "  for y = 0, H - 1 do\n"
   "    for x = 0, W - 1 do\n"
   "      local v = (x * 31 + y * 17 + frame) % 11\n"
   "      if v < 5 then sum = sum + v * 2 else sum = sum - (v * 3) % 4 end\n"
   "    end\n"
   "  end\n"
   "end\n"
   "print(sum)\n",
   5},
  {"particles 2000x200",
   "local ps = {}\n"
   "for i = 1, 2000 do\n"
   "  ps[i] = {x = i % 100, y = (i % 13) * 1.0, vx = (i % 7) - 3, vy = (i % 5) * 0.5}\n"
   "end\n"
   "for step = 1, 200 do\n"
   "  for i = 1, #ps do\n"
   "    local p = ps[i]\n"
   "    p.vy = p.vy - 0.1\n"
   "    p.x = p.x + p.vx * 0.016\n"
   "    p.y = p.y + p.vy * 0.016\n"
   "    if p.y < 0 then p.y = -p.y p.vy = -p.vy * 0.8 end\n"
   "  end\n"
   "end\n"
   "local s = 0\n"
   "for i = 1, #ps do s = s + ps[i].x + ps[i].y end\n"
   "print(math.floor(s * 1000))\n",
   5},
};

constexpr double TARGET = 1.0;
constexpr double BAR = 1.2;

// Seconds for one run on our machine (processor time); the printed text goes to out.
double run_ours(const char* source, QString& out) {
  ZolLuaRuntime rt;
  ScriptGlobals g;
  g.values.emplace_back(QStringLiteral("print"),
                        ZolCallable::make_host(QStringLiteral("print"),
                                               [&out](ZolCallContext&, const ZolValue* a, int n) {
                                                 out += ZolOps::qtext_of(n > 0 ? a[0] : ZolValue());
                                                 out += QLatin1Char('\n');
                                                 return ZolValue();
                                               }));
  RunScriptResult r = rt.run_script(QStringLiteral("bench"), QString::fromLatin1(source), g);
  if (!r.ok) {
    out = QStringLiteral("start error: ") + r.error;
    return 0;
  }
  ZolLuaVM& vm = *r.entry->vm;
  vm.steps_per_tick = INT64_MAX / 4;
  vm.max_total_steps = INT64_MAX / 2;
  // Processor time, as os.clock() measures it on the Lua side.
  const std::clock_t c0 = std::clock();
  rt.process_frame(0.016);
  const double secs = double(std::clock() - c0) / CLOCKS_PER_SEC;
  if (r.entry->state != ScriptState::Done) out += QStringLiteral("not done: ") + vm.error();
  return secs;
}

// Seconds for one run of lua5.4 (measured inside Lua, after its compile).
double run_lua(const QString& lua, const QString& dir, const char* source, QString& out) {
  const QString path = dir + QStringLiteral("/prog.lua");
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write("local __t0 = os.clock()\n");
  f.write(source);
  f.write("io.stderr:write(string.format('%.6f', os.clock() - __t0))\n");
  f.close();
  QProcess p;
  p.start(lua, {path});
  p.waitForFinished(120000);
  out = QString::fromUtf8(p.readAllStandardOutput());
  return QString::fromUtf8(p.readAllStandardError()).trimmed().toDouble();
}

// Seconds for one run of ours in a fresh process of this program. It runs the
// program once untimed first, so that its heap is as warm as in a long-lived one.
// which: a program's index, or the path of a program file.
double run_ours_fresh(const QString& which, QString& out) {
  QProcess p;
  p.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--run-ours"), which});
  p.waitForFinished(120000);
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  const qsizetype nl = text.indexOf(QLatin1Char('\n'));
  out = text.mid(nl + 1);
  return text.left(nl).toDouble();
}

constexpr int PROGRAM_COUNT = int(sizeof(PROGRAMS) / sizeof(PROGRAMS[0]));

// A program to time: one of the list, or one read from a file.
struct Timed {
  QString name;
  QByteArray source;
  int rounds;
  QString which;  // what the child run is told
};

QByteArray file_source(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// An argument picks the programs whose name contains it (for profiling one);
// --file PATH... times those program files instead (5 rounds each).
int main(int argc, char** argv) {
  // One timed run of ours for the parent: the seconds, then what the program printed.
  if (argc > 2 && std::strcmp(argv[1], "--run-ours") == 0) {
    bool is_index = false;
    const int index = QString::fromLocal8Bit(argv[2]).toInt(&is_index);
    QByteArray source;
    if (!is_index) source = file_source(QString::fromLocal8Bit(argv[2]));
    else if (index >= 0 && index < PROGRAM_COUNT) source = PROGRAMS[index].source;
    if (source.isEmpty()) return 2;
    QString warm, out;
    run_ours(source.constData(), warm);
    const double secs = run_ours(source.constData(), out);
    std::printf("%.6f\n%s", secs, out.toUtf8().constData());
    return 0;
  }
  std::vector<Timed> programs;
  if (argc > 1 && std::strcmp(argv[1], "--file") == 0) {
    for (int i = 2; i < argc; ++i) {
      const QString path = QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
      const QByteArray source = file_source(path);
      if (source.isEmpty()) {
        std::printf("cannot read %s\n", argv[i]);
        return 1;
      }
      programs.push_back({QFileInfo(path).fileName(), source, 5, path});
    }
  } else {
    const char* only = argc > 1 ? argv[1] : nullptr;
    for (int index = 0; index < PROGRAM_COUNT; ++index) {
      const Program& prog = PROGRAMS[index];
      if (only && !std::strstr(prog.name, only)) continue;
      programs.push_back({QString::fromLatin1(prog.name), prog.source, prog.rounds, QString::number(index)});
    }
  }
  // The runs of both sides inherit this.
  if (const int cpu = sched_getcpu(); cpu >= 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof(one), &one);
  }
  const QString lua = QStandardPaths::findExecutable(QStringLiteral("lua5.4"));
  if (lua.isEmpty()) {
    std::printf("lua5.4 not found; install the Debian package lua5.4\n");
    return 1;
  }
  QTemporaryDir dir;
  bool all_ok = true;
  double worst = 0;
  std::printf("%-22s %10s %10s %7s  %s\n", "program", "ours ms", "lua ms", "ratio", "result");
  for (const Timed& prog : programs) {
    double ours = 1e30, theirs = 1e30;
    QString our_out, lua_out;
    for (int round = 0; round < prog.rounds; ++round) {
      QString o, l;
      ours = std::min(ours, run_ours_fresh(prog.which, o));
      theirs = std::min(theirs, run_lua(lua, dir.path(), prog.source.constData(), l));
      our_out = o;
      lua_out = l;
    }
    const bool same = our_out == lua_out;
    all_ok = all_ok && same;
    const double ratio = theirs > 0 ? ours / theirs : 0;
    worst = std::max(worst, ratio);
    std::printf("%-22s %10.1f %10.1f %7.2f  %s%s\n", qPrintable(prog.name), ours * 1e3, theirs * 1e3, ratio,
                qPrintable(our_out.trimmed()),
                same ? "" : qPrintable(QStringLiteral("  MISMATCH (lua: ") + lua_out.trimmed() + ")"));
  }
  std::printf("worst ratio %.2f (target <= %.2f, bar %.2f): %s\n", worst, TARGET, BAR,
              worst <= TARGET ? "ok" : worst <= BAR ? "within bar" : "OVER");
  return all_ok ? 0 : 1;
}
