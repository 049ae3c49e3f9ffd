/*
 * Builds Qt controls in one look from the shared Stylesheet. Colours and frames come as StyleBox
 * values, the sheet functions turn them into rule text, and the factories mark a new control and
 * then apply that text to it. Text size goes through the widget's font and not through the sheets.
 * New controls have no parent, so the caller must place or delete them.
 */
#include "shell/client_ui_kit.h"

#include "engine/ui/outline_effect.h"
#include "shell/stylesheet.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Rules match only the control they are set on, not its children.
constexpr const char* KIT_PROP = "zv_kit";
// QLabel derives from QFrame, so a bare QFrame rule on a panel would also draw the panel's box
// around each label inside it. The property test keeps unmarked children out.
const QString kSel = QStringLiteral("[zv_kit=\"1\"]");

// Call this before setStyleSheet: Qt tests the property when it applies the sheet, and a later
// change shows only after the widget is polished again.
void mark(QWidget* w) { w->setProperty(KIT_PROP, QStringLiteral("1")); }

// Qt rejects a pixel size of zero or less, so such a value becomes 1.
void set_font_px(QWidget* w, int px) {
  QFont f = w->font();
  f.setPixelSize(std::max(1, px));
  w->setFont(f);
}

QString color_rule(const engine::Color& c) { return QStringLiteral("color: %1;").arg(Stylesheet::css(c)); }

// With Qt's automatic format a text such as "<b>x</b>" would turn into bold x; here the tags are
// shown as typed.
QLabel* plain_label(const QString& text) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

// Whoever restyles a panel with this sheet must also set its contents margins, as make_panel does.
QString ClientUiKit::panel_sheet(const StyleBox& style) {
  // The margins become the panel's contents margins, not padding.
  return style.rule(QStringLiteral("QFrame") + kSel, false);
}

// The states have equal weight in the sheet, so the later rule wins: pressed over hover, hover
// over focus. Focus repeats the normal box, and pressed names no text colour, so the hover colour
// stays while the mouse is over the button.
QString ClientUiKit::button_sheet(const StyleBox& normal, const StyleBox& hover, const StyleBox& pressed,
                                  const Color& text, const Color& text_hover) {
  const QString sel = QStringLiteral("QPushButton") + kSel;
  // One arg call with all the texts fills the places in a single pass, so a percent sign inside a
  // declaration is not taken for another place.
  return QStringLiteral("%1 { %2 %3 }\n%1:focus { %2 }\n%1:hover { %4 %5 }\n%1:pressed { %6 }")
      .arg(sel, normal.declarations(), color_rule(text), hover.declarations(), color_rule(text_hover),
           pressed.declarations());
}

QString ClientUiKit::edit_sheet(const StyleBox& normal, const StyleBox& focus, const Color& text) {
  const QString sel = QStringLiteral("QLineEdit") + kSel;
  return QStringLiteral("%1 { %2 %3 }\n%1:focus { %4 }").arg(sel, normal.declarations(), color_rule(text), focus.declarations());
}

// Changes a local copy of the popup style; the border goes and the padding is equal on all sides.
StyleBox ClientUiKit::menu_panel_style(int padding) {
  StyleBox s = Stylesheet::popup_window_style();
  s.set_border_width_all(0);
  s.set_content_margin_all(padding);
  return s;
}

// Alpha replaces the popup background's own opacity and does not scale it: 0 is clear, 1 is solid.
// The value is not clamped.
StyleBox ClientUiKit::hud_panel_style(double alpha, int padding) {
  StyleBox s = Stylesheet::popup_menu_style();
  s.set_border_width_all(0);
  s.bg.a = float(alpha);
  s.set_content_margin_all(padding);
  return s;
}

QFrame* ClientUiKit::make_panel(int min_width) {
  auto* panel = new QFrame();
  mark(panel);
  const StyleBox style = menu_panel_style();
  panel->setStyleSheet(panel_sheet(style));
  panel->setMinimumWidth(min_width);
  // The padding sits on the panel itself and the layout's own margins are zeroed below, or it
  // would count twice. With the default 14, a panel 420 wide leaves 420 - 28 = 392 for its
  // children.
  panel->setContentsMargins(int(style.margin_left), int(style.margin_top), int(style.margin_right),
                            int(style.margin_bottom));
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  // The style may give no shadow. Otherwise the panel takes ownership of the effect.
  if (auto* shadow = style.make_shadow_effect(panel)) panel->setGraphicsEffect(shadow);
  return panel;
}

