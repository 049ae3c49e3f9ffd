// Pointer and keys on the tree: clicks select and emit, a plain press on a
// member of a multiple selection waits for the release (a drag from it takes
// the whole selection), the right button opens the context menu, F2, Enter
// and a double click rename.

#include "engine/core/console.h"
#include "studio/panels/scene_explorer.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

using engine::print;

void SceneExplorer::mousePressEvent(QMouseEvent* event) {
  _input_arrived();
  if (event->button() == Qt::LeftButton) {
    _left_press(event, false);
    return;
  }
  if (event->button() == Qt::RightButton) {
    QTreeWidgetItem* row = itemAt(event->position().toPoint());
    if (_in_tree(row)) open_context_menu(row, event->globalPosition().toPoint());
  }
  event->accept();
}

void SceneExplorer::mouseDoubleClickEvent(QMouseEvent* event) {
  _input_arrived();
  if (event->button() == Qt::LeftButton) _left_press(event, true);
  else event->accept();
}

void SceneExplorer::_left_press(QMouseEvent* event, bool double_click) {
  if (_updating && !_tree_chunking) {
    // A rebuild that stopped half-way must not lock the tree.
    _updating = false;
    print(QStringLiteral("⚠️ _updating was stuck — reset on click"));
  }
  const QPoint pos = event->position().toPoint();
  QTreeWidgetItem* row = itemAt(pos);
  if (!_in_tree(row)) {
    _press_to_control = true;
    QTreeWidget::mousePressEvent(event);
    return;
  }
  // The fold arrow sits in the indentation just left of the row's text.
  const int arrow_left = visualItemRect(row).left() - indentation();
  if (pos.x() - arrow_left < FOLD_ZONE) {
    _press_to_control = true;
    QTreeWidget::mousePressEvent(event);
    return;
  }
  _press_to_control = false;
  _press_pos = pos;
  _drag_origin = _ref(row);
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (mods & (Qt::ControlModifier | Qt::ShiftModifier)) {
    // A toggle, never a range.
    _suppress_item_selected_signals = true;
    const bool on = !row->isSelected();
    selectionModel()->select(indexFromItem(row), (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                                     QItemSelectionModel::Rows);
    if (on) {
      const bool scroll = hasAutoScroll();
      setAutoScroll(false);
      selectionModel()->setCurrentIndex(indexFromItem(row), QItemSelectionModel::NoUpdate);
      setAutoScroll(scroll);
    }
    _clear_at_frame_end(&SceneExplorer::_suppress_item_selected_signals);
    _emit_multi();
  } else if (row->isSelected() && selectionModel()->selectedRows().size() > 1) {
    _press_item = _ref(row);
    _press_was_multi = true;
  } else {
    _suppress_item_selected_signals = true;
    _select_alone(row);
    _clear_at_frame_end(&SceneExplorer::_suppress_item_selected_signals);
    _emit_single(row);
  }
  event->accept();
  if (double_click) start_rename(current_row());
}

void SceneExplorer::mouseReleaseEvent(QMouseEvent* event) {
  _input_arrived();
  if (_press_to_control) {
    _press_to_control = false;
    QTreeWidget::mouseReleaseEvent(event);
    return;
  }
  if (event->button() == Qt::LeftButton) {
    _drag_origin = QPersistentModelIndex();
    if (_press_was_multi) {
      QTreeWidgetItem* row = press_item();
      _press_item = QPersistentModelIndex();
      _press_was_multi = false;
      if (row) {
        _suppress_item_selected_signals = true;
        _select_alone(row);
        _clear_at_frame_end(&SceneExplorer::_suppress_item_selected_signals);
        _emit_single(row);
      }
    }
  }
  event->accept();
}

void SceneExplorer::mouseMoveEvent(QMouseEvent* event) {
  _input_arrived();
  if (!(event->buttons() & Qt::LeftButton)) {
    QTreeWidget::mouseMoveEvent(event);  // hover
    return;
  }
  // Rows move by drag and drop only.
  event->accept();
  if (_press_to_control) return;
  QTreeWidgetItem* origin = _alive(_drag_origin);
  if (!origin) return;
  if ((event->position().toPoint() - _press_pos).manhattanLength() < QApplication::startDragDistance()) return;
  _drag_origin = QPersistentModelIndex();
  _start_drag(origin);
}

void SceneExplorer::wheelEvent(QWheelEvent* event) {
  _input_arrived();
  QTreeWidget::wheelEvent(event);
}

void SceneExplorer::keyPressEvent(QKeyEvent* event) {
  _input_arrived();
  if (event->key() == Qt::Key_F2) {
    start_rename(current_row());
    event->accept();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void SceneExplorer::_on_activated() {
  if (_updating) return;
  start_rename(current_row());
}
