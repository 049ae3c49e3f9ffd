/*
 * Builds the tab row, the output console, the rename forms, the settings window and the frame-rate
 * label, most of them on first use, and keeps them in guarded pointers that turn null when the
 * widget dies. Work on the Studio itself goes out through the functions in the host, which are
 * tested before they are called. Tab changes end in show_tab, which reads the script-open flag, so
 * that flag has to be set before the call. A rename runs in two steps: showing the form stores the
 * target id, and confirming it reads that id back.
 */
#include "studio/tabs_and_windows.h"

#include "editor_model/game_main.h"
#include "engine/core/clock.h"
#include "engine/core/console.h"
#include "engine/render/viewport3d.h"
#include "engine/ui/outline_effect.h"
#include "engine/ui/windows.h"
#include "shell/stylesheet.h"
#include "shell/themed_sheet.h"
#include "studio/script_editor_view.h"
#include "studio/viewport/explorer_view.h"
#include "studio/layout.h"
#include "studio/output_console.h"
#include "studio/rename_dialog.h"
#include "studio/settings_window.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

using engine::print;

namespace {
// The metadata holds a plain QObject pointer; the cast gives null when the key is absent or the
// object is no widget, so callers have one null test to make.
QWidget* meta_widget(engine::Node* node, const char* key) {
  return node ? qobject_cast<QWidget*>(node->get_meta(QString::fromLatin1(key)).value<QObject*>()) : nullptr;
}
}  // namespace

EditorTabsAndWindows::EditorTabsAndWindows(Host host, QObject* parent) : QObject(parent), _host(std::move(host)) {}

// ---------------------------------------------------------------- tabs

