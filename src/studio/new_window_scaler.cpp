/*
 * Catches the first show of each parented top-level widget in the application and scales it on the
 * next frame. The event filter sits on the application object, marks the widget with a property
 * and starts a coroutine that does the scaling. The filter returns false on every path, so the
 * events it watches still reach their targets.
 */
#include "studio/new_window_scaler.h"

#include "engine/core/scene_tree.h"
#include "engine/core/task.h"
#include "shell/settings.h"
#include "shell/ui_scale.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>

namespace {

// Set on a widget before its scaling starts, so hiding and showing the window again does not scale
// it a second time.
constexpr const char* SEEN = "_ui_scale_watched";

// The window is held by a QPointer because it may be closed and deleted during the frame waited
// for; the scale is read only after that wait.
engine::Task<> scale_next_frame(engine::SceneTree* tree, QPointer<QWidget> window, QObject* context) {
  co_await tree->next_frame(context);
  if (window) UIScale::apply_single_window(window, Settings::get_ui_content_scale());
}

}  // namespace

NewWindowScaler::NewWindowScaler(engine::SceneTree* tree, QObject* parent) : QObject(parent), _tree(tree) {
  if (qApp) qApp->installEventFilter(this);
}

NewWindowScaler::~NewWindowScaler() {
  if (qApp) qApp->removeEventFilter(this);
}

bool NewWindowScaler::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show || !_tree || !watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  // A window without a parent widget is passed over unmarked, so it is looked at again on its next
  // show.
  if (!w->isWindow() || !w->parentWidget() || qobject_cast<QMenu*>(w) || w->windowType() == Qt::ToolTip) return false;
  if (w->property(SEEN).toBool()) return false;
  w->setProperty(SEEN, true);
  scale_next_frame(_tree, w, this);
  return false;
}
