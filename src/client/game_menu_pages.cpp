// The Main, Sound, Display and Camera pages of the in-game menu. Every change
// is stored (and the settings file saved) at once.

#include "client/game_menu.h"
#include "client/menu_page_kit.h"
#include "client/menu_root.h"
#include "engine/ui/windows.h"
#include "shell/settings.h"
#include "shell/ui_scale.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// A slider of step 5 settles on whole steps.
void snap_to_steps(QSlider* slider, int v) {
  // Steps are counted from the slider's minimum, while the callers test v % 5. The two agree only
  // while the minimum is itself a multiple of 5, as 0 and 10 are; with another minimum, a settled
  // value could still fail the callers' test and never be stored.
  const int lo = slider->minimum();
  const int snapped = lo + int(std::lround(double(v - lo) / 5.0)) * 5;
  // setValue emits valueChanged again, so the caller's handler runs a second time, nested, with
  // the settled value and does the storing then. The comparison avoids a pointless call when the
  // value already sits on a step.
  if (snapped != v) slider->setValue(snapped);
}

}  // namespace

void GameMenu::_page_main(QVBoxLayout* box) {
  const bool compact = is_compact();
  // Three states: locked, unlocked, or none when there is no player. None is drawn as OFF.
  const std::optional<bool> lock = _root ? _root->camera_lock() : std::nullopt;
  QPushButton* lock_switch = nullptr;
  box->addWidget(MenuPageKit::switch_row(
      QStringLiteral("Lock camera toggle"), lock.value_or(false),
      [this](bool on) {
        // Asked again at each toggle, because a player may appear or vanish while the page is
        // open.
        if (_root && _root->camera_lock().has_value()) _root->set_camera_lock(on);
      },
      &lock_switch));
  // Without a player the switch stays OFF.
  if (!lock.has_value()) {
    // Runs after switch_row's own handler, which was connected first. A click thus draws ON, then
    // setChecked(false) here emits toggled(false) and OFF is drawn again; that nested call has on
    // == false, so it ends there. Once a player exists the test fails and the switch keeps its new
    // state.
    connect(lock_switch, &QPushButton::toggled, lock_switch, [lock_switch, this](bool on) {
      if (on && !(_root && _root->camera_lock().has_value())) lock_switch->setChecked(false);
    });
  }
  QPushButton* host = MenuPageKit::outline_button(QStringLiteral("Host a world"), QStringLiteral("ic_host.svg"), compact);
  connect(host, &QPushButton::clicked, this, [this] { show_page(QStringLiteral("host")); });
  QPushButton* join =
      MenuPageKit::outline_button(QStringLiteral("Join a session"), QStringLiteral("ic_join.svg"), compact);
  connect(join, &QPushButton::clicked, this, [this] { show_page(QStringLiteral("join")); });
  // An empty alignment lets the buttons fill the width of the box; AlignLeft keeps them at their
  // own width.
  const Qt::Alignment align = compact ? Qt::Alignment() : Qt::AlignLeft;
  box->addWidget(host, 0, align);
  box->addWidget(join, 0, align);
  // Asked once while the page is built, so a change in what the root offers shows when the page is
  // next built.
  if (_root && _root->offers_world_load()) {
    QPushButton* load = MenuPageKit::outline_button(QStringLiteral("Load another world"), QStringLiteral("ic_host.svg"), compact);
    load->setObjectName(QStringLiteral("LoadWorld"));
    connect(load, &QPushButton::clicked, this, [this] {
      if (_root) _root->open_world_dialog();
    });
    box->addWidget(load, 0, align);
  }
  if (_root && _root->offers_offline()) {
    QPushButton* offline = MenuPageKit::outline_button(QStringLiteral("Play offline"), QStringLiteral("ic_join.svg"), compact);
    offline->setObjectName(QStringLiteral("PlayOffline"));
    connect(offline, &QPushButton::clicked, this, [this] {
      if (_root) _root->disconnect_to_offline();
    });
    box->addWidget(offline, 0, align);
  }
}

void GameMenu::_page_sound(QVBoxLayout* box) {
  const bool compact = is_compact();
  box->addWidget(MenuPageKit::title(QStringLiteral("Sound"), compact));
  const double stored = Settings::get_master_volume();
  const int position = volume_position(stored);
  QSlider* slider = MenuPageKit::slider(0, 100, 5, position);
  slider->setObjectName(QStringLiteral("VolumeSlider"));
  QLabel* label = MenuPageKit::label(QStringLiteral("Master volume: %1%").arg(position), 13, TEXT_COLOR);
  label->setObjectName(QStringLiteral("VolumeLabel"));
  // Connected after the slider has its starting value, so opening the page writes nothing to the
  // settings.
  connect(slider, &QSlider::valueChanged, label, [slider, label](int v) {
    // A drag can stop on any whole number. At 47 the handler snaps to 45 (47 / 5 = 9.4, rounded to
    // 9) and returns; the nested call with 45 then stores 0.45 and updates the label.
    if (v % 5 != 0) {
      snap_to_steps(slider, v);
      return;
    }
    Settings::set_master_volume(v / 100.0);
    label->setText(QStringLiteral("Master volume: %1%").arg(v));
  });
  box->addWidget(slider);
  box->addWidget(label);
  // The small tolerance lets a volume that is almost zero count as muted. Switching mute off goes
  // to full volume, as no earlier level is kept.
  box->addWidget(MenuPageKit::switch_row(QStringLiteral("Mute all sound"), stored <= 0.001, [slider](bool on) {
    // Stored directly as well as through the slider, because setValue emits nothing when the
    // slider already stands at that value.
    Settings::set_master_volume(on ? 0.0 : 1.0);
    // The label follows the slider.
    slider->setValue(on ? 0 : 100);
  }));
  QPushButton* back = MenuPageKit::button(QStringLiteral("Back"), compact);
  connect(back, &QPushButton::clicked, this, [this] { show_page(QString()); });
  box->addWidget(back);
}

