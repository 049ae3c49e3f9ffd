/*
 * Makes the styled Qt widgets of the menu pages and hands them back without a parent, so the
 * caller must place each one in a layout or give it an owner. Nothing is remembered between calls:
 * state lives in the widgets and in the callbacks passed in. Captions and headings all go through
 * label, which fixes text format, pixel size and colour in one place. Plain and outlined buttons
 * share one style template, while sliders and combo boxes take their look from the shell's
 * stylesheet helpers. Starting values are set before the caller can connect to a widget, so
 * building a page sets off none of its handlers.
 */
#include "client/menu_page_kit.h"

#include "client/game_menu.h"
#include "engine/core/resources.h"
#include "shell/client_ui_kit.h"
#include "shell/stylesheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSlider>

namespace {

// Turns a colour into the form Qt style sheets read. Chaining arg works here because the inserted
// numbers can't contain a % marker of their own.
QString rgb(const engine::Color& c) {
  return QStringLiteral("rgb(%1, %2, %3)")
      .arg(engine::Color::to_byte(c.r))
      .arg(engine::Color::to_byte(c.g))
      .arg(engine::Color::to_byte(c.b));
}

// %1 is the text colour and %2 the alignment. Users fill both in a single arg call, so the text
// put in for one is not searched for the other.
const QString BUTTON_SHEET = QStringLiteral(
    "QPushButton { background: rgba(255, 255, 255, 0.06); color: %1; border: 1px solid rgba(255, 255, 255, 0.22);"
    " border-radius: 6px; padding: 0px 14px; text-align: %2; }"
    "QPushButton:hover { background: rgba(255, 255, 255, 0.14); }"
    "QPushButton:pressed { background: rgba(0, 0, 0, 0.2); }");

}  // namespace

QLabel* MenuPageKit::label(const QString& text, int size, const engine::Color& color) {
  auto* l = new QLabel(text);
  // Names and messages from elsewhere may pass through here. Left to itself, QLabel guesses the
  // format and could read a text with tags as rich text; this way "<b>" appears as typed.
  l->setTextFormat(Qt::PlainText);
  QFont f = l->font();
  // Sized in pixels and not points, so the font doesn't change with the screen's reported DPI.
  f.setPixelSize(size);
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(rgb(color)));
  return l;
}

QLabel* MenuPageKit::title(const QString& text, bool compact) {
  QLabel* l = label(text, compact ? 18 : 22, GameMenu::TEXT_COLOR);
  // Starts from the font label has just set, so the pixel size is kept and only the weight
  // changes.
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

QLabel* MenuPageKit::note(const QString& text) {
  QLabel* l = label(text, 11, GameMenu::MUTED_COLOR);
  l->setWordWrap(true);
  return l;
}

QWidget* MenuPageKit::field_row(const QString& caption, QWidget* field) {
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  QLabel* c = label(caption, 11, GameMenu::MUTED_COLOR);
  c->setWordWrap(true);
  // The fixed width lines up the fields of successive rows. A longer caption, such as the one for
  // address or code, wraps inside it, and the field takes the rest of the row.
  c->setFixedWidth(CAPTION_WIDTH);
  layout->addWidget(c);
  layout->addWidget(field, 1);
  return row;
}

// Only draws the state it is given; it neither reads nor changes whether the button is checked, so
// the caller must keep the two in step.
void MenuPageKit::show_switch(QPushButton* b, bool on) {
  b->setText(on ? QStringLiteral("ON") : QStringLiteral("OFF"));
  const QString color = on ? rgb(GameMenu::SWITCH_ON_COLOR) : QStringLiteral("rgb(140, 146, 142)");
  b->setStyleSheet(QStringLiteral("QPushButton { background: rgba(0, 0, 0, 0.25); color: %1; border: 1px solid %1;"
                                  " border-radius: 6px; font-weight: bold; }"
                                  "QPushButton:hover { background: rgba(255, 255, 255, 0.08); }")
                       .arg(color));
}

QWidget* MenuPageKit::switch_row(const QString& text, bool on, std::function<void(bool)> on_toggle,
                                 QPushButton** out_switch) {
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(label(text, 14, GameMenu::TEXT_COLOR), 1);
  auto* sw = new QPushButton();
  sw->setObjectName(text);
  sw->setCheckable(true);
  sw->setChecked(on);
  sw->setFocusPolicy(Qt::NoFocus);
  sw->setFixedSize(64, 30);
  // Drawn by hand because toggled is not connected yet. For the same reason a switch that starts
  // ON doesn't call on_toggle.
  show_switch(sw, on);
  // The new face is drawn before on_toggle runs. If the callback flips the switch back, the nested
  // signal draws last, so the face matches the final state.
  QObject::connect(sw, &QPushButton::toggled, sw, [sw, on_toggle](bool checked) {
    show_switch(sw, checked);
    if (on_toggle) on_toggle(checked);
  });
  layout->addWidget(sw);
  // Lets the caller add its own toggled listener, which runs after the one above; _page_main uses
  // this to hold the camera switch at OFF.
  if (out_switch) *out_switch = sw;
  return row;
}

void MenuPageKit::set_icon(QPushButton* b, const QString& file, int size) {
  const QString path = engine::Resources::path(QString::fromLatin1(GameMenu::ICON_FOLDER) + file);
  // With no file found the button keeps whatever icon it had.
  if (path.isEmpty()) return;
  b->setIcon(QIcon(path));
  b->setIconSize(QSize(size, size));
}

QPushButton* MenuPageKit::outline_button(const QString& text, const QString& icon, bool compact) {
  auto* b = new QPushButton();
  b->setObjectName(text);
  // The button has no text of its own, as the caption is a child label, so assistive tools need
  // the name set here.
  b->setAccessibleName(text);
  b->setFocusPolicy(Qt::NoFocus);
  b->setStyleSheet(BUTTON_SHEET.arg(rgb(GameMenu::TEXT_COLOR), QStringLiteral("left")));
  // The label, then its icon, from the left.
  auto* row = new QHBoxLayout(b);
  row->setContentsMargins(14, 0, 14, 0);
  row->setSpacing(8);
  QLabel* caption = label(text, compact ? 14 : 16, GameMenu::TEXT_COLOR);
  // Mouse events pass through to the button beneath, so caption and icon press and hover as one
  // surface with it.
  caption->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(caption);
  const QString path = engine::Resources::path(QString::fromLatin1(GameMenu::ICON_FOLDER) + icon);
  if (!path.isEmpty()) {
    auto* picture = new QLabel();
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setPixmap(QIcon(path).pixmap(20, 20));
    picture->setStyleSheet(QStringLiteral("QLabel { background: transparent; }"));
    row->addWidget(picture);
  }
  // Takes up the spare width, which keeps caption and icon together at the left.
  row->addStretch(1);
  if (compact) {
    b->setFixedHeight(40);
    // Expanding makes the button fill the row, in line with the empty alignment _page_main uses in
    // compact mode.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    b->setMinimumSize(290, 46);
    b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  }
  return b;
}

QPushButton* MenuPageKit::button(const QString& text, bool compact) {
  auto* b = new QPushButton(text);
  b->setObjectName(text);
  b->setFocusPolicy(Qt::NoFocus);
  QFont f = b->font();
  f.setPixelSize(compact ? 14 : 15);
  b->setFont(f);
  b->setFixedHeight(compact ? 36 : 40);
  b->setStyleSheet(BUTTON_SHEET.arg(rgb(GameMenu::TEXT_COLOR), QStringLiteral("center")));
  return b;
}

QWidget* MenuPageKit::foot(QPushButton* confirm, QPushButton* back) {
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 6, 0, 0);
  layout->setSpacing(10);
  // Equal stretch gives both buttons the same share of the width, whatever their texts.
  layout->addWidget(confirm, 1);
  layout->addWidget(back, 1);
  return row;
}

