/*
 * Runs the start scene: it sets up the crash guard, quit signals, window and frame limits, then
 * opens the scene chosen by the session. If the session is forwarding, all this waits and happens
 * only when forwarding fails. A crash report found at startup is shown in a dialog under the tree
 * root, outside the start scene. File-level state tracks that dialog, so other code can postpone
 * work until it has gone.
 */
#include "shell/bootstrap.h"

#include "engine/core/console.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/os.h"
#include "engine/ui/backdrop.h"
#include "engine/ui/font.h"
#include "engine/ui/layer.h"
#include "engine/ui/windows.h"
#include "shell/client_ui_kit.h"
#include "shell/crash_guard.h"
#include "shell/quit_signals.h"
#include "shell/settings.h"
#include "shell/start_session.h"
#include "shell/stylesheet.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSurfaceFormat>
#include <QVBoxLayout>
#include <QPointer>
#include <vector>

namespace {

// The crash dialog of this start, and who waits for it to go.
bool g_crash_dialog_due = false;
// Clears itself when the dialog node is destroyed. The flag above covers the time before the node
// exists, so the two together tell whether a dialog is pending or open.
QPointer<engine::Node> g_crash_dialog;
struct CrashDialogWaiter {
  // Held weakly: a waiter whose context has been destroyed is dropped without a call. A null
  // context passed while waiting has the same effect.
  QPointer<QObject> context;
  std::function<void()> fn;
};
std::vector<CrashDialogWaiter>& crash_dialog_waiters() {
  static std::vector<CrashDialogWaiter> waiters;
  return waiters;
}
void run_crash_dialog_waiters() {
  g_crash_dialog_due = false;
  std::vector<CrashDialogWaiter> waiting;
  // The list is swapped out first, so a callback that registers another waiter cannot disturb this
  // loop, and a second run does not repeat the same callbacks.
  waiting.swap(crash_dialog_waiters());
  for (CrashDialogWaiter& w : waiting) {
    if (w.context) w.fn();
  }
}


using engine::Color;

QMainWindow* main_window() { return qobject_cast<QMainWindow*>(engine::ui::Windows::main_window()); }

QString size_text(const QSize& s) { return QStringLiteral("(%1, %2)").arg(s.width()).arg(s.height()); }

// The renderer name can be read only while an OpenGL context is current, so a temporary one is
// made on an offscreen surface. Failure at any step gives a placeholder text and does not stop the
// start.
QString gpu_name(bool headless) {
  if (headless) return QStringLiteral("(none)");
  QOpenGLContext ctx;
  if (!ctx.create()) return QStringLiteral("(unknown)");
  QOffscreenSurface surface;
  surface.create();
  if (!ctx.makeCurrent(&surface)) return QStringLiteral("(unknown)");
  const auto* renderer = reinterpret_cast<const char*>(ctx.functions()->glGetString(GL_RENDERER));
  const QString name = renderer ? QString::fromLatin1(renderer) : QStringLiteral("(unknown)");
  ctx.doneCurrent();
  return name;
}

double ui_scale() { return Settings::get_ui_scale(); }

}  // namespace

Bootstrap::Bootstrap(StartSession* session, CrashGuard* guard)
    : engine::Node(QStringLiteral("Bootstrap")), _session(session), _handed_guard(guard) {}

// Prefers the session handed to the constructor, else looks among the root's direct children. It
// may return null, so callers check before use.
StartSession* Bootstrap::session() const {
  if (_session) return _session;
  if (!tree() || !tree()->root()) return nullptr;
  for (engine::Node* n : tree()->root()->children()) {
    if (auto* s = dynamic_cast<StartSession*>(n)) return s;
  }
  return nullptr;
}

void Bootstrap::ready() {
  _apply_interface_defaults();
  StartSession* s = session();
  if (s && s->is_forwarding()) {
    // Processing stays off while forwarding is under way and is turned on again only if the normal
    // start has to take over.
    set_process(false);
    s->when_forward_fails(this, [this] {
      set_process(true);
      _normal_start();
    });
    return;
  }
  _normal_start();
}

void Bootstrap::_apply_interface_defaults() {
  // A missing font file leaves the platform's font. Buttons need no change:
  // Qt's own styles draw no flat style boxes, and the style kit's are square.
  engine::ui::Font::apply_to_application();
}

