#pragma once

#include "engine/math/color.h"
#include "world/component_kinds.h"

#include <QDoubleSpinBox>
#include <QPointer>
#include <QString>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class SnapCheck;

// The controls of one field on a component page; which are set depends on
// the field's type.
struct ComponentEditor {
  const ComponentField* field = nullptr;
  // The field's row; a Direction or Variant field has one row per part.
  QPointer<QWidget> rows[3];
  QPointer<QDoubleSpinBox> spins[3];
  QPointer<SnapCheck> check;
  QPointer<QComboBox> option;
  QPointer<QLineEdit> line;
  // A Color's swatch, a Reference's Pick button.
  QPointer<QPushButton> button;
  QPointer<QLabel> label;
  // A Color's palette, made when first opened.
  QPointer<QFrame> popup;
  engine::Color color{1.0f, 1.0f, 1.0f};

  QWidget* row() const { return rows[0]; }
  QDoubleSpinBox* spin() const { return spins[0]; }
};

// The section of one component kind on the properties panel, built once from
// the kind's description and hidden until an entity of the kind is shown.
struct ComponentPage {
  const ComponentKind* kind = nullptr;
  QPointer<QWidget> section;
  // The entity shown ("" when none).
  QString current_id;
  QPointer<QPushButton> play_btn, stop_btn;
  std::vector<ComponentEditor> editors;

  ComponentEditor* editor(const QString& key) {
    for (ComponentEditor& e : editors) {
      if (e.field->key == key) return &e;
    }
    return nullptr;
  }
};
