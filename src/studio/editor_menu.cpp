/*
 * Builds the Studio's menu bar and supplies the button, popup and icon factories that the ribbon
 * uses too. create_menus builds the bar, then the ribbon, and finally publishes the controls both
 * collected in _published. Items carry a numeric id in their action data; connect_id_pressed turns
 * a chosen action back into that id and passes it to a callback, which usually ends in an optional
 * call of host. Sizes are given in interface units and converted by px, so apply_ui_scale can size
 * the window's controls again at the current factor.
 */
#include "studio/editor_menu.h"
#include "studio/design_sizes.h"
#include "studio/online/studio_site.h"

#include "engine/core/console.h"
#include "engine/core/resources.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/font.h"
#include "engine/ui/windows.h"
#include "shell/stylesheet.h"
#include "shell/themed_sheet.h"
#include "studio/layout.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLayoutItem>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QToolButton>
#include <QUrl>
#include <QWidget>
#include <cmath>

using engine::print;

namespace {

QString css(const engine::Color& c) { return Stylesheet::css(c); }

// Removes every item and widget a row's layout holds.
void clear_row(QWidget* row) {
  if (!row || !row->layout()) return;
  QLayout* box = row->layout();
  while (QLayoutItem* item = box->takeAt(0)) {
    // Deleting a layout item does not delete its widget, so the widget is released separately.
    // deleteLater waits for the event loop, which lets a control finish a signal it may be
    // emitting.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
}

// An icon that never draws larger than size, whatever its user asks.
QIcon capped(const QIcon& icon, int size) {
  if (icon.isNull()) return icon;
  QIcon out;
  // The result holds a single pixmap, and QIcon does not enlarge pixmaps beyond their own size;
  // that is what enforces the cap.
  out.addPixmap(icon.pixmap(size, size));
  return out;
}

// Pixel sizes drawn from each SVG. They include POPUP_ICON (20) and TOOL_ICON (26) along with
// their doubles, 40 and 52, so these need no resampling.
constexpr int ICON_SIZES[] = {16, 20, 26, 32, 40, 52};

}  // namespace

EditorMenu::EditorMenu(Host h, QObject* parent) : QObject(parent), host(std::move(h)) {}

EditorMenu::~EditorMenu() = default;

// Multiplies by the frame's current factor, or by 1 when there is no frame. A height of 22 units
// at a factor of 1.25 gives 27.5 and rounds to 28.
int EditorMenu::_px(double units) const {
  Layout* frame = _layout();
  const double f = frame ? frame->content_factor() : 1.0;
  return int(std::lround(units * f));
}

std::function<int(double)> EditorMenu::px() const {
  // Captures this and reads the factor at each call instead of storing it, so one function gives
  // new sizes after a scale change. It must not be called after the menu is destroyed.
  return [this](double units) { return _px(units); };
}

void EditorMenu::apply_ui_scale() {
  // The bar and the ribbon were sized at the scale of their start.
  design_sizes::apply(engine::ui::Windows::main_window(), px());
}

QString EditorMenu::literal(const QString& text) {
  QString out = text;
  // "R&D" becomes "R&&D", which Qt displays as "R&D" with no mnemonic.
  return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

int EditorMenu::item_id(const QAction* action) {
  // Separators, submenu entries and actions without data have no id. This covers the disabled "(no
  // recent projects)" line, which is added without one.
  if (!action || action->isSeparator() || action->menu() || !action->data().isValid()) return -1;
  return action->data().toInt();
}

void EditorMenu::connect_id_pressed(QMenu* popup, QObject* context, std::function<void(int)> handler) {
  if (!popup) return;
  QPointer<QMenu> guard(popup);
  QObject::connect(popup, &QMenu::triggered, context, [guard, handler](QAction* action) {
    // Keeps submenu choices out. In the account popup, "Studio Window..." in the submenu has id 0,
    // as does "Log Out" in the popup itself; without this test, choosing the former would also log
    // the user out.
    if (!guard || !guard->actions().contains(action)) return;
    const int id = item_id(action);
    if (id >= 0) handler(id);
  });
}

// ---------------------------------------------------------------- factories

QIcon EditorMenu::load_icon(const QString& file_name) {
  const QString path = engine::Resources::path(QStringLiteral("icons/%1.svg").arg(file_name));
  // Yields a null icon for an empty name, an unknown file or an invalid SVG; callers test isNull
  // and go on without a picture.
  if (file_name.isEmpty() || path.isEmpty()) return QIcon();
  QSvgRenderer renderer(path);
  if (!renderer.isValid()) return QIcon();
  QIcon icon;
  for (int size : ICON_SIZES) {
    QPixmap pm(size, size);
    // A new QPixmap has undefined content, so it must be cleared before a drawing with transparent
    // parts goes on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, size, size));
    // The painter has to let go of the pixmap before the icon takes it.
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

// The id must be unique within its popup, since it is all a handler receives. accel is a key
// combined with its modifiers in one int, such as CTRL | Qt::Key_N; 0 means no shortcut.
void EditorMenu::add_menu_item(QMenu* popup, const QString& icon_name, const QString& label, int id, int accel) {
  if (!popup) return;
  QAction* action = popup->addAction(literal(label));
  action->setData(id);
  if (!icon_name.isEmpty()) {
    const QIcon icon = load_icon(icon_name);
    if (!icon.isNull()) action->setIcon(capped(icon, POPUP_ICON));
  }
  if (accel != 0) {
    action->setShortcut(QKeySequence(QKeyCombination::fromCombined(accel)));
    action->setShortcutVisibleInContextMenu(true);
    // A hidden popup's items take no keys; the button that owns the popup
    // stays visible, so the accelerator lives on it as well.
    QWidget* owner = popup->parentWidget();
    if (owner && !qobject_cast<QMenu*>(owner)) owner->addAction(action);
  }
}

// Returns a MenuBarButton behind the base type, with its popup already styled. _build_menu_bar
// casts the result back and depends on that.
QAbstractButton* EditorMenu::make_menu_button(const QString& label) {
  auto* button = new MenuBarButton(literal(label));
  design_sizes::fixed_height(button, MENU_BUTTON_H, px());
  design_sizes::font(button, MENU_FONT, px());
  // A click on the bar leaves the keyboard focus where it was, for example in a text field.
  button->setFocusPolicy(Qt::NoFocus);
  // Passes a function, not a finished sheet: the colours are read inside it, so each run uses the
  // values Stylesheet holds at that moment. The pressed rules come after the hover rules because
  // both match during a press and, at equal weight, the later one wins.
  themed_sheet::set(button, [] {
    const QString text = css(Stylesheet::BUTTON_TEXT), hover = css(Stylesheet::BUTTON_TEXT_HOVER);
    return Stylesheet::menu_button_style().rule(QStringLiteral("QPushButton")) +
           QStringLiteral(" QPushButton { color: %1; }").arg(text) +
           Stylesheet::menu_button_style(true).rule(QStringLiteral(" QPushButton:hover")) +
           QStringLiteral(" QPushButton:hover { color: %1; }").arg(hover) +
           Stylesheet::menu_button_style(false, true).rule(QStringLiteral(" QPushButton:pressed")) +
           QStringLiteral(" QPushButton:pressed { color: %1; }").arg(hover);
  });
  style_popup_menu(button->get_popup());
  return button;
}

void EditorMenu::style_popup_menu(QMenu* popup) {
  if (!popup) return;
  // Also built by a function, for the same reason as the bar button's sheet. The separator height
  // is at least 1 pixel, so a theme thickness of 0 still leaves a visible line.
  themed_sheet::set(popup, [] {
    const LineStyle sep = Stylesheet::popup_separator();
    const QString text = css(Stylesheet::POPUP_TEXT_COLOR);
    return Stylesheet::popup_menu_style().rule(QStringLiteral("QMenu")) +
          QStringLiteral(" QMenu { color: %1; icon-size: %2px; padding: 2px; }").arg(text).arg(POPUP_ICON) +
          Stylesheet::popup_item_normal().rule(QStringLiteral(" QMenu::item"), false) +
          QStringLiteral(" QMenu::item { color: %1; padding: 4px 18px 4px 8px; }").arg(text) +
          Stylesheet::popup_item_hover().rule(QStringLiteral(" QMenu::item:selected"), false) +
          QStringLiteral(" QMenu::item:selected { color: %1; }").arg(css(Stylesheet::POPUP_TEXT_HOVER)) +
          Stylesheet::popup_item_pressed().rule(QStringLiteral(" QMenu::item:pressed"), false) +
          QStringLiteral(" QMenu::item:disabled { color: %1; }").arg(css(engine::Color(0.45f, 0.45f, 0.45f))) +
          QStringLiteral(" QMenu::separator { height: %1px; background: %2; margin: 3px 4px; }")
              .arg(std::max(sep.thickness, 1))
              .arg(css(sep.color));
  });
}

// ---------------------------------------------------------------- build

void EditorMenu::create_menus() {
  Layout* frame = _layout();
  // Both rows must exist or neither is built; the two builders use _layout() without testing it
  // again.
  if (!frame || !frame->top_bar_container || !frame->tool_bar_container) return;
  _build_menu_bar();
  _build_ribbon();
  // Comes last because the builders only append to _published; before this call the host has
  // received no control.
  _store_metadata();
}

void EditorMenu::_build_menu_bar() {
  QWidget* row = _layout()->top_bar_container;
  clear_row(row);
  auto* box = qobject_cast<QHBoxLayout*>(row->layout());
  // Without a horizontal layout in the row, the bar stays unbuilt and _bar_built stays false.
  if (!box) return;
  // The gap before the account button stretches: the row spans the bar.
  box->setAlignment(Qt::Alignment());
  _bar_buttons.clear();

  auto bar_button = [this](const QString& label) {
    auto* b = static_cast<MenuBarButton*>(make_menu_button(label));
    // Hands over the address of the member list, so buttons appended later belong to the same row.
    b->set_row(&_bar_buttons);
    _bar_buttons << b;
    return b;
  };

  MenuBarButton* file = bar_button(QStringLiteral("File"));
  QMenu* fp = file->get_popup();
  // Ids identify items regardless of label or position and may have gaps: this popup uses 0, 1, 3,
  // 4 and 6.
  add_menu_item(fp, QStringLiteral("add"), QStringLiteral("New Project"), 0, CTRL | Qt::Key_N);
  add_menu_item(fp, QStringLiteral("open"), QStringLiteral("Open Project..."), 1, CTRL | Qt::Key_O);
  fp->addSeparator();
  add_menu_item(fp, QStringLiteral("save"), QStringLiteral("Save Project"), 3, CTRL | Qt::Key_S);
  add_menu_item(fp, QStringLiteral("save"), QStringLiteral("Save Project As..."), 4, CTRL | Qt::SHIFT | Qt::Key_S);
  fp->addSeparator();
  // The parent is the File popup, itself a QMenu, so add_menu_item would not look for a button to
  // carry shortcuts of these entries.
  _recent_menu = new QMenu(QStringLiteral("Recent Projects"), fp);
  style_popup_menu(_recent_menu);
  fp->addMenu(_recent_menu);
  fp->addSeparator();
  add_menu_item(fp, QString(), QStringLiteral("Exit"), 6);
  // Refills the submenu each time File opens, so changes to the list need no menu update of their
  // own. An entry's id is its index in _recent_projects.
  connect(fp, &QMenu::aboutToShow, this, [this] { rebuild_recent_menu(); });
  connect_id_pressed(_recent_menu, this, [this](int id) { on_recent_project_pressed(id); });

  MenuBarButton* edit = bar_button(QStringLiteral("Edit"));
  QMenu* ep = edit->get_popup();
  add_menu_item(ep, QStringLiteral("undo"), QStringLiteral("Undo"), 0, CTRL | Qt::Key_Z);
  add_menu_item(ep, QStringLiteral("redo"), QStringLiteral("Redo"), 1, CTRL | Qt::Key_Y);
  ep->addSeparator();
  add_menu_item(ep, QString(), QStringLiteral("Settings..."), 10);

  MenuBarButton* test = bar_button(QStringLiteral("Test/Debug"));
  QMenu* tp = test->get_popup();
  add_menu_item(tp, QStringLiteral("play"), QStringLiteral("Play Game"), 0, Qt::Key_F5);
  add_menu_item(tp, QString(), QStringLiteral("Output"), 1);

  MenuBarButton* cosmetics = bar_button(QStringLiteral("Cosmetics"));
  cosmetics->setToolTip(QStringLiteral("Mannequin and custom accessory publishing"));
  QMenu* cp = cosmetics->get_popup();
  add_menu_item(cp, QString(), QStringLiteral("Mannequin"), 0);
  // Addresses the item just added, so it has to follow that call directly.
  cp->actions().last()->setCheckable(true);
  add_menu_item(cp, QString(), QStringLiteral("Publish Accessory..."), 1);
  // Gives the host the popup just before it appears, in time to bring items such as the Mannequin
  // tick up to date.
  connect(cp, &QMenu::aboutToShow, this, [this, cp] {
    if (host.cosmetics_menu_opens) host.cosmetics_menu_opens(cp);
  });
  connect_id_pressed(cp, this, [this](int id) {
    if (host.cosmetics_item) host.cosmetics_item(id);
  });

  MenuBarButton* account = bar_button(QString::fromUtf8(ACCOUNT_INITIAL));
  account->setToolTip(QStringLiteral("Account, Raru Vivudi and Studio menu"));
  _account_btn = account;
  _account_popup = account->get_popup();
  // Must remain the first action of this popup: update_account_button enables and disables it by
  // position.
  add_menu_item(_account_popup, QStringLiteral("remove"), QStringLiteral("Log Out"), 0);
  // Nobody is signed in until the Studio window says otherwise.
  _account_popup->actions().last()->setEnabled(false);
  add_menu_item(_account_popup, QStringLiteral("save"), QStringLiteral("Raru Vivudi..."), 1);
  _account_studio_menu = new QMenu(QStringLiteral("Menu"), _account_popup);
  style_popup_menu(_account_studio_menu);
  _account_popup->addMenu(_account_studio_menu);
  add_menu_item(_account_studio_menu, QStringLiteral("folder"), QStringLiteral("Studio Window..."), 0);
  _account_studio_menu->addSeparator();
  add_menu_item(_account_studio_menu, QStringLiteral("save"), QStringLiteral("Publish Current Project..."), 1);
  add_menu_item(_account_studio_menu, QStringLiteral("open"), QStringLiteral("New Game..."), 2);
  _account_studio_menu->addSeparator();
  add_menu_item(_account_studio_menu, QString(), QStringLiteral("Open ") + _studio_site_host(), 3);
  // The popup and its submenu are connected separately because their ids overlap; 0 and 1 mean
  // different things in each.
  connect_id_pressed(_account_popup, this, [this](int id) { _on_account_popup_id(id); });
  connect_id_pressed(_account_studio_menu, this, [this](int id) {
    if (host.studio_item) host.studio_item(id);
  });

  for (MenuBarButton* b : {file, edit, test, cosmetics}) box->addWidget(b);
  // The stretch takes up the free width and pushes the account button to the far end of the row.
  box->addStretch(1);
  box->addWidget(account);

  // File, Edit and Test/Debug get no id handler here; they are handed out under these keys, and
  // their popups are reachable from the buttons.
  _published << qMakePair(QStringLiteral("file_btn"), QPointer<QObject>(file))
             << qMakePair(QStringLiteral("edit_btn"), QPointer<QObject>(edit))
             << qMakePair(QStringLiteral("test_btn"), QPointer<QObject>(test));
  _bar_built = true;
}

QString EditorMenu::_studio_site_host() const {
  // The site the account window opens.
  const QString site = StudioSite::current();
  const QString host = QUrl(site).host();
  // A site text without a scheme is parsed by QUrl as a path and has an empty host; the menu then
  // shows the whole text.
  return host.isEmpty() ? site : host;
}
void EditorMenu::_store_metadata() {
  for (const auto& [key, object] : _published) {
    // A QPointer turns null once its control is destroyed, so dead controls are skipped.
    if (object && host.publish) host.publish(key, object.data());
  }
}

// ---------------------------------------------------------------- account

void EditorMenu::update_account_button(bool logged, const QString& username) {
  if (!_account_btn) return;
  // The name counts only when logged in. A blank name such as "  " trims to nothing and shows as
  // "Account"; logged out, the button reads "Sign in" whatever username holds.
  QString label = logged ? username.trimmed() : QString();
  if (label.isEmpty()) label = logged ? QStringLiteral("Account") : QStringLiteral("Sign in");
  _account_btn->setText(literal(label) + QStringLiteral(" ▾"));
  if (_account_popup && !_account_popup->actions().isEmpty()) _account_popup->actions().first()->setEnabled(logged);
}

void EditorMenu::_on_account_popup_id(int id) {
  if (id == 0) {
    if (host.log_out) host.log_out();
  } else if (id == 1) {
    if (host.team_window) host.team_window();
  }
}

// ---------------------------------------------------------------- tooltips

void EditorMenu::apply_tooltip_theme() {
  QWidget* window = engine::ui::Windows::main_window();
  if (!host.layout || !window) return;
  const QString rule = QStringLiteral(
                           "QToolTip { background-color: %1; color: %2; border: 1px solid %3; border-radius: 0px; "
                           "padding: 4px 6px 4px 6px; font-size: 11px; opacity: 255; }")
                           .arg(css(engine::Color(0.1f, 0.1f, 0.11f)), css(engine::Color(1.0f, 1.0f, 1.0f)),
                                css(engine::Color(0.34f, 0.34f, 0.37f)));
  QString sheet = window->styleSheet();
  // The colours are constants, so the rule is the same text on every call and is appended just
  // once. Existing rules of the window are kept, and a repeated call avoids setting the sheet and
  // restyling the window.
  if (!sheet.contains(rule)) {
    if (!sheet.isEmpty()) sheet += QLatin1Char('\n');
    window->setStyleSheet(sheet + rule);
  }
  print(QStringLiteral("💬 Tooltip theme applied (square, opaque)"));
}
