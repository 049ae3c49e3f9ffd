/*
 * Embeds a colour dialog in a popup frame and passes each colour change to a callback.
 * start_with() belongs before each showing, as it stores the colour to return to and brings back a
 * picker that OK or Cancel has hidden. OK only closes, while Cancel and Escape first reset the
 * picker.
 */
#include "studio/panels/color_popup.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

ColorPopup::ColorPopup(const QString& name, std::function<void(const QColor&)> changed) : QFrame(nullptr, Qt::Popup) {
  setObjectName(name);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(4, 4, 4, 4);
  _picker = new QColorDialog(this);
  _picker->setObjectName(name + QStringLiteral("Picker"));
  // A dialog is a window of its own by default; as a plain widget it sits in this frame's layout.
  _picker->setWindowFlags(Qt::Widget);
  _picker->setOptions(QColorDialog::DontUseNativeDialog);
  box->addWidget(_picker);
  connect(_picker, &QColorDialog::currentColorChanged, this, [changed = std::move(changed)](const QColor& c) { changed(c); });
  // The chooser's own buttons and keys end the popup, not only the chooser inside it.
  connect(_picker, &QDialog::accepted, this, &QWidget::close);
  connect(_picker, &QDialog::rejected, this, &ColorPopup::_cancel);
}

void ColorPopup::start_with(const QColor& color) {
  _start = color;
  {
    const QSignalBlocker quiet(_picker);
    _picker->setCurrentColor(color);
  }
  // OK or Cancel hid the chooser last time.
  _picker->setVisible(true);
}

QSize ColorPopup::whole_size(const QSize& least) const {
  return sizeHint().expandedTo(least);
}

void ColorPopup::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    _cancel();
    return;
  }
  QFrame::keyPressEvent(event);
}

void ColorPopup::_cancel() {
  // Signals stay on here, so the reset reaches the callback and undoes the colours already
  // applied.
  if (_picker && _start.isValid() && _picker->currentColor() != _start) _picker->setCurrentColor(_start);
  close();
}
