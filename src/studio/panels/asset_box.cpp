// The panel itself: its controls, the tabs, the rows and the status line;
// the base address setting and the cache folder.

#include "studio/panels/asset_box.h"

#include "engine/core/config_file.h"
#include "engine/core/console.h"
#include "engine/core/file_util.h"
#include "engine/core/paths.h"
#include "engine/platform/http_request.h"
#include "engine/platform/os.h"
#include "shell/stylesheet.h"
#include "shell/themed_sheet.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <optional>

namespace {

// Builds the panel and turns clicks into list loads and uses of assets. Refresh, a search or a tab
// change leads to refresh_assets; once the records are in _assets, _rebuild_rows makes a button
// for each, and a click on one goes through use_asset to the script, model or attach path of its
// kind. _active_kind ties tabs, placeholder and list together, so it is set before _sync_tabs and
// the reload. The service address is process-wide state held in these variables: resolved on first
// use, then kept until set_base_url or set_site changes or resets it.
std::optional<QString> g_base_url;
bool g_base_url_given = false;  // by set_base_url, which the site does not replace
QString g_site;

// A label that cuts its text with an ellipsis instead of growing.
class ElidedLabel : public QLabel {
public:
  // The Ignored policy makes the layout disregard the text's own width, so a long name cannot
  // widen the panel.
  explicit ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setMinimumWidth(20);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }

protected:
  // Replaces QLabel's painting, which would clip without an ellipsis. The cut follows the current
  // width at each paint, and text() still returns the full string.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideRight, width()));
  }
};

// The plain format matters for strings that come from the service: QLabel's default would render
// text that looks like markup.
QLabel* plain_label(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The base address as the setting may give it: https anywhere, http only on
// this machine, no path; nothing for anything else.
std::optional<QString> usable_base(const QString& text) {
  // Trailing slashes go first, so a host followed by "//" passes with an empty path and is
  // returned without them, while one followed by "/api" is refused. Callers append paths that
  // start with a slash, such as UPLOAD_PAGE.
  QString t = text.trimmed();
  while (t.endsWith(QLatin1Char('/'))) t.chop(1);
  const QUrl url(t, QUrl::StrictMode);
  // Empty text ends here as an invalid URL, so callers may pass an unset site without a test of
  // their own.
  if (!url.isValid() || url.host().isEmpty() || !url.path().isEmpty() || url.hasQuery() || url.hasFragment()) return {};
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return t;
  if (scheme == QLatin1String("http") && engine::HttpRequest::is_loopback_host(url.host())) return t;
  return {};
}

}  // namespace

// The config file wins over the site, and the site over the default. An address from set_base_url
// already sits in the cache, so the file is not read then. A later edit of the file has no effect
// until the cache is reset.
QString AssetBox::base_url() {
  if (!g_base_url) {
    QString value = usable_base(g_site).value_or(QString::fromLatin1(DEFAULT_BASE_URL));
    engine::ConfigFile cfg;
    const QString path = engine::Paths::user_data_file(QString::fromLatin1(CONFIG_FILE));
    if (QFileInfo::exists(path) && cfg.load(path) == engine::ConfigFile::LoadResult::Ok) {
      const QString stored = cfg.get_value(QStringLiteral("asset_box"), QStringLiteral("base_url")).toString();
      if (!stored.isEmpty()) {
        // An unusable stored value is reported and leaves the site or the default in force.
        if (auto ok = usable_base(stored)) value = *ok;
        else engine::print_warning(QStringLiteral("AssetBox: base_url must be https (or http on this machine): ") + stored);
      }
    }
    g_base_url = value;
  }
  return *g_base_url;
}

// An empty url withdraws the override, and the next base_url() resolves afresh. An unusable one
// still counts as given and selects the default, not the site.
void AssetBox::set_base_url(const QString& url) {
  g_base_url_given = !url.isEmpty();
  if (url.isEmpty()) g_base_url.reset();
  else g_base_url = usable_base(url).value_or(QString::fromLatin1(DEFAULT_BASE_URL));
}

void AssetBox::set_site(const QString& url) {
  if (!url.isEmpty() && !usable_base(url))
    engine::print_warning(QStringLiteral("AssetBox: the site must be https (or http on this machine): ") + url);
  // Stored even when unusable: base_url() checks it again and passes over it.
  g_site = url;
  if (!g_base_url_given) g_base_url.reset();
}

QString AssetBox::cache_dir() { return engine::Paths::user_data_file(QString::fromLatin1(CACHE_FOLDER)); }

AssetBox::AssetBox(Shell shell, QWidget* parent) : QFrame(parent), _shell(std::move(shell)) {
  setObjectName(QStringLiteral("AssetBox"));
  _build();
}

// The script dialog is a child of the window, not of this panel, so Qt's cleanup of children would
// not reach it.
AssetBox::~AssetBox() {
  if (_script_dialog) _script_dialog->deleteLater();
}

