/*
 * Edits one script record of the game at a time and test-runs it against the live world. init()
 * must come first, since it builds the widgets the other methods use. open_script() loads a
 * record; typed text then goes through _on_text_changed() into the record and through
 * check_script() to the error panel. run() keeps a world snapshot and starts a runtime, process()
 * drives it, and stop(), a failed start or the next run puts the world back. _loading marks
 * changes made by the program, and _written holds the text last exchanged with the record.
 */
#include "studio/script_editor.h"

#include "editor_model/game_main.h"
#include "engine/core/console.h"
#include "engine/core/resources.h"
#include "engine/core/variant_util.h"
#include "shell/stylesheet.h"
#include "shell/themed_sheet.h"
#include "studio/code_field.h"
#include "studio/script_check.h"
#include "studio/script_highlighter.h"
#include "studio/tabs_delegate.h"
#include "zollua/objects/zollua_api.h"
#include "zollua/zollua_runtime.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QVBoxLayout>

using engine::print;

namespace {

// The colour parts are written as 0 to 255 but alpha as 0 to 1: fromRgbF(1.0, 0.4, 0.4) gives
// "rgba(255, 102, 102, 1)".
QString css(const QColor& c) { return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF()); }

// The selector is reused for the states, so "QToolButton" also yields "QToolButton:hover" and
// "QToolButton:pressed". The menu-indicator rule removes the small arrow Qt draws on a button with
// a menu.
QString button_sheet(const char* selector) {
  const QString s = QString::fromLatin1(selector);
  return Stylesheet::button_normal().rule(s) + Stylesheet::button_hover().rule(s + QStringLiteral(":hover")) +
         Stylesheet::button_pressed().rule(s + QStringLiteral(":pressed")) +
         QStringLiteral("%1 { color: %2; } %1:hover { color: %3; } %1::menu-indicator { image: none; width: 0px; }")
             .arg(s, Stylesheet::css(Stylesheet::BUTTON_TEXT), Stylesheet::css(Stylesheet::BUTTON_TEXT_HOVER));
}

}  // namespace

ZolLuaScriptEditor::ZolLuaScriptEditor() : engine::Node(QStringLiteral("ZolLuaScriptEditor")) {}

// The view is created without a parent, so it is deleted here, and its child widgets go with it.
// If a container already destroyed it, the QPointer is null and the delete does nothing.
ZolLuaScriptEditor::~ZolLuaScriptEditor() { delete _view.data(); }

