// The component and lighting sections of the properties panel: one section
// per kind, built once from its description and hidden, below the block
// page; each control writes its key at once.

#include "engine/math/color_text.h"
#include "shell/snap_check.h"
#include "shell/themed_sheet.h"
#include "studio/panels/component_page.h"
#include "studio/panels/number_field.h"
#include "studio/panels/properties_panel.h"

#include "studio/panels/color_popup.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace {

// These are the bounds of a signed 32-bit integer, held as doubles because a spin box takes its
// range that way; a double holds both exactly.
constexpr double INT_MIN_VALUE = -2147483648.0;
constexpr double INT_MAX_VALUE = 2147483647.0;

}  // namespace

// The section goes straight into _column_box and not through _add_block_row, so it stays out of
// block_page_rows and _set_transform_sections_visible does not touch it. Its vertical layout is
// the one _section_row adds to.
QWidget* PropertiesPanel::_make_component_section(const QString& title) {
  auto* section = new QWidget(column);
  auto* box = new QVBoxLayout(section);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(3);
  box->addWidget(_make_section_title(title));
  section->setVisible(false);
  _column_box->addWidget(section);
  return section;
}

QWidget* PropertiesPanel::_section_row(QWidget* section, const QString& caption, QWidget* control) {
  // _make_row moves the control into the new row, so afterwards control->parentWidget() is that
  // row; the text and color fields find their row this way. The section must already have a
  // layout.
  QWidget* row = _make_row(section, caption, control);
  section->layout()->addWidget(row);
  return row;
}

QDoubleSpinBox* PropertiesPanel::_section_spin(QWidget* section, const QString& caption, double min, double max,
                                               double step, std::function<void(double)> on_changed, QPointer<QWidget>* row) {
  auto* spin = new NumberField(section);
  // Range, step and style are set before the handler is connected. A range of 1 to 10 moves a spin
  // box standing at 0 to 1 and emits valueChanged, which would otherwise pass for a user edit.
  spin->setRange(min, max);
  spin->setSingleStep(step);
  _style_spin(spin);
  connect(spin, &QDoubleSpinBox::valueChanged, this, std::move(on_changed));
  QWidget* r = _section_row(section, caption, spin);
  if (row) *row = r;
  return spin;
}

SnapCheck* PropertiesPanel::_section_check(QWidget* section, const QString& caption, std::function<void(bool)> on_toggled,
                                           QPointer<QWidget>* row) {
  // A row stretches its control over the free width, so the switch sits in a holder whose trailing
  // stretch keeps it at its own size on the left.
  auto* holder = new QWidget(section);
  auto* h = new QHBoxLayout(holder);
  h->setContentsMargins(0, 0, 0, 0);
  auto* check = new SnapCheck(holder);
  h->addWidget(check);
  h->addStretch(1);
  connect(check, &SnapCheck::toggled, this, std::move(on_toggled));
  QWidget* r = _section_row(section, caption, holder);
  if (row) *row = r;
  return check;
}

QComboBox* PropertiesPanel::_section_option(QWidget* section, const QString& caption, const QStringList& items,
                                            std::function<void(int)> on_chosen, QPointer<QWidget>* row) {
  auto* option = new QComboBox(section);
  option->addItems(items);
  _style_option_button(option);
  // activated fires when the user picks an item, not when code calls setCurrentIndex, so filling
  // the list from a component writes nothing back.
  connect(option, qOverload<int>(&QComboBox::activated), this, std::move(on_chosen));
  QWidget* r = _section_row(section, caption, option);
  if (row) *row = r;
  return option;
}

// No handler is connected here: text and assets listen to returnPressed, variants to
// editingFinished. The look is copied from name_edit, which therefore has to be built first.
QLineEdit* PropertiesPanel::_section_line(QWidget* section, const QString& caption, const QString& placeholder) {
  auto* edit = new QLineEdit(section);
  edit->setPlaceholderText(placeholder);
  edit->setMinimumWidth(48);
  themed_sheet::set_like(edit, name_edit);
  _section_row(section, caption, edit);
  return edit;
}

QPushButton* PropertiesPanel::_section_swatch(QWidget* section, const QString& caption, std::function<void()> on_click) {
  auto* btn = new QPushButton(section);
  btn->setFocusPolicy(Qt::NoFocus);
  btn->setFixedHeight(22);
  connect(btn, &QPushButton::clicked, this, std::move(on_click));
  _section_row(section, caption, btn);
  return btn;
}