// Can be called again on the same label to change its size or colour; a null label is ignored.
void ClientUiKit::style_overlay_label(QLabel* label, int size, const Color& color) {
  if (!label) return;
  set_font_px(label, size);
  label->setStyleSheet(QStringLiteral("QLabel { %1 background: transparent; }").arg(color_rule(color)));
  // A widget holds one graphics effect, and setting another deletes the old one. An outline from
  // an earlier call is therefore reused, while an effect of another kind is replaced.
  auto* outline = qobject_cast<engine::ui::OutlineEffect*>(label->graphicsEffect());
  if (!outline) {
    outline = new engine::ui::OutlineEffect(label);
    label->setGraphicsEffect(outline);
  }
  outline->set_color(Color(0.0f, 0.0f, 0.0f, 0.85f));
  outline->set_size(4);
  label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

QWidget* ClientUiKit::make_box(int separation) {
  auto* box = new QWidget();
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(separation);
  return box;
}

QLabel* ClientUiKit::make_title(const QString& text, int size) {
  QLabel* label = plain_label(text);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  set_font_px(label, size);
  label->setStyleSheet(QStringLiteral("QLabel { %1 }").arg(color_rule(Color(1, 1, 1))));
  return label;
}

QLabel* ClientUiKit::make_label(const QString& text, int size, const Color& color) {
  QLabel* label = plain_label(text);
  set_font_px(label, size);
  label->setStyleSheet(QStringLiteral("QLabel { %1 }").arg(color_rule(color)));
  return label;
}

// The minimum height is only a floor; a layout can still make the button taller.
QPushButton* ClientUiKit::make_button(const QString& text, int min_height) {
  auto* button = new QPushButton(text);
  mark(button);
  button->setMinimumHeight(min_height);
  button->setStyleSheet(button_sheet(Stylesheet::button_normal(), Stylesheet::button_hover(),
                                     Stylesheet::button_pressed(), Stylesheet::BUTTON_TEXT,
                                     Stylesheet::BUTTON_TEXT_HOVER));
  return button;
}

QLineEdit* ClientUiKit::make_edit(const QString& placeholder, bool secret) {
  auto* edit = new QLineEdit();
  mark(edit);
  edit->setPlaceholderText(placeholder);
  // Password mode only masks what is drawn; text() still returns what was typed.
  edit->setEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
  edit->setMinimumHeight(30);
  set_font_px(edit, 12);
  QPalette pal = edit->palette();
  pal.setColor(QPalette::Text, Stylesheet::BUTTON_TEXT.to_qcolor());
  // The sheet sets no separate placeholder colour, so the grey is given through the palette.
  pal.setColor(QPalette::PlaceholderText, Color(0.5f, 0.5f, 0.5f).to_qcolor());
  edit->setPalette(pal);
  edit->setStyleSheet(edit_sheet(Stylesheet::line_edit_normal(), Stylesheet::line_edit_focus(), Stylesheet::BUTTON_TEXT));
  return edit;
}

// The row becomes the parent of the edit. A null edit gives a row with the caption alone.
QWidget* ClientUiKit::make_field_row(const QString& caption, QWidget* edit, int caption_width) {
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  QLabel* label = make_label(caption, 12, Stylesheet::LABEL_COLOR);
  // Equal minimum widths line up the fields of stacked rows, as long as no caption needs more than
  // caption_width.
  label->setMinimumWidth(caption_width);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  layout->addWidget(label, 0, Qt::AlignVCenter);
  if (edit) {
    // The field takes all the width the caption leaves; its vertical policy stays as it was.
    edit->setSizePolicy(QSizePolicy::Expanding, edit->sizePolicy().verticalPolicy());
    layout->addWidget(edit, 1);
  }
  return row;
}

QWidget* ClientUiKit::make_spacer(int height) {
  auto* spacer = new QWidget();
  spacer->setMinimumHeight(height);
  // Clicks on the gap go to the widget beneath it.
  spacer->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  return spacer;
}

QFrame* ClientUiKit::make_separator() {
  auto* line = new QFrame();
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  return line;
}

// The two margins add up to the height, while the radius is halved as an integer: height 5 gives
// margins of 2.5 and 2.5 and a radius of 2.
StyleBox ClientUiKit::slider_track(int height) {
  StyleBox s;
  s.bg = Color(0.16f, 0.17f, 0.16f);
  s.border_color = Color(0.3f, 0.32f, 0.3f);
  s.set_border_width_all(1);
  s.set_corner_radius_all(height / 2);
  s.margin_top = s.margin_bottom = height / 2.0;
  return s;
}

// Has no border or margins of its own, so the thickness has to come from elsewhere, such as the
// track's margins.
StyleBox ClientUiKit::slider_fill() {
  StyleBox s;
  s.bg = Color(0.36f, 0.66f, 0.42f);
  s.set_corner_radius_all(3);
  return s;
}
