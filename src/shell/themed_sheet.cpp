#include "shell/themed_sheet.h"

#include <QObject>
#include <QWidget>

namespace themed_sheet {
namespace {

constexpr const char* HOLDER = "zv_themed_sheet";

// Kept as a child of its widget, so it goes with it and is found under any
// ancestor, the popups and windows parented to it included.
class Holder : public QObject {
public:
  Holder(QWidget* owner, Sheet s) : QObject(owner), sheet(std::move(s)) { setObjectName(QString::fromLatin1(HOLDER)); }
  Sheet sheet;
};

Holder* holder_of(const QWidget* w) {
  for (QObject* child : w->children()) {
    if (child->objectName() == QLatin1String(HOLDER)) {
      if (auto* h = dynamic_cast<Holder*>(child)) return h;
    }
  }
  return nullptr;
}

void apply(Holder* h) {
  if (auto* w = qobject_cast<QWidget*>(h->parent()); w && h->sheet) w->setStyleSheet(h->sheet());
}

}  // namespace

void set(QWidget* w, Sheet sheet) {
  if (!w) return;
  if (Holder* old = holder_of(w)) {
    old->sheet = std::move(sheet);
    apply(old);
    return;
  }
  apply(new Holder(w, std::move(sheet)));
}

void set_like(QWidget* w, const QWidget* like) {
  if (!w || !like) return;
  if (Holder* h = holder_of(like)) {
    set(w, h->sheet);
    return;
  }
  w->setStyleSheet(like->styleSheet());
}

void restyle(QWidget* root) {
  if (!root) return;
  for (QObject* o : root->findChildren<QObject*>(QString::fromLatin1(HOLDER))) {
    if (auto* h = dynamic_cast<Holder*>(o)) apply(h);
  }
}

}  // namespace themed_sheet
