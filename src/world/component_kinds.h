#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// What an editor does with a field of a component record.
enum class ComponentFieldType {
  Number,     // a spin box
  Integer,    // a spin box without decimals, stored as a whole number
  Flag,       // a check box
  Text,       // a line written on Enter
  Color,      // a swatch with its palette, stored as hex
  Choice,     // one of `choices`, stored as shown
  Font,       // one of `choices`, stored as its font key
  Asset,      // an asset reference, checked before it is stored
  Direction,  // three spin boxes stored whole as {x, y, z}
  Reference,  // the id of a block or model, picked in the 3D view
  Variant,    // a value of the type another field names
};

// One key of a component record and how the properties page shows it.
struct ComponentField {
  QString key;
  ComponentFieldType type = ComponentFieldType::Number;
  // Written into a new record; invalid: a new record goes without the key.
  QVariant initial;
  // Shown for a record that lacks the key.
  QVariant shown;
  // The page's caption; empty: the page does not show the field.
  QString label;
  double min = 0.0, max = 0.0, step = 1.0;
  QStringList choices;
  // Font: the stored value of each choice.
  QStringList stored;
  QString placeholder;
  QString tooltip;
  // Shown only while the field `when_key` holds one of `when_values` (or,
  // with `when_not`, none of them).
  QString when_key;
  QStringList when_values;
  bool when_not = false;
  // Variant: the field naming the value's type (Bool, Int or String).
  QString type_key;
};

// One component kind the editor offers: the record's keys and the places
// it appears (Add Element menus, explorer rows, properties page).
struct ComponentKind {
  QString type;  // the record's Type
  // The start of its editors' object names ("LightColorButton").
  QString short_name;
  int menu_id = 0;
  QString icon;  // resource icons/<icon>.svg
  // The 3D view marks the selected one; its page follows each write.
  bool has_marker = false;
  // Its page offers to play it (Preview, Stop).
  bool plays = false;
  bool needs_block = false;
  // Offered in the 3D view's Add sub-menu too.
  bool on_block_menu = true;
  QList<ComponentField> fields;

  const ComponentField* field(const QString& key) const;
  // Some field shows on the properties page; a kind without one shows its
  // name and parent alone.
  bool has_page() const;
};

namespace component_kinds {

// The lowest menu id of a kind; menus that number their own items count from it.
inline constexpr int FIRST_MENU_ID = 203;

// Every kind, in menu order.
const QList<ComponentKind>& all();
// Null for a type that is no component kind.
const ComponentKind* find(const QString& type);
const ComponentKind* by_menu_id(int id);

}  // namespace component_kinds
