// Drag and drop of rows: a drag carries the ids of the rows it moves, a drop
// asks for them to be re-parented under the row it lands on.

#include "shell/stylesheet.h"
#include "studio/panels/scene_explorer.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>

QStringList SceneExplorer::drag_ids_for(QTreeWidgetItem* row) const {
  if (!_in_tree(row)) return {};
  QList<QTreeWidgetItem*> rows{row};
  if (row->isSelected()) {
    const QList<QTreeWidgetItem*> selected = selected_rows();
    if (selected.size() > 1) rows = selected;
  }
  QStringList ids;
  for (QTreeWidgetItem* r : std::as_const(rows)) {
    const QString id = explorer_id_of(r);
    if (!id.isEmpty()) ids << id;
  }
  return ids;
}

void SceneExplorer::_start_drag(QTreeWidgetItem* row) {
  ExplorerDragPayload payload;
  payload.ids = drag_ids_for(row);
  if (payload.ids.isEmpty()) return;
  // The drag takes the release that a waiting press waits for.
  _press_item = QPersistentModelIndex();
  _press_was_multi = false;
  QLabel preview(drag_preview_text(int(payload.ids.size())));
  preview.setTextFormat(Qt::PlainText);
  // Opaque: without a compositing display server a transparent drag image shows a white box.
  preview.setStyleSheet(Stylesheet::popup_menu_style().rule(QStringLiteral("QLabel"), false) +
                        QStringLiteral(" QLabel { color: %1; padding: 2px 6px; }")
                            .arg(Stylesheet::css(Stylesheet::BUTTON_TEXT)));
  preview.adjustSize();
  QPixmap pm(preview.size());
  pm.fill(QColor::fromRgbF(Stylesheet::POPUP_BG.r, Stylesheet::POPUP_BG.g, Stylesheet::POPUP_BG.b));
  preview.render(&pm);
  auto* drag = new QDrag(this);
  drag->setMimeData(payload.to_mime());
  drag->setPixmap(pm);
  drag->exec(Qt::MoveAction);
}

bool SceneExplorer::accepts_drop(const QMimeData* mime, const QObject* source) const {
  // Only the tree's own drags: a payload from another program or widget is refused.
  if (source != this) return false;
  ExplorerDragPayload payload;
  return ExplorerDragPayload::from_mime(mime, payload);
}

void SceneExplorer::dragEnterEvent(QDragEnterEvent* event) {
  if (!accepts_drop(event->mimeData(), event->source())) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void SceneExplorer::dragMoveEvent(QDragMoveEvent* event) {
  // Whole rows or empty space: no position between rows.
  if (!accepts_drop(event->mimeData(), event->source())) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void SceneExplorer::dropEvent(QDropEvent* event) {
  ExplorerDragPayload payload;
  if (event->source() != this || !ExplorerDragPayload::from_mime(event->mimeData(), payload)) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
  QTreeWidgetItem* row = itemAt(event->position().toPoint());
  drop_payload(payload, _in_tree(row) ? row : nullptr);
}

QString SceneExplorer::drop_parent_for(QTreeWidgetItem* row) const {
  const QString kind = row_kind(row);
  if (kind == QLatin1String("entity") || kind == QLatin1String("block")) return row_id(row);
  if (kind == QLatin1String("script")) {
    const QString id = row_id(row);
    for (const QVariant& v : scripts) {
      const QVariantMap s = v.toMap();
      if (s.value(QStringLiteral("Id")).toString() == id) return s.value(QStringLiteral("ParentId")).toString();
    }
    return {};
  }
  return {};  // World, Lighting, empty space: top level
}

void SceneExplorer::drop_payload(const ExplorerDragPayload& payload, QTreeWidgetItem* row) {
  const QString parent = drop_parent_for(row);
  // An object dropped onto itself or into its own subtree would become its
  // own ancestor, and a parent cycle has no row at all: such ids stay out.
  QHash<QString, QString> parent_of;
  if (_index) {
    for (const ExplorerEntity& e : _index->entities) parent_of.insert(e.id, e.parent_id);
    for (const ExplorerBlock& b : _index->blocks) {
      if (!b.id.isEmpty()) parent_of.insert(b.id, b.parent_id);
    }
  }
  QSet<QString> above;  // the new parent and everything over it
  for (QString cur = parent; !cur.isEmpty() && !above.contains(cur); cur = parent_of.value(cur)) above.insert(cur);
  QStringList ids;
  for (const QString& id : payload.ids) {
    if (!explorer_id::is_script(id) && above.contains(explorer_id::plain(id))) continue;
    ids << id;
  }
  if (ids.isEmpty()) return;
  Q_EMIT reparent_requested(ids, parent);
}
