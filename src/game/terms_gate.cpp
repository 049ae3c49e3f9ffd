/*
 * Builds a modal consent panel over the host widget when the node enters the tree, and keeps the
 * consent state apart from the widgets so that it also works without a host. A press on the
 * consent row flips the box, the box's toggled signal records the new state, and that state
 * enables the accept button. Accepting stores the consent in the settings, emits the signal and
 * removes the gate.
 */
#include "game/terms_gate.h"

#include "engine/platform/os.h"
#include "engine/ui/backdrop.h"
#include "engine/ui/layer.h"
#include "shell/client_ui_kit.h"
#include "shell/settings.h"
#include "shell/snap_check.h"
#include "shell/stylesheet.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {
constexpr int TITLE_SIZE = 20;
constexpr int TEXT_SIZE = 13;
const engine::Color TEXT_COLOR(0.85f, 0.85f, 0.85f);

const char* const PARAGRAPH =
    "Before you start playing, please read and accept the Terms of Service. You must accept them to continue.";
const char* const CONSENT =
    "I have read and agree to the Terms of Service, and I understand that I am responsible for my actions and "
    "content on Zolvar, whether or not I have read them.";

// The consent row: a left press or a touch anywhere on it (box or text) toggles the box.
class ConsentRow : public QWidget {
public:
  explicit ConsentRow(std::function<void()> on_press) : _on_press(std::move(on_press)) {
    // Without this attribute Qt delivers no TouchBegin to the widget.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setCursor(Qt::PointingHandCursor);
  }

protected:
  bool event(QEvent* e) override {
    const bool press = (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) ||
                       e->type() == QEvent::TouchBegin;
    if (press) {
      _on_press();
      // An accepted touch is not followed by a mouse press synthesized by Qt, so one tap toggles
      // the box once and not twice.
      e->accept();
      return true;
    }
    return QWidget::event(e);
  }

private:
  std::function<void()> _on_press;
};

void set_font_px(QWidget* w, int px) {
  QFont f = w->font();
  f.setPixelSize(px);
  w->setFont(f);
}

QLabel* wrapped_text(const QString& text) {
  QLabel* label = ClientUiKit::make_label(text, TEXT_SIZE, TEXT_COLOR);
  label->setWordWrap(true);
  return label;
}
}  // namespace

TermsGate::TermsGate(QWidget* host, const QString& site)
    : engine::Node(QString::fromLatin1(NODE_NAME)), _host(host), _site(site) {
  // The gate stays usable while the game is paused.
  set_process_mode(ProcessMode::Always);
}

TermsGate::~TermsGate() = default;

// Strips the trailing slashes of the site's path before adding the page, so the path "/app//"
// becomes "/app/terms.html". Query and fragment are dropped. A missing host or another scheme
// gives an invalid QUrl, which open_terms_page takes as nothing to open.
QUrl TermsGate::terms_url(const QString& site) {
  QUrl url(site.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
    return QUrl();
  }
  QString path = url.path();
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  url.setPath(path + QString::fromLatin1(TERMS_PATH));
  url.setQuery(QString());
  url.setFragment(QString());
  return url;
}

// A width of 400 gives 376, and 800 gives 776, cut to 560. At 200 the minimum wins and the panel
// is 280, wider than the screen.
int TermsGate::panel_width_for(int screen_width) { return std::clamp(screen_width - SIDE_ROOM, MIN_WIDTH, MAX_WIDTH); }

void TermsGate::enter_tree() {
  if (!_built) _build();
}

