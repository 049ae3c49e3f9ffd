/*
 * Pushes sample scripts through lexer, parser and compiler, and runs one of them, reporting
 * through the writer given at construction. translate() is the shared core: it stops at the first
 * stage that fails and hands back a finished line, which check() and check_project() print before
 * moving on to the next script. t() goes further and drives a runtime frame by frame. Resources
 * come through the reader, so a caller can substitute its own texts.
 */
#include "zollua/selftest/zollua_checks.h"

#include "engine/core/json.h"
#include "engine/core/resources.h"
#include "zollua/objects/zollua_api.h"
#include "zollua/zollua_compiler.h"
#include "zollua/zollua_lexer.h"
#include "zollua/zollua_parser.h"
#include "zollua/zollua_runtime.h"

#include <QVariantList>
#include <QVariantMap>

namespace {

// Script texts count characters, not UTF-16 units.
qsizetype char_count(const QString& s) { return s.toUcs4().size(); }

// The fallback covers a key that is absent or null; an empty text that is present stays empty.
QString text_or(const QVariantMap& record, const char* key, const char* fallback) {
  const QVariant v = record.value(QString::fromLatin1(key));
  if (!v.isValid() || v.isNull()) return QString::fromLatin1(fallback);
  return v.toString();
}

}  // namespace

ZolLuaChecks::ZolLuaChecks(Writer out, Reader read) : _out(std::move(out)), _read(std::move(read)) {
  if (!_read) _read = [](const QString& relative) { return engine::Resources::read(relative); };
}

// Each stage consumes the result of the one before, so a later stage must not run after a failure.
// On failure code_size is left untouched, which is why check() starts it at 0.
std::optional<QString> ZolLuaChecks::translate(const QString& source, const QString& label, bool with_lexer_line,
                                               int* code_size) {
  const LuaLexResult lexed = ZolLuaLexer().tokenize(source);
  if (!lexed.ok()) {
    QString line = QStringLiteral("FAIL lexer %1: %2").arg(label, lexed.error);
    if (with_lexer_line) line += QStringLiteral(" line %1").arg(lexed.line);
    return line;
  }
  const LuaParseResult parsed = ZolLuaParser().parse(lexed.tokens);
  if (!parsed.ok()) return QStringLiteral("FAIL parser %1: %2 line %3").arg(label, parsed.error).arg(parsed.line);
  const LuaCompileResult compiled = ZolLuaCompiler().compile(parsed.program);
  if (!compiled.ok()) return QStringLiteral("FAIL compiler %1: %2").arg(label, compiled.error);
  // A successful compile may still carry no program; that counts as size 0.
  if (code_size) *code_size = compiled.program ? int(compiled.program->code.size()) : 0;
  return std::nullopt;
}

void ZolLuaChecks::check() {
  for (const char* name : {"main", "display", "button"}) {
    const QString short_name = QString::fromLatin1(name);
    const QString path = QString::fromLatin1(SAMPLE_DIR) + short_name + QStringLiteral(".lua");
    const std::optional<QByteArray> bytes = _read(path);
    if (!bytes) {
      _out(QStringLiteral("MISSING ") + path);
      // One missing or failing sample does not keep the others from being checked.
      continue;
    }
    const QString source = QString::fromUtf8(*bytes);
    int code = 0;
    if (std::optional<QString> failure = translate(source, short_name, true, &code)) {
      _out(*failure);
      continue;
    }
    // The figure printed as bytes is a count of code points: an emoji adds 1, though it takes four
    // bytes in UTF-8 and two UTF-16 units.
    _out(QStringLiteral("OK %1 bytes=%2 code=%3").arg(short_name).arg(char_count(source)).arg(code));
  }
}

void ZolLuaChecks::check_client(const std::function<bool()>& load_client_script) {
  // An empty callback is not called and reports false.
  const bool loaded = load_client_script && load_client_script();
  _out(QString::fromLatin1(CLIENT_LABEL) + QLatin1Char('=') + (loaded ? QStringLiteral("true") : QStringLiteral("false")));
}

void ZolLuaChecks::check_project() {
  const std::optional<QByteArray> bytes = _read(QString::fromLatin1(SAMPLE_PROJECT));
  if (!bytes) {
    _out(QStringLiteral("FAIL open"));
    return;
  }
  const engine::Json::ParseResult doc = engine::Json::parse(*bytes);
  // Valid JSON whose top level is not an object, such as an array, is reported as a JSON failure
  // too.
  if (!doc.ok || doc.value.typeId() != QMetaType::QVariantMap) {
    _out(QStringLiteral("FAIL json"));
    return;
  }
  const QVariantMap project = doc.value.toMap();
  // A missing list counts as empty; project files may spell the entity key capitalised.
  const QVariant entities = project.contains(QStringLiteral("entities")) ? project.value(QStringLiteral("entities"))
                                                                          : project.value(QStringLiteral("Entities"));
  const QVariantList scripts = project.value(QStringLiteral("scripts")).toList();
  _out(QStringLiteral("entities=%1 blocks=%2 scripts=%3")
           .arg(entities.toList().size())
           .arg(project.value(QStringLiteral("blocks")).toList().size())
           .arg(scripts.size()));
  // Counts scripts that failed a stage; the total is printed even when it is 0, so the last line
  // always closes a run that got past the JSON.
  int bad = 0;
  for (const QVariant& entry : scripts) {
    const QVariantMap record = entry.toMap();
    const QString tag = text_or(record, "Name", "?") + QLatin1Char(' ') + text_or(record, "ParentId", "?");
    const QString source = record.value(QStringLiteral("Source")).toString();
    if (std::optional<QString> failure = translate(source, tag, false, nullptr)) {
      _out(*failure);
      ++bad;
      continue;
    }
    _out(QStringLiteral("OK %1 bytes=%2").arg(tag).arg(char_count(source)));
  }
  _out(QStringLiteral("bad=%1").arg(bad));
}

void ZolLuaChecks::t() {
  ZolLuaRuntime runtime;
  Writer out = _out;
  // The handlers are attached before run_script so that messages from the start itself are printed
  // too. They hold a copy of the writer, and the prefixes LOG, ERR and OUT tell the three sources
  // apart.
  runtime.on_log = [out](const QString& line) { out(QStringLiteral("LOG ") + line); };
  runtime.on_error = [out](const QString& line) { out(QStringLiteral("ERR ") + line); };
  const std::optional<QByteArray> bytes = _read(QString::fromLatin1(SAMPLE_DIR) + QStringLiteral("t.lua"));
  ScriptGlobals globals;
  globals.values.emplace_back(QStringLiteral("output"),
                              ZolLuaAPI::create_output([out](const QString& line) { out(QStringLiteral("OUT ") + line); }));
  // An unreadable sample is run as an empty script, without a MISSING line.
  runtime.run_script(QStringLiteral("t"), bytes ? QString::fromUtf8(*bytes) : QString(), globals);
  // 200 frames of 0.016 s add up to 3.2 s of frame time.
  for (int i = 0; i < T_TICKS; ++i) runtime.process_frame(T_DELTA);
}
