// The Client menu's settings overlay (every change applies and saves at once)
// and signing out.

#include "client/client_api.h"
#include "client/client_menu.h"
#include "client/client_session.h"
#include "engine/ui/backdrop.h"
#include "engine/ui/windows.h"
#include "shell/client_ui_kit.h"
#include "shell/discord_presence.h"
#include "shell/settings.h"
#include "shell/snap_check.h"
#include "shell/stylesheet.h"
#include "shell/ui_scale.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace {

QString slider_sheet() {
  StyleBox track = ClientUiKit::slider_track();
  const StyleBox fill = ClientUiKit::slider_fill();
  return QStringLiteral(
             "QSlider::groove:horizontal { %1 height: 5px; }\n"
             "QSlider::sub-page:horizontal { %2 height: 5px; }\n"
             "QSlider::handle:horizontal { background: %3; width: 14px; margin: -5px 0; border-radius: 7px; }")
      .arg(track.declarations(false), fill.declarations(false), Stylesheet::css(Stylesheet::BUTTON_TEXT));
}

QString combo_sheet() {
  return QStringLiteral(
             "QComboBox { %1 color: %2; min-height: 26px; }\n"
             "QComboBox:hover { %3 }\n"
             "QComboBox QAbstractItemView { %4 color: %5; selection-background-color: %6; }")
      .arg(Stylesheet::button_normal().declarations(), Stylesheet::css(Stylesheet::BUTTON_TEXT),
           Stylesheet::button_hover().declarations(), Stylesheet::popup_menu_style().declarations(false),
           Stylesheet::css(Stylesheet::POPUP_TEXT_COLOR), Stylesheet::css(Stylesheet::POPUP_ITEM_HOVER));
}

// The range must be set before the value, because QSlider clamps to the range it has: with Qt's
// default of 0 to 99, a value of 300 would become 99. Callers connect valueChanged later, so this
// first value writes no setting.
QSlider* make_slider(int lo, int hi, int step, int value, const QString& name) {
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setObjectName(name);
  slider->setRange(lo, hi);
  slider->setSingleStep(step);
  slider->setPageStep(step);
  slider->setValue(value);
  slider->setStyleSheet(slider_sheet());
  return slider;
}

// Sliders of step 5 settle on whole steps.
int snapped(int value, int lo, int step) { return lo + int(std::lround(double(value - lo) / step)) * step; }

// The label gets the stretch, so the check box keeps its own width and the text takes the rest of
// the row.
QWidget* check_row(SnapCheck* check, const QString& text) {
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(check);
  layout->addWidget(ClientUiKit::make_label(text, 12, Stylesheet::LABEL_COLOR), 1);
  return row;
}

}  // namespace

int Client::scale_index_for(double stored) {
  if (stored < 0.0) return 0;
  int best = 1;
  for (int i = 2; i < int(UI_SCALE_VALUES.size()); ++i) {
    // Strictly nearer only: the first entry wins a tie.
    if (std::abs(UI_SCALE_VALUES[size_t(i)] - stored) < std::abs(UI_SCALE_VALUES[size_t(best)] - stored)) best = i;
  }
  return best;
}

