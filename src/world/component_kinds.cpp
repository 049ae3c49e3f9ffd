/*
 * Builds the table of component kinds on first use and looks kinds up in it by type or menu id,
 * and their fields by key. field() fills a whole ComponentField with one default for both new
 * records and the page. The helpers around it take a field or a kind by value, change one aspect
 * and return it, so build() can nest them into a single list expression. all() keeps that list for
 * the rest of the run, which is what keeps the pointers handed out by the lookups valid.
 */
#include "world/component_kinds.h"

#include <QHash>
#include <QVariantMap>

namespace {

using T = ComponentFieldType;

// Shared by the face choices of Light, TextLabel and Decal. The words are stored in records as
// they stand, and a decal whose word BlockFace::from_name does not know falls back to the front,
// so changing a spelling here also affects saved records.
const QStringList FACES = {"Top", "Bottom", "Front", "Back", "Left", "Right"};

// A field a new record carries and the page shows with the same default.
ComponentField field(const char* key, T type, const QVariant& initial, const char* label, double min = 0.0,
                     double max = 0.0, double step = 1.0) {
  // Callers that pass no range leave min and max both 0, which means no range was given and not a
  // limit of zero: the hidden Offset of Decal starts at 0.005 with 0 for both.
  ComponentField f;
  f.key = QString::fromLatin1(key);
  f.type = type;
  f.initial = initial;
  f.shown = initial;
  f.label = QString::fromLatin1(label);
  f.min = min;
  f.max = max;
  f.step = step;
  return f;
}

// The initial value has to be spelled exactly like one of the choices, since a choice is stored as
// shown.
ComponentField choice(const char* key, const QStringList& choices, const QVariant& initial, const char* label) {
  ComponentField f = field(key, T::Choice, initial, label);
  f.choices = choices;
  return f;
}

// A key the runtime reads but the page does not show.
ComponentField hidden(const char* key, T type, const QVariant& initial) { return field(key, type, initial, ""); }

// A key a new record goes without; the page shows `shown` for it.
ComponentField optional(ComponentField f) {
  // Only initial is cleared; shown keeps the copy field() made. A new TextLabel therefore has no
  // BorderEnabled key, while the page shows its border as on.
  f.initial = QVariant();
  return f;
}

// Lets the two defaults differ: a new TextLabel is written with Offset 0.02, but a record without
// the key shows 0.1.
ComponentField shown_as(ComponentField f, const QVariant& shown) {
  f.shown = shown;
  return f;
}

ComponentField with_tip(ComponentField f, const char* tip) {
  f.tooltip = QString::fromLatin1(tip);
  return f;
}

// The reference starts as an empty string and the example goes into the placeholder alone. Decal
// uses this as it is, so its new records carry an empty AssetId; Sound wraps it in optional(), so
// its new records lack the key.
ComponentField asset(const char* placeholder) {
  ComponentField f = field("AssetId", T::Asset, QString(), "AssetID");
  f.placeholder = QString::fromLatin1(placeholder);
  return f;
}

// The key must name another field of the same kind. With negate the test is turned round: Angle
// shows only for "Spot", while Facing shows for whatever is not "Point", which includes a light
// type outside the offered choices.
ComponentField only_when(ComponentField f, const char* key, const char* value, bool negate = false) {
  f.when_key = QString::fromLatin1(key);
  f.when_values = {QString::fromLatin1(value)};
  f.when_not = negate;
  return f;
}

// Flags not set here keep the defaults of ComponentKind: no marker, not playable, no block needed,
// offered on the block menu. The modifiers below change one flag each, so their nesting order does
// not matter.
ComponentKind kind(const char* type, const char* short_name, int menu_id, const char* icon, QList<ComponentField> fields) {
  ComponentKind k;
  k.type = QString::fromLatin1(type);
  k.short_name = QString::fromLatin1(short_name);
  k.menu_id = menu_id;
  k.icon = QString::fromLatin1(icon);
  k.fields = std::move(fields);
  return k;
}

ComponentKind on_block(ComponentKind k) {
  k.needs_block = true;
  return k;
}

ComponentKind marked(ComponentKind k) {
  k.has_marker = true;
  return k;
}

ComponentKind playable(ComponentKind k) {
  k.plays = true;
  return k;
}

// The one modifier that clears a flag, because on_block_menu starts out true.
ComponentKind off_block_menu(ComponentKind k) {
  k.on_block_menu = false;
  return k;
}

// Position in the list decides the order, not the id: TouchDetector has 211 but stands between 206
// and 207. Ids must stay unique, since by_menu_id() returns the first match, and none may drop
// below FIRST_MENU_ID (203).
QList<ComponentKind> build() {
  const QVariantMap up{{"x", 0.0}, {"y", 1.0}, {"z", 0.0}};
  return {
      marked(kind("Light", "Light", 203, "light",
                  {choice("LightType", {"Point", "Spot"}, QStringLiteral("Point"), "Type"),
                   field("Range", T::Number, 10.0, "Range", 0.5, 200.0, 0.5),
                   field("Brightness", T::Number, 2.0, "Brightness", 0.0, 10.0, 0.1),
                   field("Color", T::Color, QStringLiteral("#FFFFFF"), "Color"),
                   only_when(field("Angle", T::Number, 89.0, "Angle", 1.0, 89.0, 1.0), "LightType", "Spot"),
                   only_when(choice("Facing", FACES, QStringLiteral("Top"), "Facing"), "LightType", "Point", true),
                   only_when(field("RotX", T::Number, 0.0, "Rot X", -90.0, 90.0, 1.0), "LightType", "Point", true),
                   only_when(field("RotY", T::Number, 0.0, "Rot Y", -180.0, 180.0, 1.0), "LightType", "Point", true)})),
      playable(kind("Sound", "Sound", 204, "sound",
           {hidden("Path", T::Text, QString()), optional(asset("astid:900001")),
            field("Volume", T::Number, 1.0, "Volume", 0.0, 1.0, 0.05),
            field("Range", T::Number, 30.0, "Range", 0.0, 500.0, 1.0), field("Enabled", T::Flag, true, "Enabled"),
            field("Looped", T::Flag, false, "Looped"), hidden("Playing", T::Flag, false)})),
      on_block(kind(
          "TextLabel", "Text", 205, "textlabel",
          {field("Text", T::Text, QStringLiteral("Text"), "Text"), choice("Face", FACES, QStringLiteral("Top"), "Face"),
           field("Color", T::Color, QStringLiteral("#FFFFFF"), "Color"),
           [] {
             // A lambda, as field() has no parameter for the stored keys. choices and stored pair
             // up by index, so "Handwritten" at index 3 is stored as "hand"; an entry added to one
             // list needs its partner at the same place in the other. The initial value is a
             // stored key, not a caption.
             ComponentField f = field("Font", T::Font, QStringLiteral("default"), "Font");
             f.choices = {"Default", "Mono", "Serif", "Handwritten", "Arial"};
             f.stored = {"default", "mono", "serif", "hand", "arial"};
             return f;
           }(),
           field("FontSize", T::Integer, 48, "Font Size", 8.0, 100000.0, 1.0), field("Bold", T::Flag, false, "Bold"),
           hidden("Italic", T::Flag, false),
           optional(choice("Align", {"Left", "Center", "Right"}, QStringLiteral("Center"), "Align")),
           with_tip(field("Stretch", T::Flag, false, "Stretch"),
                    "Stretch the text across the whole face width (may distort letters)"),
           with_tip(field("AutoScale", T::Flag, false, "AutoScale"), "Fit the text into the face, keeping letter proportions"),
           optional(field("BorderEnabled", T::Flag, true, "Border")),
           optional(field("BorderColor", T::Color, QStringLiteral("#000000"), "Border Color")),
           shown_as(field("Offset", T::Number, 0.02, "Offset", 0.0, 10.0, 0.05), 0.1),
           field("Rotation", T::Number, 0.0, "Rotation", -360.0, 360.0, 1.0),
           field("Visible", T::Flag, true, "Visible")})),
      on_block(kind("ClickDetector", "Click", 206, "clickdetector",
                    {field("LeftClick", T::Flag, true, "Left Click"), field("RightClick", T::Flag, true, "Right Click"),
                     field("WheelClick", T::Flag, false, "Wheel Click"),
                     field("MaxDistance", T::Number, 50.0, "Max Distance", 1.0, 500.0, 1.0)})),
      kind("TouchDetector", "Touch", 211, "clickdetector", {hidden("Enabled", T::Flag, true)}),
      on_block(kind("Decal", "Decal", 207, "decal",
                    {asset("astid:900002"), choice("Face", FACES, QStringLiteral("Front"), "Face"),
                     field("Size", T::Number, 1.0, "Size", 0.05, 1.0, 0.05), field("Stretch", T::Flag, true, "Stretch"),
                     field("Transparency", T::Number, 0.0, "Transparency", 0.0, 1.0, 0.05),
                     hidden("Offset", T::Number, 0.005), field("Visible", T::Flag, true, "Visible")})),
      kind("PhysicsMove", "Move", 208, "physicsmove",
           {field("LookVector", T::Direction, up, "Look", -100.0, 100.0, 0.01),
            field("Force", T::Number, 50.0, "Force", -100000.0, 100000.0, 0.5),
            field("Speed", T::Number, 10.0, "Speed", 0.0, 10000.0, 0.1), field("Enabled", T::Flag, true, "Enabled"),
            field("UseOwnDirection", T::Flag, false, "Use Own Direction"),
            optional(field("FollowRails", T::Flag, false, "Follow Rails")),
            optional(field("AntiGravity", T::Flag, false, "Anti Gravity")),
            optional(field("IgnoreWorld", T::Flag, false, "Ignore World")),
            optional(field("AlignToDirection", T::Flag, false, "Align To Direction"))}),
      kind("Weld", "Weld", 209, "weld",
           {field("C0", T::Reference, QString(), "C0 (attach to)"), field("C1", T::Reference, QString(), "C1 (attached)")}),
      off_block_menu(kind("Value", "Value", 210, "value",
                          {choice("ValueType", {"Bool", "Int", "String"}, QStringLiteral("Bool"), "Type"), [] {
                             // The initial false agrees with the initial ValueType "Bool";
                             // changing one default means changing the other.
                             ComponentField f = field("Value", T::Variant, false, "Value");
                             f.type_key = QStringLiteral("ValueType");
                             return f;
                           }()})),
  };
}

}  // namespace

