#pragma once

// The consent screen between a player and the game until the Terms of
// Service are accepted once: a dimming sheet that takes every pointer and
// touch event, and a panel with the consent box and "Accept and Play". The
// full terms are a page of the web service, opened in the browser. Worked
// with the pointer or by touch only: nothing of it takes keyboard focus.

#include "engine/core/node.h"
#include "engine/ui/backdrop.h"
#include "engine/ui/layer.h"
#include "shell/snap_check.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QUrl>

class TermsGate : public engine::Node {
  Q_OBJECT
public:
  static constexpr const char* NODE_NAME = "TermsGate";
  static constexpr int LAYER = 100;
  static constexpr float DIM = 0.62f;
  static constexpr int MIN_WIDTH = 280;
  static constexpr int MAX_WIDTH = 560;
  // The panel leaves this much of the screen's width free.
  static constexpr int SIDE_ROOM = 24;
  static constexpr int SPACING = 14;
  static constexpr int CONSENT_ROW_HEIGHT = 44;
  static constexpr int ACCEPT_HEIGHT = 34;
  static constexpr const char* TERMS_PATH = "/terms.html";
  static constexpr const char* TITLE = "Terms of Service";
  static constexpr const char* ACCEPT_TEXT = "Accept and Play";
  static constexpr const char* LINK_TEXT = "Read the Terms of Service";

  // host: the widget to cover (none: only the state is kept); site: the web
  // service's base address, under which the terms page lies.
  explicit TermsGate(QWidget* host = nullptr, const QString& site = QString());
  ~TermsGate() override;

  // The terms page under an http(s) site; an empty address for any other site.
  static QUrl terms_url(const QString& site);
  static int panel_width_for(int screen_width);

  bool is_checked() const { return _checked; }
  bool can_accept() const { return _checked && !_accepted; }
  // Flips the consent box; the accept button follows it.
  void toggle_consent();
  // The accept button: nothing unless the box is checked.
  void accept();
  void open_terms_page();

  QFrame* panel() const { return _panel; }
  engine::ui::Backdrop* sheet() const { return _sheet; }
  SnapCheck* check() const { return _check; }
  QWidget* consent_row() const { return _consent_row; }
  QPushButton* accept_button() const { return _accept; }
  QPushButton* link() const { return _link; }

  void enter_tree() override;

Q_SIGNALS:
  // Once, when the player accepts.
  void accepted();

private:
  void _build();
  void _sync_accept();

  QPointer<QWidget> _host;
  QString _site;
  bool _built = false;
  bool _checked = false;
  bool _accepted = false;
  QPointer<engine::ui::Layer> _layer;
  QPointer<engine::ui::Backdrop> _sheet;
  QPointer<QFrame> _panel;
  QPointer<SnapCheck> _check;
  QPointer<QWidget> _consent_row;
  QPointer<QPushButton> _accept;
  QPointer<QPushButton> _link;
};
