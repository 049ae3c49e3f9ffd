// The inline rename of a block, script or entity row.

#include "engine/core/scene_tree.h"
#include "studio/panels/explorer_rename_popup.h"
#include "studio/panels/scene_explorer.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

namespace {

// Used to decide whether the popup still fits below the row before it is laid out.
constexpr int POPUP_HEIGHT_ESTIMATE = 92;

}  // namespace

bool SceneExplorer::start_rename(QTreeWidgetItem* row) {
  // One rename runs at a time: while _editing is set, another start is refused and the open one
  // stays.
  if (_editing || !_in_tree(row)) return false;
  const QString kind = row_kind(row);
  if (kind != QLatin1String("block") && kind != QLatin1String("script") && kind != QLatin1String("entity")) return false;
  // Made on first use and then kept, so the signals are connected once and a confirm is handled
  // once.
  if (!_rename_popup) {
    _rename_popup = new ExplorerRenamePopup(this);
    connect(_rename_popup, &ExplorerRenamePopup::confirmed, this, [this] { _confirm_rename(); });
    connect(_rename_popup, &ExplorerRenamePopup::cancelled, this, [this] { _cancel_rename(); });
  }
  _rename_item = _ref(row);
  _editing = true;
  const QString raw = row->data(0, ROLE_RAW_NAME).toString();
  const QRect r = visualItemRect(row);
  const QPoint below = viewport()->mapToGlobal(QPoint(r.left() + 2, r.top() + r.height()));
  QPoint at = below;
  const QScreen* screen = window() && window()->screen() ? window()->screen() : QGuiApplication::primaryScreen();
  // With the screen's bottom at 1079 and a row from 1000 to 1020, 1020 + 92 = 1112 does not fit,
  // so the popup opens at 1000 - 92 = 908.
  if (screen && below.y() + POPUP_HEIGHT_ESTIMATE > screen->geometry().bottom()) {
    at.setY(viewport()->mapToGlobal(r.topLeft()).y() - POPUP_HEIGHT_ESTIMATE);
  }
  _rename_popup->open_at(at, raw.isEmpty() ? row->text(0) : raw);
  // The focus call may run after the popup is destroyed; the QPointer is null by then and the call
  // does nothing.
  QPointer<ExplorerRenamePopup> popup = _rename_popup;
  if (engine::SceneTree* tree = engine::SceneTree::instance()) {
    tree->call_deferred([popup] { if (popup) popup->focus_field(); }, this);
  } else {
    popup->focus_field();
  }
  return true;
}

void SceneExplorer::_confirm_rename() {
  if (!_editing) return;
  QTreeWidgetItem* row = rename_item();
  const QString name = _rename_popup ? _rename_popup->field()->text().trimmed() : QString();
  // The row and text are read first, then the state is cleared before any request goes out. A
  // handler that ends in update_named calls _cancel_rename, which then finds nothing to cancel.
  _editing = false;
  _rename_item = QPersistentModelIndex();
  if (_rename_popup) _rename_popup->close_quietly();
  if (name.isEmpty() || !row) return;  // an empty name leaves the object as it is
  const QString kind = row_kind(row);
  const QString id = row_id(row);
  if (kind == QLatin1String("block")) Q_EMIT block_rename_inline_requested(id, name);
  else if (kind == QLatin1String("script")) Q_EMIT script_rename_inline_requested(id, name);
  else if (kind == QLatin1String("entity")) Q_EMIT entity_rename_inline_requested(id, name);
}

void SceneExplorer::_cancel_rename() {
  // update_named calls this whether or not a rename is open, so it must do nothing when idle.
  if (!_editing) return;
  _editing = false;
  _rename_item = QPersistentModelIndex();
  if (_rename_popup) _rename_popup->close_quietly();
}