void AssetBox::_build() {
  // Built again when the theme changes.
  themed_sheet::set(this, [] {
    // The colours are read inside the function so that a rebuild picks up the theme's current
    // ones.
    const QString text = Stylesheet::css(Stylesheet::BUTTON_TEXT);
    const QString hover = Stylesheet::css(Stylesheet::BUTTON_TEXT_HOVER);
    return Stylesheet::panel_style().rule(QStringLiteral("#AssetBox"), false) +
           QStringLiteral(" QLabel { color: %1; }").arg(text) +
           Stylesheet::button_normal().rule(QStringLiteral(" QPushButton")) +
           Stylesheet::button_hover().rule(QStringLiteral(" QPushButton:hover")) +
           Stylesheet::button_pressed().rule(QStringLiteral(" QPushButton:pressed")) +
           Stylesheet::button_pressed().rule(QStringLiteral(" QPushButton:checked")) +
           QStringLiteral(" QPushButton { color: %1; } QPushButton:hover, QPushButton:checked { color: %2; }")
               .arg(text, hover) +
           Stylesheet::line_edit_normal().rule(QStringLiteral(" QLineEdit")) +
           Stylesheet::line_edit_focus().rule(QStringLiteral(" QLineEdit:focus")) +
           QStringLiteral(" QLineEdit { color: %1; } QScrollArea, #AssetRows { background: transparent; border: none; }")
               .arg(text);
  });
  // NoFocus leaves the keyboard in the search field when a button is clicked; the object name is
  // the key that AssetBox::button() searches by.
  auto button = [this](const QString& caption, const QString& name, const QString& tip = QString()) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
  };

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(6, 6, 6, 6);
  box->setSpacing(6);

  auto* title_row = new QHBoxLayout();
  // The title gives way first, cut with an ellipsis: the buttons keep their whole captions.
  auto* title = new ElidedLabel(QStringLiteral("AssetBox"), this);
  title_row->addWidget(title, 1);
  QPushButton* refresh = button(QStringLiteral("Refresh"), QStringLiteral("AssetRefresh"));
  QPushButton* upload =
      button(QStringLiteral("Upload on site"), QStringLiteral("AssetUpload"), QStringLiteral("Open the Velmora upload form in your browser."));
  QPushButton* close = button(QStringLiteral("×"), QStringLiteral("AssetClose"), QStringLiteral("Hide AssetBox"));
  for (QPushButton* b : {refresh, upload, close}) {
    b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    title_row->addWidget(b);
  }
  box->addLayout(title_row);
  connect(refresh, &QPushButton::clicked, this, &AssetBox::refresh_assets);
  // The address is asked for at the click, so a site set after the panel was built is respected.
  connect(upload, &QPushButton::clicked, this, [] { engine::Os::open_url(QUrl(base_url() + QString::fromLatin1(UPLOAD_PAGE))); });
  connect(close, &QPushButton::clicked, this, [this] {
    if (_shell.close_asset_box) _shell.close_asset_box();
  });

  auto* tab_row = new QHBoxLayout();
  tab_row->setSpacing(2);
  for (const AssetCategory& c : AssetCatalog::categories()) {
    QPushButton* tab = button(c.label, QStringLiteral("AssetTab_") + c.kind);
    tab->setCheckable(true);
    tab->setMinimumWidth(10);
    // With the width hint ignored and equal stretch, the tabs share the row evenly whatever the
    // length of their captions.
    tab->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    tab_row->addWidget(tab, 1);
    const QString kind = c.kind;
    connect(tab, &QPushButton::clicked, this, [this, kind] { switch_category(kind); });
    // _sync_tabs pairs this list with the categories by index, so the tabs must be added in
    // catalog order, one per category.
    _tabs << tab;
  }
  box->addLayout(tab_row);

  auto* search_row = new QHBoxLayout();
  _search = new QLineEdit(this);
  _search->setObjectName(QStringLiteral("AssetSearch"));
  _search->setProperty("is_rename_field", true);
  _search->setPlaceholderText(QStringLiteral("Search models..."));
  search_row->addWidget(_search, 1);
  QPushButton* search = button(QStringLiteral("Search"), QStringLiteral("AssetSearchButton"));
  search_row->addWidget(search);
  box->addLayout(search_row);
  connect(_search, &QLineEdit::returnPressed, this, &AssetBox::refresh_assets);
  connect(search, &QPushButton::clicked, this, &AssetBox::refresh_assets);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  _rows_host = new QWidget(scroll);
  _rows_host->setObjectName(QStringLiteral("AssetRows"));
  _rows_box = new QVBoxLayout(_rows_host);
  _rows_box->setContentsMargins(0, 0, 0, 0);
  _rows_box->setSpacing(2);
  // This stretch stays the last item and pushes the rows to the top. Rows go in at count() - 1:
  // with the stretch alone that is index 0, with two rows present it is index 2.
  _rows_box->addStretch(1);
  scroll->setWidget(_rows_host);
  box->addWidget(scroll, 1);

  _status = plain_label(QString(), this);
  _status->setObjectName(QStringLiteral("AssetStatus"));
  _status->setWordWrap(true);
  box->addWidget(_status);
  const QString host = QUrl(base_url()).host();
  // Building the panel sends no request; the first load comes from open_box, a search, a tab
  // change or Refresh.
  _set_status(QStringLiteral("Press Refresh to load assets from ") + host + QLatin1Char('.'));
  _sync_tabs();
}