QPushButton* PropertiesPanel::_plain_button(QWidget* parent, const QString& text) {
  auto* btn = new QPushButton(text, parent);
  btn->setFocusPolicy(Qt::NoFocus);
  // parent_pick_btn is the source of the look, so the Object section has to exist before a plain
  // button is made; _build_ui keeps that order.
  themed_sheet::set_like(btn, parent_pick_btn);
  return btn;
}

void PropertiesPanel::_build_component_sections() {
  for (const ComponentKind& kind : component_kinds::all()) {
    if (kind.has_page()) _build_component_page(kind);
  }

  // Lighting
  lighting_section = _make_component_section(QStringLiteral("Lighting"));
  auto* hour = new QDoubleSpinBox(lighting_section);
  hour->setRange(0.0, 24.0);
  hour->setSingleStep(0.25);
  hour->setDecimals(2);
  hour->setSuffix(QStringLiteral(" h"));
  _style_spin(hour);
  connect(hour, &QDoubleSpinBox::valueChanged, this, [this](double h) { _on_time_of_day_changed(h); });
  _section_row(lighting_section, QStringLiteral("Time Of Day"), hour);
  time_of_day_spin = hour;
}

void PropertiesPanel::_build_component_page(const ComponentKind& kind) {
  auto owned = std::make_unique<ComponentPage>();
  ComponentPage* page = owned.get();
  // The handlers below keep the raw page pointer. Each page has its own heap allocation, so
  // growing _component_pages moves the owning pointers but not the pages.
  _component_pages.push_back(std::move(owned));
  // The page keeps the address of the kind, and its editors those of the fields, so the list from
  // component_kinds::all() has to outlive the panel.
  page->kind = &kind;
  QWidget* section = _make_component_section(kind.type);
  page->section = section;
  // There is at most one editor per field, so this reserve keeps the vector from reallocating
  // while ed and the addresses of its rows are in use.
  page->editors.reserve(kind.fields.size());
  for (const ComponentField& f : kind.fields) {
    // A field without a label gets no editor, so editors and kind.fields need not line up by
    // index; ed.field links the two.
    if (f.label.isEmpty()) continue;
    page->editors.push_back(ComponentEditor{});
    ComponentEditor& ed = page->editors.back();
    ed.field = &f;
    const QString key = f.key;
    using T = ComponentFieldType;
    switch (f.type) {
      case T::Number:
      case T::Integer:
        // The written type follows the field: an integer field stores 3 as a qint64, a number
        // field as the double 3.0. The flag is copied into the handler, which runs long after this
        // loop has ended.
        ed.spins[0] = _section_spin(
            section, f.label, f.min, f.max, f.step,
            [this, page, key, integer = f.type == T::Integer](double v) {
              _apply_component_prop(*page, key, integer ? QVariant(qint64(std::llround(v))) : QVariant(v));
            },
            &ed.rows[0]);
        if (f.type == T::Integer) ed.spins[0]->setDecimals(0);
        break;
      case T::Flag:
        ed.check = _section_check(section, f.label, [this, page, key](bool on) { _apply_component_prop(*page, key, on); },
                                  &ed.rows[0]);
        break;
      case T::Choice:
      case T::Font:
        ed.option = _section_option(section, f.label, f.choices,
                                    [this, page, key](int i) { _on_component_choice(*page, key, i); }, &ed.rows[0]);
        break;
      case T::Text:
      case T::Asset: {
        ed.line = _section_line(section, f.label, f.placeholder);
        ed.rows[0] = ed.line->parentWidget();
        QLineEdit* line = ed.line;
        // Both kinds write on Enter and not on leaving the field. An asset goes through
        // _on_asset_submitted, while plain text is written as typed.
        if (f.type == T::Asset) {
          connect(line, &QLineEdit::returnPressed, this, [this, page, key] { _on_asset_submitted(*page, key); });
        } else {
          connect(line, &QLineEdit::returnPressed, this, [this, page, key, line] { _apply_component_prop(*page, key, line->text()); });
        }
        break;
      }
      case T::Color:
        ed.color = engine::ColorText::parse(f.shown.toString());
        ed.color.a = 1.0f;
        ed.button = _section_swatch(section, f.label, [this, page, key] { _open_component_color_popup(*page, key); });
        ed.button->setObjectName(kind.short_name + key + QStringLiteral("Button"));
        ed.rows[0] = ed.button->parentWidget();
        _set_button_color(ed.button, ed.color);
        break;
      case T::Direction: {
        static const char* AXES[3] = {" X", " Y", " Z"};
        // One key gets a row per axis. The handler drops its number and passes neither value nor
        // axis, so a change to any one axis is handled as a change of the whole direction.
        for (int i = 0; i < 3; ++i) {
          ed.spins[i] = _section_spin(section, f.label + QString::fromLatin1(AXES[i]), f.min, f.max, f.step,
                                      [this, page, key](double) { _on_direction_changed(*page, key); }, &ed.rows[i]);
        }
        break;
      }
      case T::Reference: {
        auto* holder = new QWidget(section);
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        ed.label = new QLabel(QStringLiteral("—"), holder);
        ed.label->setTextFormat(Qt::PlainText);
        ed.label->setStyleSheet(parent_label->styleSheet());
        ed.button = _plain_button(holder, QStringLiteral("Pick"));
        ed.label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        ed.button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        h->addWidget(ed.label, 1);
        h->addWidget(ed.button);
        connect(ed.button, &QPushButton::clicked, this, [this, page, key] {
          if (!page->current_id.isEmpty() && builder.start_weld_pick) builder.start_weld_pick(page->current_id, key);
        });
        ed.rows[0] = _section_row(section, f.label, holder);
        break;
      }
      case T::Variant: {
        // One key gets three editors, in rows 0, 1 and 2: a switch, a whole number and a text
        // line. The type written follows the editor used: bool, qint64 or QString.
        ed.check = _section_check(section, f.label, [this, page, key](bool on) { _on_variant_written(*page, key, on); },
                                  &ed.rows[0]);
        ed.spins[0] = _section_spin(
            section, f.label, INT_MIN_VALUE, INT_MAX_VALUE, 1.0,
            [this, page, key](double v) { _on_variant_written(*page, key, qint64(std::trunc(v))); }, &ed.rows[1]);
        ed.spins[0]->setDecimals(0);
        ed.line = _section_line(section, f.label, QString());
        ed.rows[2] = ed.line->parentWidget();
        // Enter and leaving the field both count; an untouched field writes nothing.
        QLineEdit* line = ed.line;
        connect(line, &QLineEdit::editingFinished, this, [this, page, key, line] {
          if (!line->isModified()) return;
          // Enter emits editingFinished, and so can the loss of focus that follows. With the flag
          // cleared before the write, the second signal finds nothing modified and writes nothing.
          line->setModified(false);
          _on_variant_written(*page, key, line->text());
        });
        break;
      }
    }
    // The tooltip goes on the first row only: the X row of a direction, the switch row of a
    // variant.
    if (!f.tooltip.isEmpty() && ed.rows[0]) ed.rows[0]->setToolTip(f.tooltip);
  }
  if (kind.plays) {
    auto* buttons = new QWidget(section);
    auto* h = new QHBoxLayout(buttons);
    h->setContentsMargins(0, 0, 0, 0);
    page->play_btn = _plain_button(buttons, QStringLiteral("▶ Preview"));
    page->stop_btn = _plain_button(buttons, QStringLiteral("■ Stop"));
    h->addWidget(page->play_btn, 1);
    h->addWidget(page->stop_btn, 1);
    connect(page->play_btn, &QPushButton::clicked, this, [this, page] {
      Connector* hub = _resolve_connector();
      if (hub && !page->current_id.isEmpty()) hub->sound_preview(page->current_id);
    });
    connect(page->stop_btn, &QPushButton::clicked, this, [this, page] {
      Connector* hub = _resolve_connector();
      if (hub && !page->current_id.isEmpty()) hub->sound_stop(page->current_id);
    });
    section->layout()->addWidget(buttons);
  }
}

QFrame* PropertiesPanel::_make_component_palette(ComponentPage& page, const QString& key) {
  // eventFilter ends the color session when a popup whose name ends in ColorPalette hides, so a
  // key ending in Color gives this popup a name it recognizes.
  auto* popup = new ColorPopup(page.kind->short_name + key + QStringLiteral("Palette"), [this, p = &page, key](const QColor& c) {
    _on_component_color_changed(*p, key, engine::Color::from_qcolor(c));
  });
  popup->installEventFilter(this);
  // Destruction ends the session too, so an undo step opened by a pick is closed even if the popup
  // is freed first. With the panel as context, the connection goes away when the panel does.
  connect(popup, &QObject::destroyed, this, [this] { _end_color_session(); });
  return popup;
}