void EditorTabsAndWindows::create_tabs() {
  Layout* frame = _layout();
  if (!frame) return;
  QWidget* row = meta_widget(frame, Layout::META_TAB_BAR);
  if (!row) {
    print(QStringLiteral("❌ tab_bar_container not found in Layout!"));
    return;
  }
  // Deleted at once and not later, so a second call starts from an empty row and the old buttons'
  // guarded pointers are already null. The list is a copy, which makes deleting while walking it
  // possible.
  for (QWidget* child : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
  // The layout is no widget, so it survives the clearing above and is used again on a second call.
  if (!row->layout()) {
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
  }
  tab_view_btn = make_tab_button(QStringLiteral("View"));
  tab_script_btn = make_tab_button(QStringLiteral("Script"));
  for (QAbstractButton* b : {tab_view_btn.data(), tab_script_btn.data()}) {
    b->setParent(row);
    row->layout()->addWidget(b);
  }
  connect(tab_view_btn, &QAbstractButton::clicked, this, [this] { show_tab(QStringLiteral("view")); });
  connect(tab_script_btn, &QAbstractButton::clicked, this, [this] { show_tab(QStringLiteral("script")); });
  // Hidden for a start; the show_tab call that follows sets the visibility from the script-open
  // flag, so a script tab that was open before a rebuild comes back.
  tab_script_btn->hide();
  show_tab(QStringLiteral("view"));
}

QAbstractButton* EditorTabsAndWindows::make_tab_button(const QString& text) {
  auto* b = new QPushButton(text);
  b->setCheckable(true);
  // Without this a click on a tab would take the keyboard focus from the widget that has it.
  b->setFocusPolicy(Qt::NoFocus);
  b->setMinimumSize(TAB_MIN_W, TAB_MIN_H);
  b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  themed_sheet::set(b, [] {
    return Stylesheet::button_normal().rule(QStringLiteral("QPushButton")) +
           Stylesheet::button_normal().rule(QStringLiteral(" QPushButton:focus")) +
           Stylesheet::button_hover().rule(QStringLiteral(" QPushButton:hover")) +
           Stylesheet::button_pressed().rule(QStringLiteral(" QPushButton:pressed")) +
           Stylesheet::button_pressed().rule(QStringLiteral(" QPushButton:checked")) +
           QStringLiteral(" QPushButton { color: %1; }").arg(Stylesheet::css(Stylesheet::BUTTON_TEXT));
  });
  return b;
}

void EditorTabsAndWindows::show_tab(const QString& tab_name) {
  // Stored before the layout is looked up, so current_tab answers correctly even when there is no
  // layout yet. A name other than "script" hides the script panel, and one that is neither "view"
  // nor "script" leaves both buttons unchecked.
  _active_tab = tab_name;
  const bool script = tab_name == QLatin1String("script");
  if (Layout* frame = _layout()) {
    if (QWidget* panel = meta_widget(frame, Layout::META_SCRIPT_VIEW)) {
      panel->setVisible(script);
      if (script) panel->raise();
    }
  }
  // A click has already toggled the checkable button by itself. Setting both states here keeps the
  // active tab checked when it is clicked a second time.
  if (tab_view_btn) tab_view_btn->setChecked(tab_name == QLatin1String("view"));
  if (tab_script_btn) {
    tab_script_btn->setChecked(script);
    // Depends on the flag and not on the active tab: going back to the view leaves the script
    // button in the row until close_script_tab clears the flag.
    tab_script_btn->setVisible(_script_tab_open);
  }
  print(QStringLiteral("📑 Tab: ") + tab_name);
}

void EditorTabsAndWindows::open_script_tab() {
  _script_tab_open = true;
  show_tab(QStringLiteral("script"));
}

void EditorTabsAndWindows::close_script_tab() {
  _script_tab_open = false;
  if (ExplorerView* explorer = _host.explorer ? _host.explorer() : nullptr) explorer->deselect_all();
  show_tab(QStringLiteral("view"));
}

// ---------------------------------------------------------------- console

void EditorTabsAndWindows::create_console() {
  // The console is a node that has to be handed to the Studio's tree; with nobody to take it, none
  // is made.
  if (!_host.adopt) return;
  auto* made = new ZolLuaConsole();
  ConsoleHost host;
  host.layout = _host.layout;
  host.style_menu = _host.style_menu;
  // Runs before the console is adopted, so it has its layout and menu styling by the time it joins
  // the tree.
  made->init(std::move(host));
  _host.adopt(made);
  console = made;
}

void EditorTabsAndWindows::open_console() {
  if (!console) create_console();
  // Tested again because create_console makes nothing when the host cannot adopt.
  if (console) console->open_console();
}

void EditorTabsAndWindows::console_log(const QString& text) { console_log_level(text, ConsoleLevel::INFO); }

void EditorTabsAndWindows::console_log_level(const QString& text, int level) {
  // Printed whether or not there is a console. Lines logged before the console is made are not
  // kept here for it.
  print(QStringLiteral("[ZolLua] ") + text);
  if (console) console->log_line(text, level);
}

// ---------------------------------------------------------------- rename dialogs

RenameDialog* EditorTabsAndWindows::_make_rename_dialog(const QString& title, const QString& placeholder,
                                                        void (EditorTabsAndWindows::*on_ok)()) {
  // The main window is the dialog's parent, so either the window or this object may end it first;
  // callers hold it in a guarded pointer for that reason.
  QWidget* parent = engine::ui::Windows::main_window();
  auto* dialog = new RenameDialog(title, placeholder, parent);
  // Freed with the controller (this object's owner) even when the window outlives it.
  connect(this, &QObject::destroyed, dialog, &QObject::deleteLater);
  connect(dialog, &RenameDialog::confirmed, this, on_ok);
  return dialog;
}

void EditorTabsAndWindows::show_rename_dialog(const QString& block_id) {
  // The form is built once and reused. If it was destroyed with its window the pointer is null
  // again and a new one is made, together with its line edit.
  if (!rename_dialog) {
    rename_dialog = _make_rename_dialog(QStringLiteral("Rename Block"), QStringLiteral("New name"),
                                        &EditorTabsAndWindows::on_rename_confirmed);
    rename_line = rename_dialog->line();
  }
  // Set at each showing, since the shared form itself does not know which block it is for.
  _rename_target_id = block_id;
  rename_dialog->popup_centred(engine::ui::Windows::main_window());
}

void EditorTabsAndWindows::on_rename_confirmed() {
  // Outer blanks are dropped: "  Door " renames to "Door", while a name of blanks alone becomes
  // empty and changes nothing.
  const QString name = rename_line ? rename_line->text().trimmed() : QString();
  if (name.isEmpty() || _rename_target_id.isEmpty() || !_host.rename_block) return;
  _host.rename_block(_rename_target_id, name);
}

void EditorTabsAndWindows::open_settings() {
  // A window queued for deletion still exists, so its pointer is not null yet; opening it would
  // show a window about to vanish. Both cases ask the host for a new one.
  if (!settings_window || settings_window->is_queued_for_deletion()) {
    SettingsWindow* w = _host.make_settings ? _host.make_settings() : nullptr;
    if (!w) return;
    settings_window = w;
  }
  settings_window->open_window();
}

void EditorTabsAndWindows::show_script_rename_dialog(const QString& script_id) {
  if (!script_rename_dialog) {
    script_rename_dialog = _make_rename_dialog(QStringLiteral("Rename Script"), QStringLiteral("New script name"),
                                               &EditorTabsAndWindows::on_script_rename_confirmed);
    script_rename_line = script_rename_dialog->line();
  }
  _script_rename_target_id = script_id;
  script_rename_dialog->popup_centred(engine::ui::Windows::main_window());
}

void EditorTabsAndWindows::on_script_rename_confirmed() {
  const QString name = script_rename_line ? script_rename_line->text().trimmed() : QString();
  // A copy, so the id stays the same through the host calls below even if one of them shows the
  // form for another script.
  const QString id = _script_rename_target_id;
  if (name.isEmpty() || id.isEmpty()) return;
  // The order matters: the world gets the new name first, then the script list is refreshed, and
  // last the editor reopens the script if it is the one on show. The list is refreshed even when
  // there is no world.
  if (GameMain* gm = _host.world ? _host.world() : nullptr) gm->rename_script(id, name);
  if (_host.refresh_scripts) _host.refresh_scripts();
  if (ScriptEditorView* editor = _host.script_editor ? _host.script_editor() : nullptr) {
    if (editor->current_script_id() == id) editor->open_script(id);
  }
}

// ---------------------------------------------------------------- frame counter

QString EditorTabsAndWindows::_read_gpu_name() const {
  // Searches the viewport panel's descendants at any depth. An empty result means no view was
  // found or it has no name to give yet, and update_fps_counter asks again.
  Layout* frame = _layout();
  QWidget* panel = frame ? frame->viewport_panel_ref.data() : nullptr;
  auto* view = panel ? panel->findChild<engine::Viewport3D*>() : nullptr;
  return view ? view->adapter_name() : QString();
}

void EditorTabsAndWindows::ensure_fps_label() {
  // A host without a layout function gets no label at all, whereas a layout that is missing or has
  // no viewport panel falls back to the main window.
  if (fps_label || !_host.layout) return;
  Layout* frame = _layout();
  QWidget* host = frame ? frame->viewport_panel_ref.data() : nullptr;
  if (!host) host = engine::ui::Windows::main_window();
  if (!host) return;
  auto* label = new QLabel(host);
  label->setObjectName(QStringLiteral("FpsCounter"));
  label->setTextFormat(Qt::PlainText);
  // The label lies over the 3D view; clicks and drags on its area must reach the widget beneath.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setStyleSheet(QStringLiteral("color: white; background: transparent; font-size: 12px;"));
  auto* outline = new engine::ui::OutlineEffect(label);
  outline->set_size(4);
  outline->set_color(engine::Color(0.0f, 0.0f, 0.0f, 0.9f));
  label->setGraphicsEffect(outline);
  label->move(8, 6);
  label->resize(420, 40);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->raise();
  label->show();
  fps_label = label;
  // The quiet time counts from the label's creation, so hiding and showing it later does not start
  // it anew.
  _fps_start_ms = engine::Clock::msec();
  _gpu_name = _read_gpu_name();
}

void EditorTabsAndWindows::set_fps_counter_visible(bool enabled) {
  // Switching the counter off does not create a label just to hide it.
  if (enabled) ensure_fps_label();
  if (fps_label) fps_label->setVisible(enabled);
}

void EditorTabsAndWindows::update_fps_counter() {
  // Ticks before the early returns, so frames are counted while the label is hidden or still
  // quiet.
  _frames.tick();
  // isHidden tells of an explicit hide, so a label whose parent is hidden is still updated.
  if (!fps_label || fps_label->isHidden()) return;
  // With a limit of 1500 ms the text stays empty at 1499 ms after creation and appears from 1500
  // ms on.
  if (engine::Clock::msec() - _fps_start_ms < FPS_QUIET_MS) {
    if (!fps_label->text().isEmpty()) fps_label->clear();
    return;
  }
  // The view names its adapter only once it has drawn.
  if (_gpu_name.isEmpty()) _gpu_name = _read_gpu_name();
  // Rounded down: 59.9 frames per second reads "59 FPS".
  const QString text = QStringLiteral("%1 FPS\n%2").arg(int(std::floor(_frames.fps()))).arg(_gpu_name);
  if (fps_label->text() != text) fps_label->setText(text);
}