// Builds the overlay anew at each opening, so the controls start from the current settings and
// sign-in state. Does nothing when an overlay is already open or there is no screen to put it on.
// Controls get their values first and are connected afterwards, so opening the overlay saves
// nothing.
void Client::_open_settings() {
  if (_settings || !_screen) return;
  auto* overlay = new engine::ui::Backdrop(_screen, engine::Color(0.0f, 0.0f, 0.0f, 0.55f));
  overlay->setObjectName(QStringLiteral("SettingsOverlay"));
  overlay->setGeometry(_screen->rect());
  auto* center = new QVBoxLayout(overlay);
  center->setContentsMargins(0, 16, 0, 16);
  auto* scroll = new QScrollArea();
  scroll->setObjectName(QStringLiteral("SettingsPanel"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  center->addWidget(scroll, 0, Qt::AlignHCenter);

  QFrame* panel = ClientUiKit::make_panel(COLUMN_MIN_WIDTH - 40);
  // Relies on make_panel giving its panel a QVBoxLayout; with another layout type the cast yields
  // null and the next line would crash.
  auto* box = qobject_cast<QVBoxLayout*>(panel->layout());
  box->setSpacing(8);
  box->addWidget(ClientUiKit::make_title(QStringLiteral("Settings"), 18));

  box->addWidget(ClientUiKit::make_label(QStringLiteral("Sound"), 14, Stylesheet::LABEL_COLOR));
  // Rounded, not truncated: 0.29 * 100.0 is slightly below 29 in floating point and a plain cast
  // would show 28%.
  const int volume = int(std::lround(Settings::get_master_volume() * 100.0));
  QSlider* volume_slider = make_slider(0, 100, 1, volume, QStringLiteral("VolumeSlider"));
  QLabel* volume_label = ClientUiKit::make_label(QStringLiteral("Master volume: %1%").arg(volume), 12, NEUTRAL_GREY);
  volume_label->setObjectName(QStringLiteral("VolumeLabel"));
  box->addWidget(volume_slider);
  box->addWidget(volume_label);

  box->addWidget(ClientUiKit::make_label(QStringLiteral("Display"), 14, Stylesheet::LABEL_COLOR));
  auto* scale = new QComboBox();
  scale->setObjectName(QStringLiteral("ScaleChoice"));
  scale->addItems(UI_SCALE_NAMES);
  scale->setCurrentIndex(scale_index_for(Settings::ui_scale));
  scale->setStyleSheet(combo_sheet());
  box->addWidget(scale);

  box->addWidget(ClientUiKit::make_label(QStringLiteral("Camera"), 14, Stylesheet::LABEL_COLOR));
  // The stored value is moved onto the slider's grid, which starts at 10: 0.93 becomes 93, then 10
  // + round(83 / 5) * 5 = 95. The setting itself keeps 0.93 until the slider is moved.
  const int sensitivity = snapped(int(std::lround(Settings::get_camera_sensitivity() * 100.0)), 10, 5);
  QSlider* sens_slider = make_slider(10, 300, 5, sensitivity, QStringLiteral("SensitivitySlider"));
  QLabel* sens_label = ClientUiKit::make_label(QStringLiteral("Sensitivity: %1%").arg(sensitivity), 12, NEUTRAL_GREY);
  sens_label->setObjectName(QStringLiteral("SensitivityLabel"));
  box->addWidget(sens_slider);
  box->addWidget(sens_label);

  auto* invert_x = new SnapCheck();
  invert_x->setObjectName(QStringLiteral("InvertX"));
  invert_x->set_checked(Settings::get_camera_invert_x());
  auto* invert_y = new SnapCheck();
  invert_y->setObjectName(QStringLiteral("InvertY"));
  invert_y->set_checked(Settings::get_camera_invert_y());
  auto* presence = new SnapCheck();
  presence->setObjectName(QStringLiteral("PresenceCheck"));
  presence->set_checked(Settings::get_discord_presence());
  box->addWidget(check_row(invert_x, QStringLiteral("Invert horizontal axis")));
  box->addWidget(check_row(invert_y, QStringLiteral("Invert vertical axis")));
  box->addWidget(check_row(presence, QStringLiteral("Show activity in Discord")));

  // The account section exists only for a signed-in player, so the sign-out button cannot appear
  // without an account to leave.
  if (_session && _session->is_signed_in()) {
    box->addWidget(ClientUiKit::make_label(QStringLiteral("Account"), 14, Stylesheet::LABEL_COLOR));
    QPushButton* sign_out = ClientUiKit::make_button(QStringLiteral("Sign out"));
    sign_out->setObjectName(QStringLiteral("SignOutButton"));
    connect(sign_out, &QPushButton::clicked, this, [this] { _sign_out(); });
    box->addWidget(sign_out);
  }
  QPushButton* close = ClientUiKit::make_button(QStringLiteral("Close"));
  close->setObjectName(QStringLiteral("CloseSettings"));
  box->addWidget(close);
  scroll->setWidget(panel);

  // The label is captured as a plain pointer; label and slider sit in the same panel and are
  // destroyed together. The slider counts in percent and the setting in fractions, so 35 is stored
  // as 0.35.
  connect(volume_slider, &QSlider::valueChanged, this, [volume_label](int v) {
    Settings::set_master_volume(v / 100.0);
    volume_label->setText(QStringLiteral("Master volume: %1%").arg(v));
  });
  connect(scale, &QComboBox::currentIndexChanged, this, [](int i) {
    // QComboBox reports -1 when nothing is selected; the clamp turns that into row 0 instead of an
    // index outside the list.
    const int index = std::clamp(i, 0, int(UI_SCALE_VALUES.size()) - 1);
    Settings::set_ui_scale(UI_SCALE_VALUES[size_t(index)]);
    // The scale is read back from Settings after storing, so what gets applied is what
    // get_ui_scale() makes of the choice, not the raw list entry.
    Settings::apply_window_scale(Settings::get_ui_scale());
    if (QWidget* root = engine::ui::Windows::main_window()) UIScale::apply_windows(root, Settings::get_ui_scale());
  });
  connect(sens_slider, &QSlider::valueChanged, this, [sens_label](int v) {
    Settings::set_camera_sensitivity(v / 100.0);
    sens_label->setText(QStringLiteral("Sensitivity: %1%").arg(v));
  });
  connect(invert_x, &SnapCheck::toggled, this, [](bool on) { Settings::set_camera_invert_x(on); });
  connect(invert_y, &SnapCheck::toggled, this, [](bool on) { Settings::set_camera_invert_y(on); });
  connect(presence, &SnapCheck::toggled, this, [this](bool on) {
    Settings::set_discord_presence(on);
    // The setting is stored before the presence object is told to apply it; without such an object
    // the choice is only saved.
    if (_presence) _presence->apply_settings();
  });
  connect(close, &QPushButton::clicked, this, [this] { _close_settings(); });

  // Set before the fitting call so that the overlay can already be found through the member. It
  // also makes a second _open_settings return at once.
  _settings = overlay;
  _fit_column();
  overlay->show();
  overlay->raise();
}

// Harmless when nothing is open. The member is cleared first, so a call arriving during the
// teardown returns early and a new overlay can be opened right away.
void Client::_close_settings() {
  if (!_settings) return;
  QWidget* overlay = _settings;
  _settings = nullptr;
  overlay->hide();
  // Detaching takes the overlay out of the screen's children now, although the object lives until
  // the event loop runs again.
  overlay->setParent(nullptr);
  // Deletion has to wait: the call may come from the clicked signal of a button inside this
  // overlay, and deleting that button during its own signal would crash.
  overlay->deleteLater();
}

// The order matters. Running requests are cancelled first, the token is revoked while the session
// still holds it, and only then are token and name cleared and the signed-out state saved.
void Client::_sign_out() {
  if (!_session) return;
  _api->cancel();
  _session->revoke_sign_in();
  _session->token.clear();
  _session->username.clear();
  _session->save_config();
  if (_password_field) _password_field->clear();
  _close_settings();
  // A cancelled request may have left the menu marked as busy, which is reset before the sign-in
  // form comes back.
  _busy = false;
  _require_sign_in();
  // Set after _require_sign_in, so this text is the one that remains if that call writes a status
  // of its own.
  _set_sign_in_status(QStringLiteral("Signed out. Enter your username and password."), NEUTRAL_GREY);
}