// The pointer leads into this kind's own list, so it lasts only as long as the kind does and the
// list stays unchanged. Copy the kind and the copy has fields of its own.
const ComponentField* ComponentKind::field(const QString& key) const {
  for (const ComponentField& f : fields) {
    if (f.key == key) return &f;
  }
  return nullptr;
}

// A hidden field has an empty label and does not count, so TouchDetector, whose sole field is
// hidden, has no page.
bool ComponentKind::has_page() const {
  for (const ComponentField& f : fields) {
    if (!f.label.isEmpty()) return true;
  }
  return false;
}

namespace component_kinds {

// The first call runs build(), which reads FACES, so it must come after this file's globals are
// initialised.
const QList<ComponentKind>& all() {
  static const QList<ComponentKind> kinds = build();
  return kinds;
}

// The comparison is exact and case-sensitive: "Light" is found, "light" gives null.
const ComponentKind* find(const QString& type) {
  for (const ComponentKind& k : all()) {
    if (k.type == type) return &k;
  }
  return nullptr;
}

// 211 gives TouchDetector; 202 or 212 gives null, so a menu can pass ids of its own other items
// and test the result.
const ComponentKind* by_menu_id(int id) {
  for (const ComponentKind& k : all()) {
    if (k.menu_id == id) return &k;
  }
  return nullptr;
}

}  // namespace component_kinds