QFont ZolLuaScriptEditor::code_font(int pixel_size) {
  // The family is worked out on the first call and kept for the whole process; later calls differ
  // only in size. The order is the bundled font, the first installed name of the list, then the
  // system's fixed font.
  static QString family = [] {
    if (const auto data = engine::Resources::read(QString::fromLatin1(FONT_FILE)); data && !data->isEmpty()) {
      const int id = QFontDatabase::addApplicationFontFromData(*data);
      // A negative id means Qt could not load the data, and the search goes on with the installed
      // fonts.
      const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
      if (!families.isEmpty()) return families.first();
    }
    for (const char* name : {"Consolas", "JetBrains Mono", "Courier New", "DejaVu Sans Mono"}) {
      if (QFontDatabase::hasFamily(QString::fromLatin1(name))) return QString::fromLatin1(name);
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
  }();
  QFont f(family);
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(pixel_size);
  return f;
}

void ZolLuaScriptEditor::init(ScriptEditorHost host) {
  // The host is stored before the build because _build() already calls its style_menu. A second
  // init() swaps the host and keeps the widgets.
  _host = std::move(host);
  if (!_view) _build();
  _set_enabled(false);
  set_process(true);
}

void ZolLuaScriptEditor::_build() {
  _view = new QWidget();
  _view->setObjectName(QStringLiteral("ScriptEditor"));
  // A plain QWidget does not paint a style sheet background without this attribute.
  _view->setAttribute(Qt::WA_StyledBackground);
  themed_sheet::set(_view, [] { return Stylesheet::panel_style().rule(QStringLiteral("#ScriptEditor"), false); });
  auto* rows = new QVBoxLayout(_view);
  rows->setContentsMargins(4, 4, 4, 4);
  rows->setSpacing(4);

  auto* header = new QHBoxLayout();
  header->setSpacing(6);
  _menu_button = new QToolButton(_view);
  _menu_button->setText(QStringLiteral("☰"));
  _menu_button->setPopupMode(QToolButton::InstantPopup);
  // The header's controls take no focus, so a click on them leaves the cursor in the code field.
  _menu_button->setFocusPolicy(Qt::NoFocus);
  themed_sheet::set(_menu_button, [] { return button_sheet("QToolButton"); });
  _menu = new QMenu(_menu_button);
  const struct {
    MenuId id;
    const char* text;
    QKeySequence keys;
  } items[] = {{MENU_SAVE, "Save", QKeySequence(Qt::CTRL | Qt::Key_S)},
               {MENU_RUN, "Run", QKeySequence(Qt::CTRL | Qt::Key_R)},
               {MENU_STOP, "Stop", QKeySequence()}};
  for (const auto& item : items) {
    QAction* a = _menu->addAction(QString::fromLatin1(item.text));
    // The action carries its id as data, which lets one triggered handler serve the whole menu
    // through on_menu_id().
    a->setData(int(item.id));
    a->setShortcut(item.keys);
    // Shown only; the code field takes the keys itself.
    a->setShortcutContext(Qt::WidgetShortcut);
  }
  _menu->addSeparator();
  QAction* del = _menu->addAction(QStringLiteral("Delete"));
  del->setData(int(MENU_DELETE));
  del->setShortcut(QKeySequence(Qt::Key_Delete));
  del->setShortcutContext(Qt::WidgetShortcut);
  if (_host.style_menu) _host.style_menu(_menu);
  connect(_menu, &QMenu::triggered, this, [this](QAction* a) { on_menu_id(a->data().toInt()); });
  _menu_button->setMenu(_menu);
  header->addWidget(_menu_button);

  _name = new QLabel(QStringLiteral("-"), _view);
  _name->setTextFormat(Qt::PlainText);
  _name->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(css(QColor::fromRgbF(0.95f, 0.95f, 1.0f))));
  header->addWidget(_name);
  _runs_on = new QLabel(_view);
  _runs_on->setObjectName(QStringLiteral("ScriptRunsOn"));
  _runs_on->setTextFormat(Qt::PlainText);
  _runs_on->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(css(QColor::fromRgbF(0.7f, 0.72f, 0.8f))));
  header->addWidget(_runs_on);

  _server = new QCheckBox(QStringLiteral("Server script"), _view);
  _server->setFocusPolicy(Qt::NoFocus);
  QFont small = _server->font();
  small.setPixelSize(12);
  _server->setFont(small);
  _server->setToolTip(QStringLiteral("Run this script only on the host/server. Unchecked = run locally on every client."));
  themed_sheet::set(_server, [] { return QStringLiteral("QCheckBox { color: %1; }").arg(Stylesheet::css(Stylesheet::BUTTON_TEXT)); });
  // toggled also fires when code sets the box, so each programmatic change has to block signals or
  // set _loading.
  connect(_server, &QCheckBox::toggled, this, &ZolLuaScriptEditor::_on_server_toggled);
  header->addWidget(_server);
  header->addStretch(1);

  _close = new QToolButton(_view);
  _close->setText(QStringLiteral("✕"));
  _close->setFixedSize(28, 22);
  _close->setFocusPolicy(Qt::NoFocus);
  themed_sheet::set(_close, [] { return button_sheet("QToolButton"); });
  connect(_close, &QToolButton::clicked, this, &ZolLuaScriptEditor::close_tab);
  header->addWidget(_close);
  rows->addLayout(header);

  _hint = new QLabel(QString::fromLatin1(HINT), _view);
  _hint->setAlignment(Qt::AlignCenter);
  _hint->setMinimumHeight(120);
  _hint->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont hint_font = _hint->font();
  hint_font.setPixelSize(14);
  _hint->setFont(hint_font);
  _hint->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(css(QColor::fromRgbF(0.5f, 0.55f, 0.6f))));
  rows->addWidget(_hint);

  _code = new CodeField(_view);
  _code->setFont(code_font(CodeField::FONT_SIZE));
  _highlighter = new ScriptHighlighter(_code->document());
  // textChanged also comes from formatting done by the highlighter, which is why the handler
  // compares the text itself.
  connect(_code, &QTextEdit::textChanged, this, &ZolLuaScriptEditor::_on_text_changed);
  connect(_code, &CodeField::save_requested, this, &ZolLuaScriptEditor::save);
  connect(_code, &CodeField::run_requested, this, &ZolLuaScriptEditor::run);
  rows->addWidget(_code, 1);

  _error_panel = new QWidget(_view);
  _error_panel->setObjectName(QStringLiteral("ScriptErrorPanel"));
  _error_panel->setAttribute(Qt::WA_StyledBackground);
  _error_panel->setStyleSheet(QStringLiteral("#ScriptErrorPanel { background-color: %1; border: 1px solid %2; border-radius: 4px; }")
                                  .arg(css(QColor::fromRgbF(0.24f, 0.07f, 0.07f)), css(QColor::fromRgbF(0.5f, 0.15f, 0.15f))));
  auto* error_box = new QVBoxLayout(_error_panel);
  error_box->setContentsMargins(8, 4, 8, 4);
  _error = new QLabel(_error_panel);
  _error->setTextFormat(Qt::PlainText);
  _error->setWordWrap(true);
  _error->setFont(code_font(13));
  _error->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; border: none; }")
                            .arg(css(QColor::fromRgbF(1.0f, 0.4f, 0.4f))));
  error_box->addWidget(_error);
  _error_panel->hide();
  rows->addWidget(_error_panel);
}