void TermsGate::_build() {
  // Set before the host check, so a gate without a host does not try to build again when it
  // re-enters the tree.
  _built = true;
  if (!_host) return;
  _layer = new engine::ui::Layer(_host, LAYER, this);

  _sheet = new engine::ui::Backdrop(nullptr, engine::Color(0.0f, 0.0f, 0.0f, DIM));
  _sheet->setObjectName(QStringLiteral("TermsSheet"));
  _sheet->setFocusPolicy(Qt::NoFocus);
  _layer->add(_sheet, engine::ui::Anchors::full_rect());

  const int width = panel_width_for(_host->width());
  auto* panel = new QFrame();
  panel->setObjectName(QStringLiteral("TermsPanel"));
  // The panel lies beside the sheet, not on it: a press on its bare parts
  // must end here, or it falls through to the world as a click.
  panel->setAttribute(Qt::WA_NoMousePropagation);
  const StyleBox style = Stylesheet::popup_window_style();
  panel->setStyleSheet(style.rule(QStringLiteral("QFrame#TermsPanel"), false));
  panel->setContentsMargins(int(style.margin_left), int(style.margin_top), int(style.margin_right), int(style.margin_bottom));
  if (auto* shadow = style.make_shadow_effect(panel)) panel->setGraphicsEffect(shadow);
  panel->setFixedWidth(width);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(SPACING);

  QLabel* title = ClientUiKit::make_title(QString::fromLatin1(TITLE), TITLE_SIZE);
  column->addWidget(title);
  column->addWidget(wrapped_text(QString::fromLatin1(PARAGRAPH)));

  _link = new QPushButton(QString::fromLatin1(LINK_TEXT));
  _link->setObjectName(QStringLiteral("TermsLink"));
  _link->setFocusPolicy(Qt::NoFocus);
  _link->setCursor(Qt::PointingHandCursor);
  set_font_px(_link, TEXT_SIZE);
  _link->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; padding: 0;"
                                      " color: rgb(96, 196, 112); }"
                                      " QPushButton:hover { color: rgb(150, 240, 165); }"));
  connect(_link, &QPushButton::clicked, this, &TermsGate::open_terms_page);
  column->addWidget(_link, 0, Qt::AlignLeft);
  column->addWidget(ClientUiKit::make_separator());

  auto* row = new ConsentRow([this] { toggle_consent(); });
  row->setObjectName(QStringLiteral("ConsentRow"));
  row->setMinimumHeight(CONSENT_ROW_HEIGHT);
  auto* row_layout = new QHBoxLayout(row);
  row_layout->setContentsMargins(0, 0, 0, 0);
  row_layout->setSpacing(10);
  _check = new SnapCheck();
  _check->set_checked(false);
  // The one place where a change of the box reaches _checked, whether it came from the row or from
  // a call to toggle_consent.
  connect(_check, &SnapCheck::toggled, this, [this](bool on) {
    _checked = on;
    _sync_accept();
  });
  row_layout->addWidget(_check, 0, Qt::AlignVCenter);
  QLabel* consent = wrapped_text(QString::fromLatin1(CONSENT));
  consent->setObjectName(QStringLiteral("ConsentText"));
  row_layout->addWidget(consent, 1);
  column->addWidget(row);
  _consent_row = row;

  auto* accept_row = new QHBoxLayout();
  accept_row->addStretch(1);
  _accept = ClientUiKit::make_button(QString::fromLatin1(ACCEPT_TEXT), ACCEPT_HEIGHT);
  _accept->setFocusPolicy(Qt::NoFocus);
  set_font_px(_accept, TEXT_SIZE);
  // Appended to the present sheet, because setStyleSheet replaces the whole text and the kit's own
  // look would be lost.
  _accept->setStyleSheet(_accept->styleSheet() +
                         QStringLiteral("\nQPushButton[zv_kit=\"1\"]:disabled { color: %1; }")
                             .arg(Stylesheet::css(engine::Color(0.45f, 0.45f, 0.45f))));
  connect(_accept, &QPushButton::clicked, this, &TermsGate::accept);
  accept_row->addWidget(_accept);
  column->addLayout(accept_row);

  // The wrapped labels grow taller as the panel gets narrower, so the height has to be worked out
  // for the chosen width; a plain size hint does not know that width.
  const int height = column->hasHeightForWidth() ? column->totalHeightForWidth(width) : panel->sizeHint().height();
  _layer->add(panel, engine::ui::Anchors::center(width, height));
  _panel = panel;
  // Brings the new button in line with _checked, which is false by default, so it starts disabled.
  _sync_accept();
}

void TermsGate::toggle_consent() {
  if (_check) {
    // The box raises toggled, which records the state.
    _check->toggle();
    return;
  }
  // With no box built there is no toggled signal, so the flag is flipped here directly.
  _checked = !_checked;
  _sync_accept();
}

void TermsGate::_sync_accept() {
  if (_accept) _accept->setEnabled(_checked);
}

void TermsGate::accept() {
  // Checked here as well as through the button's enabled state, since accept() is public and can
  // be called without a click.
  if (!can_accept()) return;
  // Set before anything else so that a second call, even one made from a slot of accepted(), stops
  // at can_accept() and the signal goes out once.
  _accepted = true;
  Settings::accept_terms();
  Q_EMIT accepted();
  // Queued and not deleted on the spot: this can run inside the clicked signal of a button that
  // belongs to the gate.
  queue_free();
}

void TermsGate::open_terms_page() {
  // A site that is no web address opens nothing, and a browser that fails says nothing.
  const QUrl url = terms_url(_site);
  if (url.isValid()) engine::Os::open_url(url);
}