void Bootstrap::_normal_start() {
  // The start can be reached from ready() or from the failure callback; the flag keeps the setup
  // from running twice.
  if (_started) return;
  _started = true;
  // Must come before the quit signals, which take the guard as their parent.
  _install_crash_guard();
  // Lives with the guard: this start scene goes at the first scene change.
  new QuitSignals(
      [](const QString& name) {
        CrashGuard::expect_exit(QStringLiteral("signal ") + name);
        if (engine::SceneTree* t = engine::SceneTree::instance()) t->quit(0);
      },
      _crash_guard);

  Settings::apply_window_scale(Settings::get_ui_scale());
  if (QMainWindow* window = main_window(); window && !tree()->is_headless()) window->show();

  // Linux under X11: vertical sync off unless asked for.
#if defined(Q_OS_LINUX)
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    const bool keep = engine::Os::all_args().contains(QStringLiteral("--vsync")) ||
                      engine::Os::get_environment(QStringLiteral("ZOLVAR_VSYNC")) == QLatin1String("1");
    if (!keep) {
      // A new default format applies to contexts and surfaces created after this point, so it is
      // set before the chosen scene is opened.
      QSurfaceFormat fmt = QSurfaceFormat::defaultFormat();
      fmt.setSwapInterval(0);
      QSurfaceFormat::setDefaultFormat(fmt);
    }
  }
#endif
  // The 3D image is always rendered at the window's full resolution here.
  _log_display();

  tree()->set_max_fps(MAX_FPS);
  tree()->set_idle_fps(IDLE_FPS);
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();

  // Opened here and closed in _open_chosen_scene, so the guard's scene switch also spans the wait
  // for the deferred call.
  CrashGuard::begin_scene_switch();
  tree()->call_deferred([this] { _open_chosen_scene(); }, this);
}

void Bootstrap::_install_crash_guard() {
  engine::Node* root = tree()->root();
  // The guard is the one handed in, else one already under the root, else a new one. The cast
  // gives null for a node of that name but of another type, which leads to a new guard as well.
  _crash_guard = _handed_guard;
  if (!_crash_guard) {
    _crash_guard = qobject_cast<CrashGuard*>(root->find_child(QString::fromLatin1(CrashGuard::NODE_NAME), false));
  }
  if (!_crash_guard) _crash_guard = new CrashGuard();
  // A guard that already has a parent is neither started nor added again here.
  if (!_crash_guard->parent_node()) {
    CrashGuard* guard = _crash_guard;
    guard->start();
    QPointer<engine::Node> root_ref(root);
    tree()->call_deferred([root_ref, guard] {
      // Until this deferred call runs, the guard has no parent to own it. If the root has gone by
      // then, it must be deleted here or it would leak.
      if (root_ref) root_ref->add_child(guard);
      else delete guard;
    });
  }
  const QString report = _crash_guard ? _crash_guard->read_crash_report() : QString();
  // Leaves the due flag false, so after_crash_dialog runs its callbacks at once. A headless run
  // sends no metric either.
  if (report.trimmed().isEmpty() || tree()->is_headless()) return;
  if (StartSession* session = this->session()) {
    // The metric carries just the beginning of the report; the dialog gets the full text.
    session->send_metric(QStringLiteral("crash"), {{QStringLiteral("detail"), report.left(CRASH_DETAIL_CHARS)}});
  }
  QPointer<engine::Node> root_ref(root);
  // Raised now and not in the deferred call, so that code asking in between is made to wait.
  g_crash_dialog_due = true;
  tree()->call_deferred([root_ref, report] {
    if (root_ref) show_crash_dialog(root_ref, report);
    // The dialog may not have opened, for instance without a main window. No node will then be
    // destroyed to release the waiters, so they are released here.
    if (!g_crash_dialog) run_crash_dialog_waiters();
  });
}

// Runs fn immediately when no dialog is due or open, without looking at the context. Otherwise fn
// is stored and runs when the dialog node is destroyed, provided the context still lives.
void Bootstrap::after_crash_dialog(QObject* context, std::function<void()> fn) {
  if (!g_crash_dialog_due && !g_crash_dialog) {
    fn();
    return;
  }
  crash_dialog_waiters().push_back({QPointer<QObject>(context), std::move(fn)});
}

