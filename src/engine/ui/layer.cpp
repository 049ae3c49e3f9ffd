/*
 * Keeps groups of widgets in a fixed stacking order over a host. One helper object per host holds
 * its layers sorted by number, then by sequence; it lays them out when the host resizes and raises
 * them again when another child widget appears. A layer places, shows and hides its own controls,
 * then has the helper restack all layers, since raising its controls alone would lift them above
 * higher layers. Layers sign in on construction and out on destruction.
 */
#include "engine/ui/layer.h"

#include <QChildEvent>
#include <QEvent>
#include <QTimer>
#include <algorithm>

namespace engine::ui {

namespace {
constexpr const char* STACK_NAME = "_zv_layer_stack";
quint64 g_seq = 0;
}  // namespace

// One per host: watches the host's size and children, restacks the layers.
class LayerStack : public QObject {
public:
  explicit LayerStack(QWidget* host) : QObject(host), _host(host) {
    setObjectName(QString::fromLatin1(STACK_NAME));
    host->installEventFilter(this);
  }

  // The stack is a child of the host, so it is found through the host's children and dies with it.
  // With create false, a mere query leaves no stack behind.
  static LayerStack* of(const QWidget* host, bool create) {
    if (!host) return nullptr;
    for (QObject* c : host->children()) {
      if (c->objectName() == QLatin1String(STACK_NAME)) {
        if (auto* s = dynamic_cast<LayerStack*>(c)) return s;
      }
    }
    return create ? new LayerStack(const_cast<QWidget*>(host)) : nullptr;
  }

  void add(Layer* l) {
    _layers.push_back(l);
    sort();
  }
  void remove(Layer* l) { _layers.erase(std::remove(_layers.begin(), _layers.end(), l), _layers.end()); }
  void sort() {
    std::stable_sort(_layers.begin(), _layers.end(), [](const Layer* a, const Layer* b) {
      return a->_layer != b->_layer ? a->_layer < b->_layer : a->_seq < b->_seq;
    });
  }
  void restack() {
    // Each raise goes to the very top, so working from lowest to highest leaves the highest layer
    // in front.
    for (Layer* l : _layers) l->_raise_all();
  }
  void schedule_restack() {
    if (_restack_pending) return;
    _restack_pending = true;
    // Waits for the event loop, so several children added in one go cause a single restack. With
    // this as context, the call is dropped if the stack dies first.
    QTimer::singleShot(0, this, [this] {
      _restack_pending = false;
      restack();
    });
  }
  const std::vector<Layer*>& layers() const { return _layers; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == _host) {
      if (event->type() == QEvent::Resize) {
        for (Layer* l : _layers) l->relayout();
      } else if (event->type() == QEvent::ChildAdded) {
        // A later child of the host would cover the layers.
        auto* ce = static_cast<QChildEvent*>(event);
        if (ce->child() && ce->child()->isWidgetType()) schedule_restack();
      }
    }
    // The host still handles its events itself.
    return false;
  }

private:
  QWidget* _host;
  std::vector<Layer*> _layers;
  bool _restack_pending = false;
};

Layer::Layer(QWidget* host, int layer, QObject* owner) : QObject(owner), _host(host), _layer(layer), _seq(++g_seq) {
  if (auto* s = LayerStack::of(host, true)) s->add(this);
}

// A layer owns its controls and deletes them. Each is disconnected first, because its destroyed
// signal would run _forget() and erase from the list being walked.
Layer::~Layer() {
  if (auto* s = LayerStack::of(_host.data(), false)) s->remove(this);
  for (Entry& e : _entries) {
    if (e.control) {
      QObject::disconnect(e.control.data(), nullptr, this, nullptr);
      delete e.control.data();
    }
  }
}

void Layer::set_layer(int layer) {
  _layer = layer;
  if (auto* s = LayerStack::of(_host.data(), false)) {
    s->sort();
    s->restack();
  }
}

void Layer::add(QWidget* control, const Anchors& anchors) {
  if (!control || !_host) return;
  if (contains(control)) {
    set_anchors(control, anchors);
    return;
  }
  // Read before setParent(), which hides the widget. A new widget that was never shown also counts
  // as hidden, so the attribute is needed to recognise an explicit hide(), which is respected.
  const bool was_hidden = control->isHidden() && control->testAttribute(Qt::WA_WState_ExplicitShowHide);
  if (control->parentWidget() != _host) control->setParent(_host.data());
  _entries.push_back(Entry{QPointer<QWidget>(control), anchors, false});
  connect(control, &QObject::destroyed, this, &Layer::_forget);
  Entry& e = _entries.back();
  _place(e);
  if (!_visible) {
    // Marked so that set_visible(true) shows it later.
    if (!was_hidden) e.hidden_by_layer = true;
    control->hide();
  } else if (!was_hidden) {
    control->show();
  }
  if (auto* s = LayerStack::of(_host.data(), false)) s->restack();
}

void Layer::set_anchors(QWidget* control, const Anchors& anchors) {
  for (Entry& e : _entries) {
    if (e.control == control) {
      e.anchors = anchors;
      _place(e);
    }
  }
}

// Only ends the layer's control over the widget, which stays a child of the host, as visible as it
// was.
void Layer::remove(QWidget* control) {
  for (auto it = _entries.begin(); it != _entries.end(); ++it) {
    if (it->control == control) {
      QObject::disconnect(control, nullptr, this, nullptr);
      _entries.erase(it);
      return;
    }
  }
}

QList<QWidget*> Layer::controls() const {
  QList<QWidget*> out;
  for (const Entry& e : _entries) {
    if (e.control) out.push_back(e.control.data());
  }
  return out;
}

bool Layer::contains(const QWidget* control) const {
  return std::any_of(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.control == control; });
}

void Layer::set_visible(bool visible) {
  if (visible == _visible) return;
  _visible = visible;
  for (Entry& e : _entries) {
    if (!e.control) continue;
    if (!visible) {
      // Controls already hidden by someone else are not marked, so showing the layer again leaves
      // them hidden.
      if (!e.control->isHidden()) {
        e.hidden_by_layer = true;
        e.control->hide();
      }
    } else if (e.hidden_by_layer) {
      e.hidden_by_layer = false;
      e.control->show();
    }
  }
  // Only the whole stack knows where these controls belong.
  if (!visible) return;
  if (auto* s = LayerStack::of(_host.data(), false)) s->restack();
  else _raise_all();
}

void Layer::raise() {
  // A new sequence number puts the layer above its equals only: with A and B on 0 and C on 5,
  // raising A gives B, A, C from the bottom.
  _seq = ++g_seq;
  if (auto* s = LayerStack::of(_host.data(), false)) {
    s->sort();
    s->restack();
  }
}

void Layer::relayout() {
  for (Entry& e : _entries) _place(e);
}

QList<Layer*> Layer::layers_of(const QWidget* host) {
  QList<Layer*> out;
  if (auto* s = LayerStack::of(host, false)) {
    for (Layer* l : s->layers()) out.push_back(l);
  }
  return out;
}

void Layer::_place(Entry& e) {
  if (!e.control || !_host) return;
  e.control->setGeometry(e.anchors.rect_in(_host->size(), e.control->minimumSize()));
}

void Layer::_raise_all() {
  for (Entry& e : _entries) {
    if (e.control) e.control->raise();
  }
}

// QPointers are already cleared when destroyed is emitted, so the null test is what usually finds
// the entry.
void Layer::_forget(QObject* control) {
  _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                [&](const Entry& e) { return e.control.isNull() || e.control.data() == control; }),
                 _entries.end());
}

}  // namespace engine::ui