QString AssetBox::status_text() const { return _status ? _status->text() : QString(); }

void AssetBox::_set_status(const QString& text) {
  if (_status) _status->setText(text);
}

QList<QAbstractButton*> AssetBox::tab_buttons() const {
  QList<QAbstractButton*> out;
  for (const auto& t : _tabs) out << t.data();
  return out;
}

// Skips rows that have already been destroyed, so callers get no null pointers from here.
QList<QAbstractButton*> AssetBox::rows() const {
  QList<QAbstractButton*> out;
  for (const auto& r : _rows) {
    if (r) out << r.data();
  }
  return out;
}

// Searches nested children too and gives null when no button has the name. Rows share one name, so
// use rows() for those.
QAbstractButton* AssetBox::button(const QString& object_name) const {
  return findChild<QAbstractButton*>(object_name);
}

void AssetBox::_sync_tabs() {
  for (int i = 0; i < _tabs.size(); ++i) {
    // setChecked does not emit clicked, so this cannot lead back into switch_category.
    if (_tabs[i]) _tabs[i]->setChecked(AssetCatalog::categories()[i].kind == _active_kind);
  }
}

void AssetBox::open_box() {
  _sync_tabs();
  refresh_assets();
}

void AssetBox::switch_category(const QString& kind) {
  // A click on a checkable button toggles it, so clicking the active tab has just unchecked it;
  // the sync checks it again without a reload.
  if (kind == _active_kind) {
    _sync_tabs();
    return;
  }
  _active_kind = kind;
  _sync_tabs();
  _search->setPlaceholderText(QStringLiteral("Search ") + AssetCatalog::category(kind).label.toLower() +
                              QStringLiteral("..."));
  // Must come before the refresh, which reads this field. clear() does not emit returnPressed, so
  // the list is loaded once.
  _search->clear();
  refresh_assets();
}

void AssetBox::_rebuild_rows() {
  for (const auto& r : _rows) {
    // The old rows live on, and stay in the layout, until the event loop runs. The new ones are
    // inserted after them, still ahead of the stretch.
    if (r) r->deleteLater();
  }
  _rows.clear();
  const AssetCategory& c = AssetCatalog::category(_active_kind);
  const QString kind = c.kind;
  for (const AssetRecord& record : _assets) {
    const QString name = record.name.isEmpty() ? c.noun : record.name;
    auto* row = new QPushButton(_rows_host);
    row->setObjectName(QStringLiteral("AssetRow"));
    row->setFocusPolicy(Qt::NoFocus);
    row->setMinimumHeight(ROW_MIN_HEIGHT);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setToolTip(c.action + QStringLiteral(" \"") + name + QLatin1Char('"'));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 2, 8, 2);
    auto* name_label = new ElidedLabel(name, row);
    name_label->setObjectName(QStringLiteral("AssetRowName"));
    QLabel* ref_label = plain_label(record.ref, row);
    ref_label->setObjectName(QStringLiteral("AssetRowRef"));
    QLabel* action_label = plain_label(c.action + QStringLiteral("  →"), row);
    action_label->setObjectName(QStringLiteral("AssetRowAction"));
    // Without this the labels covering the row would take the mouse events, and the button beneath
    // would miss its hover and clicks.
    for (QLabel* l : {static_cast<QLabel*>(name_label), ref_label, action_label})
      l->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(name_label, 1);
    line->addWidget(ref_label);
    line->addWidget(action_label);
    // The row keeps its own record and kind. _assets is replaced by the next load, and after a tab
    // change the old rows stay clickable until the new list arrives, so _active_kind may already
    // differ.
    const AssetRecord copy = record;
    connect(row, &QPushButton::clicked, this, [this, copy, kind] { use_asset(copy, kind); });
    _rows_box->insertWidget(_rows_box->count() - 1, row);
    _rows << row;
  }
}

// Goes by the kind passed in, not by _active_kind. A kind outside these four does nothing.
void AssetBox::use_asset(const AssetRecord& record, const QString& kind) {
  if (kind == QLatin1String("script")) _view_script(record);
  else if (kind == QLatin1String("model")) _insert_model(record);
  else if (kind == QLatin1String("sound")) _attach(record, QStringLiteral("Sound"));
  else if (kind == QLatin1String("image")) _attach(record, QStringLiteral("Decal"));
}