QSlider* MenuPageKit::slider(int lo, int hi, int step, int value) {
  auto* s = new QSlider(Qt::Horizontal);
  // The range must come before the value, because setValue clamps to the current range. A new
  // slider ends at 99, so a volume of 100 set first would be cut to 99.
  s->setRange(lo, hi);
  // The steps govern the wheel and clicks on the groove, not dragging, which can stop on any whole
  // number; the pages snap such values themselves.
  s->setSingleStep(step);
  s->setPageStep(step);
  s->setValue(value);
  s->setFocusPolicy(Qt::NoFocus);
  const StyleBox track = ClientUiKit::slider_track();
  const StyleBox fill = ClientUiKit::slider_fill();
  // The negative margins let the handle stand out 6 pixels above and below the 5 pixel groove,
  // which makes it 17 high and 16 wide.
  s->setStyleSheet(
      QStringLiteral("QSlider::groove:horizontal { %1 height: 5px; }\n"
                     "QSlider::sub-page:horizontal { %2 height: 5px; }\n"
                     "QSlider::handle:horizontal { background: %3; width: 16px; margin: -6px 0; border-radius: 8px; }")
          .arg(track.declarations(false), fill.declarations(false), Stylesheet::css(Stylesheet::BUTTON_TEXT)));
  return s;
}

QComboBox* MenuPageKit::combo() {
  auto* c = new QComboBox();
  c->setFocusPolicy(Qt::NoFocus);
  // A list view of its own, so the popup takes the item styles.
  c->setView(new QListView());
  // All six markers are filled in one arg call, so the inserted style text is not searched for
  // further markers.
  c->setStyleSheet(
      QStringLiteral("QComboBox { %1 color: %2; min-height: 30px; padding: 0px 10px; }\n"
                     "QComboBox:hover { %3 }\n"
                     "QComboBox QAbstractItemView { %4 color: %5; selection-background-color: %6; }")
          .arg(Stylesheet::button_normal().declarations(), Stylesheet::css(Stylesheet::BUTTON_TEXT),
               Stylesheet::button_hover().declarations(), Stylesheet::popup_menu_style().declarations(false),
               Stylesheet::css(Stylesheet::POPUP_TEXT_COLOR), Stylesheet::css(Stylesheet::POPUP_ITEM_HOVER)));
  return c;
}