void GameMenu::_page_display(QVBoxLayout* box) {
  const bool compact = is_compact();
  box->addWidget(MenuPageKit::title(QStringLiteral("Display"), compact));
  box->addWidget(MenuPageKit::note(
      QStringLiteral("100% is the default. Auto matches the system scale; pick a larger value if the text is too small.")));
  QComboBox* scale = MenuPageKit::combo();
  scale->setObjectName(QStringLiteral("ScaleChoice"));
  scale->addItems(UI_SCALE_NAMES);
  scale->setCurrentIndex(scale_index_for(Settings::ui_scale));
  // activated fires only when the user picks an entry, not on setCurrentIndex, so building the
  // page again doesn't set off another change.
  connect(scale, &QComboBox::activated, this, [this](int i) {
    // Keeps the lookup inside UI_SCALE_VALUES even if the list of names were longer: an index past
    // the end takes the last value, and -1 the first.
    const int index = std::clamp(i, 0, int(UI_SCALE_VALUES.size()) - 1);
    // The choice must be stored first, since both calls that follow read it back through
    // get_ui_scale.
    Settings::set_ui_scale(UI_SCALE_VALUES[size_t(index)]);
    Settings::apply_window_scale(Settings::get_ui_scale());
    if (QWidget* window = engine::ui::Windows::main_window()) UIScale::apply_windows(window, Settings::get_ui_scale());
    show_page(QStringLiteral("display"));
    // The window may change size over the next frame: place the panel after it.
    _replace_next_frame = true;
    set_process(true);
  });
  box->addWidget(scale);
  box->addWidget(MenuPageKit::switch_row(QStringLiteral("Show activity in Discord"), Settings::get_discord_presence(),
                                         [this](bool on) {
                                           Settings::set_discord_presence(on);
                                           // The choice is stored in every mode but applied at
                                           // once only in client mode. It has to be stored before
                                           // this call, which makes the root take the stored value
                                           // again.
                                           if (_root && _root->is_client_mode()) _root->apply_presence_settings();
                                         }));
  QPushButton* back = MenuPageKit::button(QStringLiteral("Back"), compact);
  connect(back, &QPushButton::clicked, this, [this] { show_page(QString()); });
  box->addWidget(back);
}

void GameMenu::_page_camera(QVBoxLayout* box) {
  const bool compact = is_compact();
  box->addWidget(MenuPageKit::title(QStringLiteral("Camera"), compact));
  box->addWidget(MenuPageKit::note(QStringLiteral("Mouse look speed and axis inversion. Applies to first and third person.")));
  const int position = sensitivity_position(Settings::get_camera_sensitivity());
  // Positions are hundredths, so the slider covers 0.10 to 3.00 and can't store a sensitivity of
  // zero.
  QSlider* slider = MenuPageKit::slider(10, 300, 5, position);
  slider->setObjectName(QStringLiteral("SensitivitySlider"));
  QLabel* label = MenuPageKit::label(QStringLiteral("Camera sensitivity: %1%").arg(position), 13, TEXT_COLOR);
  label->setObjectName(QStringLiteral("SensitivityLabel"));
  connect(slider, &QSlider::valueChanged, label, [slider, label](int v) {
    // Steps count from 10 here: 13 gives (13 - 10) / 5 = 0.6, rounded to 1, so the slider settles
    // on 15 and 0.15 is stored.
    if (v % 5 != 0) {
      snap_to_steps(slider, v);
      return;
    }
    Settings::set_camera_sensitivity(v / 100.0);
    label->setText(QStringLiteral("Camera sensitivity: %1%").arg(v));
  });
  box->addWidget(slider);
  box->addWidget(label);
  box->addWidget(MenuPageKit::switch_row(QStringLiteral("Invert horizontal axis"), Settings::get_camera_invert_x(),
                                         [](bool on) { Settings::set_camera_invert_x(on); }));
  box->addWidget(MenuPageKit::switch_row(QStringLiteral("Invert vertical axis"), Settings::get_camera_invert_y(),
                                         [](bool on) { Settings::set_camera_invert_y(on); }));
  QPushButton* back = MenuPageKit::button(QStringLiteral("Back"), compact);
  connect(back, &QPushButton::clicked, this, [this] { show_page(QString()); });
  box->addWidget(back);
}
