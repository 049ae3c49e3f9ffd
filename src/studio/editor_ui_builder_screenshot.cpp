// --screenshot=<path>: a picture of the whole window 1.5 s after start-up,
// then an orderly exit without saving.

#include "studio/editor_ui_builder.h"

#include "engine/core/console.h"
#include "engine/platform/os.h"
#include "engine/render/viewport3d.h"
#include "engine/ui/windows.h"
#include "shell/crash_guard.h"
#include "studio/layout.h"

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

using engine::print;

namespace {
// A default QSize is invalid and prints as "-1×-1", so a missing panel, screen or 3D view shows up
// in the log under that text rather than as a zero size.
QString size_text(const QSize& s) { return QStringLiteral("%1×%2").arg(s.width()).arg(s.height()); }
}  // namespace

// The first argument with the prefix wins and later ones are ignored: "--screenshot=out.png" gives
// the path "out.png". The timer is tied to this object, and the path is copied into the callback
// because the argument list is gone by then.
void EditorUIBuilder::_schedule_screenshot() {
  static const QString option = QStringLiteral("--screenshot=");
  for (const QString& arg : engine::Os::all_args()) {
    if (!arg.startsWith(option)) continue;
    const QString path = arg.mid(option.size());
    tree()->create_timer(SCREENSHOT_DELAY, [this, path] { _take_screenshot(path); }, this);
    return;
  }
}

void EditorUIBuilder::_take_screenshot(const QString& path) {
  QWidget* window = _window ? _window.data() : engine::ui::Windows::main_window();
  if (!window) return;
  const QWidget* panel = layout ? layout->viewport_panel_ref.data() : nullptr;
  const QScreen* screen = engine::ui::Windows::screen_of(window);
  print(QStringLiteral("📸 Window: ") + size_text(window->size()));
  print(QStringLiteral("📸 Viewport panel: ") + size_text(panel ? panel->size() : QSize()));
  print(QStringLiteral("📸 Content scale: %1").arg(engine::ui::Windows::content_scale(window), 0, 'f', 2));
  print(QStringLiteral("📸 Screen: ") + size_text(screen ? screen->size() : QSize()));
  print(QStringLiteral("📸 3D view: ") + size_text(viewport_container ? viewport_container->size() : QSize()));

  // The picture is rendered from the widget tree, not read off the screen. PNG is written whatever
  // suffix the path has, and a null image counts as a failed save.
  const QImage image = window->grab().toImage();
  if (image.isNull() || !image.save(path, "PNG")) {
    engine::print_error(QStringLiteral("📸 Screenshot could not be saved: ") + path);
    // The crash guard is told before quit, so that this early end counts as expected. Exit code 1
    // marks a picture that was not saved, 0 one that was.
    CrashGuard::expect_exit(QStringLiteral("debug screenshot"));
    tree()->quit(1);
    return;
  }
  print(QStringLiteral("📸 Screenshot: %1 (%2)").arg(path, size_text(image.size())));
  CrashGuard::expect_exit(QStringLiteral("debug screenshot"));
  tree()->quit(0);
}