// With no script open the code is read-only and the hint shows in its place above the field. The
// close button is left alone, so an empty editor can still be closed.
void ZolLuaScriptEditor::_set_enabled(bool open) {
  _code->setReadOnly(!open);
  _menu_button->setEnabled(open);
  _server->setEnabled(open);
  _hint->setVisible(!open);
}

// ------------------------------------------------------------ records

std::optional<QVariantMap> ZolLuaScriptEditor::_find_record(const QString& id) const {
  GameMain* gm = _game_main();
  if (!gm) return std::nullopt;
  for (const QVariantMap& rec : gm->get_scripts()) {
    // The record is returned as a copy; changes have to go through update_script() to reach the
    // world.
    if (rec.value(QStringLiteral("Id")).toString() == id) return rec;
  }
  return std::nullopt;
}

QString ZolLuaScriptEditor::_name_of(const QVariantMap& rec) {
  return engine::vget_string(rec, QStringLiteral("Name"), QStringLiteral("Script"));
}

QString ZolLuaScriptEditor::runs_on_text(const QVariantMap& rec) const {
  const QString parent_id = engine::vget_string(rec, QStringLiteral("ParentId"));
  if (parent_id.isEmpty()) return QStringLiteral("runs on: nothing (top level)");
  GameMain* gm = _game_main();
  const std::optional<QVariantMap> parent = gm ? gm->zollua_get_instance(parent_id) : std::nullopt;
  const QString name = parent ? engine::vget_string(*parent, QStringLiteral("Name")) : QString();
  // A parent that is not found, or has no name, is shown by its id: ParentId "b7" then reads "runs
  // on: b7".
  return QStringLiteral("runs on: ") + (name.isEmpty() ? parent_id : name);
}

void ZolLuaScriptEditor::open_script(const QString& script_id) {
  const std::optional<QVariantMap> rec = _find_record(script_id);
  // An unknown id, or no game, leaves the script that is open now untouched.
  if (!rec) return;
  _script_id = script_id;
  _name->setText(_name_of(*rec));
  _runs_on->setText(runs_on_text(*rec));
  // Without this flag the setPlainText() below could be taken for typing and written back to the
  // record.
  _loading = true;
  _written = engine::vget_string(*rec, QStringLiteral("Source"));
  _code->setPlainText(_written);
  _code->space_lines();
  {
    // Blocking the signal keeps the loaded value from being sent back to the record as a change.
    const QSignalBlocker quiet(_server);
    _server->setChecked(engine::vget_bool(*rec, QStringLiteral("Server"), false));
  }
  _loading = false;
  _set_enabled(true);
  // This works only because _script_id is already set; the check returns at once without one. A
  // broken script shows its error as soon as it opens.
  _live_check(_written);
}

void ZolLuaScriptEditor::clear() {
  // The id goes first, so the change handlers and the live check treat the editor as empty from
  // here on.
  _script_id.clear();
  _name->setText(QStringLiteral("-"));
  _runs_on->clear();
  _loading = true;
  _code->clear();
  _written.clear();
  {
    const QSignalBlocker quiet(_server);
    _server->setChecked(false);
  }
  _loading = false;
  _set_enabled(false);
  _hide_error();
}

void ZolLuaScriptEditor::refresh_theme() {
  _code->apply_colours();
  // The old highlighter must go before the new one is made, or both would format the same
  // document. The new one colours the whole text afresh.
  delete _highlighter.data();
  _highlighter = new ScriptHighlighter(_code->document());
}

// ------------------------------------------------------------ editing

