/*
 * Builds the widgets and style sheets shared by the online windows, so that colours, fonts and
 * sizes are set in one place. Buttons and labels are created without a parent and get one when a
 * layout takes them. A form is made in two steps: make_game_form() lays out the window and its
 * fields, the caller adds rows to the returned box, and finish_game_form() closes it with the
 * status line and the buttons.
 */
#include "studio/online/studio_ui_style.h"

#include "engine/ui/windows.h"
#include "shell/stylesheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace studio_ui_style {

namespace {

constexpr const char* PRIMARY_PROP = "zv_primary";

QString primary_sheet() {
  const QString white = Stylesheet::css(engine::Color(1.0f, 1.0f, 1.0f));
  // The four colours go in with one arg() call, in the order background, border, text, hover.
  return QStringLiteral(
             "QPushButton { background-color: %1; border: 1px solid %2; border-radius: 0px; color: %3; "
             "padding: 2px 10px; }\n"
             "QPushButton:hover { background-color: %4; }\n"
             "QPushButton:disabled { color: rgba(255, 255, 255, 130); }")
      .arg(Stylesheet::css(PRIMARY_BG), Stylesheet::css(PRIMARY_BORDER), white, Stylesheet::css(PRIMARY_HOVER));
}

QString plain_sheet() {
  const QString white = Stylesheet::css(engine::Color(1.0f, 1.0f, 1.0f));
  // The text colour and padding come after the kit's rules because, between rules of equal weight,
  // the later one wins in a Qt style sheet. Hover and pressed get their own colour rule, as a rule
  // with a state outweighs the plain one.
  return Stylesheet::button_normal().rule(QStringLiteral("QPushButton")) +
         Stylesheet::button_hover().rule(QStringLiteral("QPushButton:hover")) +
         Stylesheet::button_pressed().rule(QStringLiteral("QPushButton:pressed")) +
         QStringLiteral("\nQPushButton { color: %1; padding: 2px 10px; }\n"
                        "QPushButton:hover, QPushButton:pressed { color: %2; }\n"
                        "QPushButton:disabled { color: rgba(160, 160, 160, 160); }")
             .arg(Stylesheet::css(Stylesheet::BUTTON_TEXT), white);
}

}  // namespace

QPushButton* make_button(const QString& text, bool primary, const QString& tooltip) {
  auto* b = new QPushButton(text);
  b->setMinimumHeight(BUTTON_MIN_H);
  // Without focus, a click leaves the keyboard in the text field being edited. With auto-default
  // off, Enter in a dialog does not press the button.
  b->setFocusPolicy(Qt::NoFocus);
  b->setAutoDefault(false);
  QFont f = b->font();
  f.setPixelSize(BUTTON_FONT_PX);
  b->setFont(f);
  if (!tooltip.isEmpty()) b->setToolTip(tooltip);
  set_primary(b, primary);
  return b;
}

void set_primary(QPushButton* button, bool primary) {
  if (!button) return;
  button->setProperty(PRIMARY_PROP, primary);
  // Replaces the whole sheet, so the same button can be switched between the two looks at any
  // time, as a tab row needs.
  button->setStyleSheet(primary ? primary_sheet() : plain_sheet());
}

QLabel* make_label(const QString& text, const engine::Color& color, int px) {
  auto* l = new QLabel(text);
  // Plain text keeps markup inside a name or message from being interpreted: "<b>x</b>" is shown
  // as typed.
  l->setTextFormat(Qt::PlainText);
  if (px > 0) {
    QFont f = l->font();
    f.setPixelSize(px);
    l->setFont(f);
  }
  set_label_color(l, color);
  return l;
}

void set_label_color(QLabel* label, const engine::Color& color) {
  if (!label) return;
  label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(Stylesheet::css(color)));
  label->setProperty("zv_color", Stylesheet::css(color));
}

QString window_sheet(const QString& object_name) {
  const QString text = Stylesheet::css(Stylesheet::BUTTON_TEXT);
  // The panel rule is tied to the object name, so it styles the window itself and not the widgets
  // inside it. The name given here must equal the window's objectName or the rule matches nothing.
  return Stylesheet::panel_style().rule(QStringLiteral("#") + object_name, false) +
         Stylesheet::line_edit_normal().rule(QStringLiteral(" QLineEdit, QPlainTextEdit")) +
         Stylesheet::line_edit_focus().rule(QStringLiteral(" QLineEdit:focus, QPlainTextEdit:focus")) +
         QStringLiteral(" QLineEdit, QPlainTextEdit { color: %1; }\n QScrollArea { background: transparent; border: 0px; }")
             .arg(text);
}

