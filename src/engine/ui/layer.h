#pragma once

#include "engine/ui/anchors.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace engine::ui {

// A drawing layer over a host widget (a window or a 3D viewport). Its controls
// are children of the host itself, placed by anchors and kept above the
// host's other children; layers of one host stack by number (higher on top,
// equal numbers in the order of creation or of the last raise). Between the controls the pointer reaches
// whatever lies below, since the layer adds no full-size widget of its own.
// The layer owns its controls: they are deleted with it.
class Layer : public QObject {
  Q_OBJECT
public:
  Layer(QWidget* host, int layer, QObject* owner = nullptr);
  ~Layer() override;

  QWidget* host() const { return _host.data(); }
  int layer() const { return _layer; }
  void set_layer(int layer);

  // Moves the control onto the host at the anchors (taking ownership).
  void add(QWidget* control, const Anchors& anchors);
  void set_anchors(QWidget* control, const Anchors& anchors);
  // Gives the control back to the caller (it stays a child of the host).
  void remove(QWidget* control);
  QList<QWidget*> controls() const;
  bool contains(const QWidget* control) const;

  void set_visible(bool visible);
  bool is_visible() const { return _visible; }
  // Puts this layer above the others of its number; higher numbers stay above it.
  void raise();

  // Lays the controls out on the host's current size again.
  void relayout();
  // The host's layers from bottom to top.
  static QList<Layer*> layers_of(const QWidget* host);

private:
  friend class LayerStack;
  struct Entry {
    QPointer<QWidget> control;
    Anchors anchors;
    bool hidden_by_layer = false;
  };
  void _place(Entry& e);
  void _raise_all();
  void _forget(QObject* control);

  QPointer<QWidget> _host;
  int _layer = 0;
  quint64 _seq = 0;
  bool _visible = true;
  std::vector<Entry> _entries;
};

}  // namespace engine::ui