void Bootstrap::_log_display() {
  QMainWindow* window = main_window();
  QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  const QSize win = window ? window->size() : QSize();
  // Without a central widget the view is taken to be as large as the window.
  const QSize view = window && window->centralWidget() ? window->centralWidget()->size() : win;
  const QSize scr = screen ? screen->size() : QSize();
  const double scale = screen ? screen->devicePixelRatio() : 1.0;
  // Adding 0.5 before the cut rounds to the nearest whole number: 95.6 becomes 96.
  const int dpi = screen ? int(screen->logicalDotsPerInch() + 0.5) : 0;
  const double content = window ? window->devicePixelRatioF() : 1.0;
  QString mode = QStringLiteral("windowed");
  if (window && window->isFullScreen()) mode = QStringLiteral("fullscreen");
  else if (window && window->isMaximized()) mode = QStringLiteral("maximized");
  else if (window && window->isMinimized()) mode = QStringLiteral("minimized");
  const QString platform = QGuiApplication::platformName();
  const QString gpu = gpu_name(tree()->is_headless());
  const QString settings_path = Settings::settings_path();
  // Each arg call fills the lowest markers still left, so the chain has to follow the numbering.
  // The view size and the screen scale are passed twice because they appear under two labels.
  engine::print(QStringLiteral("🖥 Display: server=%1 window=%2 view=%3 screen=%4 scale=%5 dpi=%6 content=%7 "
                               "content_size=%8 mode=%9 ui=%10 settings=%11 HOME=%12 SNAP_REAL_HOME=%13 "
                               "render_scale=1.0 final_scale=1.0 screen_scale=%14")
                    .arg(platform, size_text(win), size_text(view), size_text(scr))
                    .arg(scale, 0, 'f', 2)
                    .arg(dpi)
                    .arg(content, 0, 'f', 2)
                    .arg(size_text(view), mode)
                    .arg(ui_scale(), 0, 'f', 2)
                    .arg(settings_path, engine::Os::get_environment(QStringLiteral("HOME")),
                         engine::Os::get_environment(QStringLiteral("SNAP_REAL_HOME")))
                    .arg(scale, 0, 'f', 2));
  engine::print(QStringLiteral("🎮 GPU: ") + gpu);
  if (StartSession* session = this->session()) {
    session->write_log(QStringLiteral("Display: %1 window=%2 screen=%3 scale=%4 dpi=%5 content=%6 ui=%7 gpu=%8 log=%9\n")
                           .arg(platform, size_text(win), size_text(scr))
                           .arg(scale, 0, 'f', 2)
                           .arg(dpi)
                           .arg(content, 0, 'f', 2)
                           .arg(ui_scale(), 0, 'f', 2)
                           .arg(gpu, session->log_path()));
  }
}

void Bootstrap::_open_chosen_scene() {
  StartSession* session = this->session();
  // Without a session the command line is not consulted, and the kind of build alone decides the
  // scene.
  const QString scene = session ? session->chosen_scene(engine::Os::all_args())
                                : QString::fromLatin1(StartSession::is_client_build() ? CLIENT_MENU_SCENE : STUDIO_SCENE);
  engine::print(QStringLiteral("Bootstrap: opening ") + scene);
  if (session) session->write_log(QStringLiteral("Bootstrap: opening ") + scene + QLatin1Char('\n'));
  // The start scene, this node included, is replaced by this call, so what follows uses no member.
  tree()->change_scene(scene);
  CrashGuard::end_scene_switch();
}