QString card_sheet(const QString& object_name) {
  return QStringLiteral("#%1 { background-color: %2; border: 1px solid %3; border-radius: 0px; }")
      .arg(object_name, Stylesheet::css(CARD_BG), Stylesheet::css(CARD_BORDER));
}

quint32 stable_hash(const QString& text) {
  quint32 h = 2166136261u;
  for (const char c : text.toUtf8()) {
    // The cast keeps bytes above 127 from being sign-extended into the upper bits. The product
    // wraps at 32 bits by design; "a" gives 0xE40C292C.
    h ^= quint8(c);
    h *= 16777619u;
  }
  return h;
}

QWidget* make_window(QWidget* parent, const QString& object_name, const QString& title, const QSize& min_size) {
  auto* w = new QWidget(parent, Qt::Window);
  w->setObjectName(object_name);
  w->setWindowTitle(title);
  // Asks Qt to paint the styled background for this bare QWidget, which the panel rule from
  // window_sheet() relies on.
  w->setAttribute(Qt::WA_StyledBackground);
  w->setStyleSheet(window_sheet(object_name));
  w->setMinimumSize(min_size);
  return w;
}

void show_centred(QWidget* window, int width, int height) {
  if (!window) return;
  window->resize(width, height);
  QWidget* main = engine::ui::Windows::main_window();
  QRect area;
  if (main && main->isVisible()) area = main->frameGeometry();
  else if (QScreen* screen = engine::ui::Windows::screen_of(main)) area = screen->availableGeometry();
  // Half the size is taken off the centre to get the top-left corner. For a main window at (100,
  // 100) of 1000 x 800 and a form of 600 x 400, the centre is (599, 499) and the form goes to
  // (299, 299). With no area known, the window is shown without being moved.
  if (!area.isNull()) window->move(area.center() - QPoint(width / 2, height / 2));
  window->show();
  window->raise();
  window->activateWindow();
}

GameForm make_game_form(QWidget* parent, const QString& object_name, const QString& title, const QSize& min_size,
                        const QString& heading, const QString& hint, int description_height) {
  GameForm f;
  f.window = make_window(parent, object_name, title, min_size);
  f.box = new QVBoxLayout(f.window);
  f.box->setContentsMargins(16, 14, 16, 14);
  f.box->setSpacing(8);
  f.box->addWidget(make_label(heading, FORM_HEADING, 16));
  QLabel* hint_label = make_label(hint, FORM_TEXT, 12);
  hint_label->setWordWrap(true);
  f.box->addWidget(hint_label);
  f.box->addWidget(make_label(QStringLiteral("Name"), FORM_TEXT, 12));
  f.name = new QLineEdit();
  f.name->setPlaceholderText(QStringLiteral("Game name"));
  f.name->setProperty("is_rename_field", true);
  f.box->addWidget(f.name);
  f.box->addWidget(make_label(QStringLiteral("Description"), FORM_TEXT, 12));
  f.description = new QPlainTextEdit();
  f.description->setFixedHeight(description_height);
  f.box->addWidget(f.description);
  return f;
}

// Call it once, after the caller's own rows: the stretch added here takes the spare height and
// pushes the buttons to the bottom. The layout gives the buttons their parent, and the returned
// label is where the caller writes its messages.
QLabel* finish_game_form(const GameForm& form, const QList<QPushButton*>& buttons) {
  QLabel* status = make_label(QString(), FORM_STATUS, 12);
  status->setWordWrap(true);
  form.box->addWidget(status);
  form.box->addStretch(1);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  QPushButton* cancel = make_button(QStringLiteral("Cancel"));
  row->addWidget(cancel);
  for (QPushButton* b : buttons) row->addWidget(b);
  form.box->addLayout(row);
  // Hiding keeps the form and its typed text; nothing is destroyed.
  QObject::connect(cancel, &QPushButton::clicked, form.window, &QWidget::hide);
  return status;
}

}  // namespace studio_ui_style