void ZolLuaScriptEditor::_on_text_changed() {
  // Only typing into an open script gets past this line; loading, clearing and putting text back
  // all stop here.
  if (_loading || _script_id.isEmpty()) return;
  const QString text = _code->toPlainText();
  // Formats (colouring, line spacing) change no text.
  if (text == _written) return;
  if (_refuses_edit()) {
    // The script stays as the world holds it.
    _loading = true;
    // setPlainText() fires textChanged again, hence the flag around it. It also clears the field's
    // undo history, so the refused text cannot be brought back with Undo.
    _code->setPlainText(_written);
    _loading = false;
    return;
  }
  // The record follows each change to the text, so the world holds the code before Save is
  // pressed, even while it has errors.
  _write_back(text);
  _live_check(text);
}

void ZolLuaScriptEditor::_write_back(const QString& text) {
  if (_script_id.isEmpty()) return;
  GameMain* gm = _game_main();
  if (!gm) return;
  // Set before the world is told, so whatever update_script() sets off already compares against
  // the new text. Without a game it stays unchanged, as nothing was written.
  _written = text;
  gm->update_script(_script_id, {{QStringLiteral("Source"), text}});
}

void ZolLuaScriptEditor::_live_check(const QString& text) {
  if (_script_id.isEmpty()) return;
  const ScriptCheck check = check_script(text);
  if (check.ok) {
    _hide_error();
  } else {
    _show_error(check.panel_text());
  }
}

void ZolLuaScriptEditor::_on_server_toggled(bool on) {
  if (_loading || _script_id.isEmpty()) return;
  if (_refuses_edit()) {
    _loading = true;
    // Setting the box back fires toggled again. For a refused tick, on is true, the box returns to
    // false, and the nested call ends at the guard; without _loading it would be refused in turn
    // and flip the box back.
    if (_server) _server->setChecked(!on);
    _loading = false;
    return;
  }
  if (GameMain* gm = _game_main()) {
    gm->update_script(_script_id, {{QStringLiteral("Server"), on}});
  }
}

void ZolLuaScriptEditor::_show_error(const QString& text) {
  _error->setText(text);
  _error_panel->show();
}

void ZolLuaScriptEditor::_hide_error() { _error_panel->hide(); }

// Without a host log the line goes to the console with a prefix, and the level is dropped.
void ZolLuaScriptEditor::_log(const QString& text, int level) {
  if (_host.log) {
    _host.log(text, level);
  } else {
    print(QStringLiteral("[ZolLua] ") + text);
  }
}

// ------------------------------------------------------------ commands

void ZolLuaScriptEditor::on_menu_id(int id) {
  switch (id) {
    case MENU_SAVE: save(); break;
    case MENU_RUN: run(); break;
    case MENU_STOP: stop(); break;
    case MENU_DELETE: delete_script(); break;
    default: break;
  }
}

void ZolLuaScriptEditor::save() {
  if (_script_id.isEmpty()) return;
  // Typing has already stored the text; this writes it once more, and what Save adds is the log
  // line and the host's scripts_changed call.
  _write_back(_code->toPlainText());
  const std::optional<QVariantMap> rec = _find_record(_script_id);
  _log(QStringLiteral("Saved '%1'").arg(rec ? _name_of(*rec) : QStringLiteral("Script")), ConsoleLevel::INFO);
  if (_host.scripts_changed) _host.scripts_changed();
}