void Bootstrap::show_crash_dialog(engine::Node* root, const QString& report) {
  // A layer of this name under the root means a dialog is already open, and a second one is not
  // stacked on it.
  if (!root || root->find_child(QString::fromLatin1(CRASH_DIALOG_LAYER), false)) return;
  QMainWindow* window = main_window();
  if (!window) return;
  auto* node = new engine::Node(QString::fromLatin1(CRASH_DIALOG_LAYER));
  root->add_child(node);
  g_crash_dialog = node;
  // Tied to the node's destruction and not to the Close button, so the waiters are released
  // however the dialog goes. By then Qt has cleared g_crash_dialog, so a callback that asks again
  // is not told to wait.
  QObject::connect(node, &QObject::destroyed, [] { run_crash_dialog_waiters(); });
  // The layer (and with it every control) goes with the node.
  auto* layer = new engine::ui::Layer(window, CRASH_DIALOG_LAYER_NUMBER, node);
  layer->setObjectName(QString::fromLatin1(CRASH_DIALOG_LAYER));
  layer->add(new engine::ui::Backdrop(), engine::ui::Anchors::full_rect());

  auto* panel = new QWidget();
  panel->setObjectName(QStringLiteral("CrashDialogPanel"));
  panel->setAttribute(Qt::WA_StyledBackground);
  panel->setStyleSheet(Stylesheet::panel_style().rule(QStringLiteral("#CrashDialogPanel")));
  // A 1280 x 720 window gives 1177 and 648, cut to 820 x 560. A 500 x 400 window gives 460 x 360.
  const int w = std::clamp(int(window->width() * 0.92), 320, 820);
  const int h = std::clamp(int(window->height() * 0.90), 300, 560);
  panel->setMinimumSize(w, h);

  auto* column = new QVBoxLayout(panel);
  column->setSpacing(10);
  QLabel* title = ClientUiKit::make_label(QStringLiteral("Zolvar was closed not properly"), 22, Color(1, 1, 1));
  title->setWordWrap(true);
  QLabel* subtitle = ClientUiKit::make_label(QStringLiteral("Here's a log:"), 15,
                                             Stylesheet::LABEL_COLOR.lerp(Stylesheet::PANEL_BG, 0.35f));
  auto* text = new QPlainTextEdit(panel);
  text->setObjectName(QStringLiteral("CrashReportText"));
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text->setPlainText(report);
  text->setFont(engine::ui::Font::font(13));
  text->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: %1; color: %2; border: 1px solid %3; }")
                          .arg(Stylesheet::css(Stylesheet::TREE_BG), Stylesheet::css(Stylesheet::LABEL_COLOR),
                               Stylesheet::css(Stylesheet::PANEL_BORDER)));
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  auto make_button = [&](const QString& label, const QString& name) {
    QPushButton* b = ClientUiKit::make_button(label, 38);
    b->setObjectName(name);
    b->setMinimumWidth(130);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFont(engine::ui::Font::font(15));
    row->addWidget(b);
    return b;
  };
  QPushButton* copy = make_button(QStringLiteral("Copy log"), QStringLiteral("CopyLogButton"));
  QPushButton* close = make_button(QStringLiteral("Close"), QStringLiteral("CloseButton"));
  column->addWidget(title);
  column->addWidget(subtitle);
  column->addWidget(text, 1);
  column->addLayout(row);
  layer->add(panel, engine::ui::Anchors::center(w, h));
  // The report is captured by value because the button outlives this function's reference
  // parameter.
  QObject::connect(copy, &QPushButton::clicked, copy, [copy, report] {
    QGuiApplication::clipboard()->setText(report);
    copy->setText(QStringLiteral("Copied!"));
  });
  QPointer<engine::Node> node_ref(node);
  // The node is held weakly, and queue_free puts off its removal, since the clicked button is
  // itself part of what goes with the node.
  QObject::connect(close, &QPushButton::clicked, panel, [node_ref] {
    if (node_ref) node_ref->queue_free();
  });
}

// Resizes and centres the main window for the current interface scale. A window that is
// fullscreen, maximized or minimized is left alone, as is one whose size or mode was given on the
// command line.
void Bootstrap::fit_window() {
  QMainWindow* window = main_window();
  if (!window || window->isFullScreen() || window->isMaximized() || window->isMinimized()) return;
  const QStringList args = engine::Os::all_args();
  for (const char* flag : {"--resolution", "-f", "--fullscreen", "-m", "--maximized"}) {
    if (args.contains(QString::fromLatin1(flag))) return;
  }
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  if (area.isEmpty()) return;
  const QSize target = Settings::target_window_size(ui_scale());
  // At most 90 % of the free area is used, 1728 of 1920 for example. The inner max keeps the upper
  // bound from falling below the minimum on a small screen, where std::clamp would be undefined.
  const int w = std::clamp(target.width(), MIN_WINDOW.width(), std::max(MIN_WINDOW.width(), int(area.width() * 0.9)));
  const int h = std::clamp(target.height(), MIN_WINDOW.height(), std::max(MIN_WINDOW.height(), int(area.height() * 0.9)));
  if (window->size() == QSize(w, h)) return;
  window->resize(w, h);
  // The area's own origin is added because it need not be (0, 0), for example beside a taskbar or
  // on a second screen.
  window->move(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2);
}
