// The device-code sign-in: the code is approved on the web site while the
// window polls the service, at most one poll at a time.

#include "studio/online/studio_ui.h"

#include "engine/platform/http_request.h"
#include "engine/platform/os.h"
#include "studio/online/studio_api.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {

// Carries one sign-in from the button press to its end. _start_sign_in() asks the service for a
// code, _on_auth_started() shows it and starts the timer, and the ticks send the device code until
// success, a stop or a cancel halts the timer. Two members steer the polling: _poll_in_flight
// holds back a second poll while one is unanswered, and an empty _device_code means there is
// nothing to ask about.
const QString WAITING = QStringLiteral("Waiting for approval on the website…");

// Only a page over https, or plain http on this machine, is handed to the browser.
bool safe_to_open(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  return scheme == QLatin1String("http") && engine::HttpRequest::is_loopback_host(url.host());
}

}  // namespace

void StudioUI::_start_sign_in() {
  _ensure_window();
  _signin_panel->show();
  _code_label->setText(QStringLiteral("Code: …"));
  _hint_label->setText(QStringLiteral("Contacting the site…"));
  _cancel_btn->hide();
  _login_btn->setEnabled(false);
  if (api) api->start_auth();
}

void StudioUI::_on_auth_started(const QVariantMap& data) {
  _ensure_window();
  _device_code = data.value(QStringLiteral("deviceCode")).toString();
  _user_code = data.value(QStringLiteral("userCode")).toString();
  _code_label->setText(QStringLiteral("Code: ") + _user_code);
  _hint_label->setText(WAITING);
  _cancel_btn->show();
  _login_btn->setEnabled(true);
  const QString address = data.value(QStringLiteral("verificationUrl")).toString().trimmed();
  if (!address.isEmpty()) {
    const QUrl url(address);
    // When the address is refused or the browser does not open, the hint shows it instead, so the
    // user can still go there by hand.
    if (!safe_to_open(url) || !engine::Os::open_url(url)) {
      _hint_label->setText(QStringLiteral("Open this link in a browser: ") + address);
    }
  }
  const QVariant given = data.value(QStringLiteral("interval"));
  bool number = false;
  double interval = given.isValid() && !given.isNull() ? given.toDouble(&number) : DEFAULT_POLL_INTERVAL;
  // A missing or null interval took the default above. One that is present but not a number, such
  // as "soon", converts to 0 with number false and gets the default here. A real 0 passes this
  // line and is raised to MIN_POLL_INTERVAL below.
  if (!number && given.isValid() && !given.isNull()) interval = DEFAULT_POLL_INTERVAL;
  interval = std::max(interval, MIN_POLL_INTERVAL);
  _poll_timer->setInterval(int(interval * 1000.0));
  _poll_timer->start();
}

void StudioUI::_on_poll_tick() {
  if (_poll_in_flight || _device_code.isEmpty() || !api) return;
  _poll_in_flight = true;
  api->poll_auth(_device_code);
}

void StudioUI::_on_auth_pending(const QString& user_code) {
  _poll_in_flight = false;
  if (!window) return;
  if (!user_code.isEmpty()) {
    _user_code = user_code;
    _code_label->setText(QStringLiteral("Code: ") + user_code);
  }
  _hint_label->setText(WAITING);
}

void StudioUI::_on_auth_succeeded(const QVariantMap&) {
  _poll_in_flight = false;
  _ensure_window();
  _poll_timer->stop();
  _cancel_btn->hide();
  _signin_panel->hide();
  _login_btn->setEnabled(true);
  _device_code.clear();
  _user_code.clear();
  refresh();
}

void StudioUI::_on_auth_stopped(const QString& message) {
  _poll_in_flight = false;
  _ensure_window();
  _poll_timer->stop();
  // Cancel stays available so that the user can dismiss the panel after reading the message.
  _cancel_btn->show();
  _login_btn->setEnabled(true);
  _hint_label->setText(message);
}

void StudioUI::_cancel_sign_in() {
  // The timer is created with the window, so it may not exist yet. Clearing the in-flight flag
  // further down lets the next sign-in poll without waiting for an old reply.
  if (_poll_timer) _poll_timer->stop();
  _device_code.clear();
  _user_code.clear();
  _poll_in_flight = false;
  if (!window) return;
  _signin_panel->hide();
  _cancel_btn->hide();
  _login_btn->setEnabled(true);
}