void ZolLuaScriptEditor::run() {
  const QString text = _code->toPlainText();
  // The text is stored first, so the record and the code being run are the same. With no script
  // open this does nothing, and the missing record ends the run below.
  _write_back(text);
  const std::optional<QVariantMap> rec = _find_record(_script_id);
  // Returning here leaves an earlier run going, since it is stopped only after this point.
  if (!rec) return;
  // The old runtime has to be gone before the world is put back, or its scripts could still act on
  // the restored blocks.
  if (_runtime) _runtime->stop_all();
  _runtime.reset();
  // Each run starts from the world as it was before any test run.
  _take_back_run();

  GameMain* gm = _game_main();
  const QString parent_id = engine::vget_string(*rec, QStringLiteral("ParentId"));
  // The parent the game gives it: its block, or nothing for a top-level script
  // (never the block that happens to be selected).
  ZolValue target;
  // The host's own block comes first; if it gives nil, the API makes an instance for the parent
  // id. A top-level script keeps a nil target.
  if (_host.block_for_script && !parent_id.isEmpty()) target = _host.block_for_script(parent_id);
  if (target.is_nil() && gm && !parent_id.isEmpty()) target = ZolLuaAPI::create_instance_for_host(gm, parent_id);
  if (gm) {
    // Taken after the earlier run was undone and before the new script starts, so the snapshot
    // holds nothing a test run did.
    _world_before_run = gm->take_world();
    // True only when the host can tell and reports no unsaved changes. Without that callback it is
    // false, and the world is not marked clean afterwards.
    _unchanged_before_run = _host.has_unsaved_changes && !_host.has_unsaved_changes();
  }

  // The runtime stays local until the start has succeeded. Until then _runtime is null, so a
  // stop() set off by the script's own output returns without doing anything.
  auto runtime = std::make_unique<ZolLuaRuntime>();
  runtime->on_log = [this](const QString& line) { _log(line, ConsoleLevel::INFO); };
  runtime->on_error = [this](const QString& line) { _log(line, ConsoleLevel::ERROR); };

  ScriptGlobals globals;
  globals.host = gm;
  globals.script = ScriptInfo{_script_id, engine::vget_string(*rec, QStringLiteral("Name"), QStringLiteral("script")),
                              parent_id, target};
  globals.values = {
      {QStringLiteral("apperance"), ZolLuaAPI::create_appearance(target)},
      {QStringLiteral("output"),
       ZolLuaAPI::create_output([this](const QString& line) { _log(line, ConsoleLevel::INFO); })},
  };
  const RunScriptResult r = runtime->run_script(_script_id, text, globals);
  if (!r.ok) {
    _show_error(QStringLiteral("line %1: %2").arg(r.line).arg(r.error));
    _log(QStringLiteral("Error: %1 (line %2)").arg(r.error).arg(r.line), ConsoleLevel::ERROR);
    // The stopped run is gone too, and so is what it did before the error.
    _runtime.reset();
    _take_back_run();
    return;
  }
  // From here process() finds the runtime and drives it frame by frame.
  _runtime = std::move(runtime);
  _hide_error();
  _log(QStringLiteral("--- run: %1 (running) ---").arg(_name_of(*rec)), ConsoleLevel::INFO);
}

void ZolLuaScriptEditor::process(double delta) {
  // A run whose scripts have all ended is not taken back here; its changes stay until stop() or
  // the next run().
  if (!_runtime || _runtime->active_count() <= 0) return;
  _runtime->process_frame(delta);
  if (!_runtime) return;  // a script's output may have stopped it
  for (const auto& entry : _runtime->entries()) {
    // Errors that come after the start are picked up in the same frame, because once no script is
    // active the next call returns at the top.
    if (entry->state == ScriptState::Error) _show_error(entry->vm->error());
  }
}

void ZolLuaScriptEditor::stop() {
  // After a failed start there is no runtime and the world is already back, so Stop has nothing to
  // do or log.
  if (!_runtime) return;
  _runtime->stop_all();
  _runtime.reset();
  _take_back_run();
  _hide_error();
  _log(QStringLiteral("--- stopped ---"), ConsoleLevel::INFO);
}

void ZolLuaScriptEditor::_take_back_run() {
  if (!_world_before_run) return;
  // The snapshot is moved out and the member emptied before anything else, so it is used at most
  // once: a repeated or nested call returns at the top. If there is no game, it is simply dropped.
  WorldSnapshot before = std::move(*_world_before_run);
  _world_before_run.reset();
  GameMain* gm = _game_main();
  if (!gm) return;
  // Blocks and entities go back; the scripts stay as they are now, so code
  // typed during the run is kept.
  before.scripts.clear();
  for (const QVariantMap& sc : gm->get_scripts()) before.scripts << sc;
  gm->restore_world(std::move(before));
  // The host hears of it only once the restored world is in place. Marking it clean follows, so a
  // change flag raised by this call does not outlast it.
  if (_host.world_restored) _host.world_restored();
  if (_unchanged_before_run && _host.mark_world_clean) _host.mark_world_clean();
  _log(QStringLiteral("--- test run taken back: the world is as before the run ---"), ConsoleLevel::INFO);
}

void ZolLuaScriptEditor::delete_script() {
  if (_script_id.isEmpty()) return;
  GameMain* gm = _game_main();
  if (!gm) return;
  // The user's code comes back with Undo.
  if (_host.open_undo_step) _host.open_undo_step(QStringLiteral("delete script"));
  // The removal sits between opening and closing the undo step, so it is recorded in that step.
  gm->remove_script(_script_id);
  if (_host.close_undo_step) _host.close_undo_step();
  // The editor is emptied before the host is told, so code that reacts to scripts_changed no
  // longer finds the removed script open.
  clear();
  if (_host.scripts_changed) _host.scripts_changed();
  if (_host.close_tab) _host.close_tab();
}

void ZolLuaScriptEditor::close_tab() {
  // Only the host is asked to close the tab; the open script, its text and a test run stay as they
  // are.
  if (_host.close_tab) _host.close_tab();
}
