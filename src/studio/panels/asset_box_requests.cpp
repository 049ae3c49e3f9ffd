// The asset list and the read-only view of a script.

#include "studio/panels/asset_box.h"

#include "engine/core/json.h"
#include "engine/platform/http_request.h"
#include "shell/stylesheet.h"

#include <QDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Fetches the list of the active category and shows single scripts in a dialog. refresh_assets
// starts the shared list request, and _on_list_finished turns its answer into _assets and rows.
// _request_kind records what was asked for, so an answer is dropped if _active_kind has moved on
// since. A script view goes from _view_script through a request of its own to _show_script, and
// does not touch the list. Both paths report progress and failure in the same status line, so the
// latest message wins.
void AssetBox::refresh_assets() {
  const AssetCategory& c = AssetCatalog::category(_active_kind);
  _set_status(QStringLiteral("Loading ") + c.label.toLower() + QStringLiteral("..."));
  const QUrl url = AssetCatalog::list_url(base_url(), c.kind, _search->text());
  _request_kind = c.kind;
  if (!_list_request) {
    _list_request = new engine::HttpRequest(this);
    _list_request->set_timeout(LIST_TIMEOUT);
    // Connected once, when the request is made. Connecting at each refresh would run the handler
    // several times for one answer.
    connect(_list_request, &engine::HttpRequest::finished, this, &AssetBox::_on_list_finished);
  }
  if (_list_request->is_running()) {
    // Its answer is of no use any more; the cancel's own report is dropped.
    const QSignalBlocker quiet(_list_request);
    _list_request->cancel();
  }
  if (!_list_request->get(url)) {
    _set_status(QStringLiteral("Network request failed (%1).").arg(int(_list_request->start_error())));
  }
}

// The checks run from transport to HTTP status to content, and _assets is cleared only after they
// pass. A failed load therefore leaves the earlier rows in place and usable.
void AssetBox::_on_list_finished() {
  if (!_list_request) return;
  const engine::HttpRequest::Response& r = _list_request->response();
  if (_request_kind != _active_kind) return;
  if (r.result != engine::HttpRequest::Result::Ok) {
    _set_status(QStringLiteral("Network error (%1).").arg(int(r.result)));
    return;
  }
  if (r.status != 200) {
    _set_status(QStringLiteral("Server returned HTTP %1.").arg(r.status));
    return;
  }
  const QVariant parsed = engine::Json::parse_or_null(r.body);
  // An error object or broken JSON is refused here, while an empty list passes and ends in the "No
  // ... found" status.
  if (parsed.typeId() != QMetaType::QVariantList) {
    _set_status(QStringLiteral("Bad response from the asset server."));
    return;
  }
  const AssetCategory& c = AssetCatalog::category(_active_kind);
  _assets.clear();
  for (const QVariant& element : parsed.toList()) {
    const std::optional<AssetRecord> record = AssetCatalog::record_from(element);
    // Elements that do not convert or do not suit the category are skipped without a message. If 2
    // of 5 are dropped, the status counts 3.
    if (record && AssetCatalog::accepts(c, *record)) _assets << *record;
  }
  _rebuild_rows();
  if (_assets.isEmpty()) {
    _set_status(QStringLiteral("No ") + c.label.toLower() + QStringLiteral(" found. Upload through the site form."));
  } else {
    _set_status(QStringLiteral("%1 %2(s). Click one to use it.").arg(_assets.size()).arg(c.noun));
  }
}

void AssetBox::_view_script(const AssetRecord& record) {
  if (record.url.isEmpty()) {
    _set_status(QStringLiteral("This script has no downloadable file."));
    return;
  }
  // Two fallbacks for an unnamed script: lower case inside the status sentence, a capital for the
  // window title.
  const QString name = record.name.isEmpty() ? QStringLiteral("script") : record.name;
  const QString title = record.name.isEmpty() ? QStringLiteral("Script") : record.name;
  _set_status(QStringLiteral("Loading ") + name + QStringLiteral("..."));
  // Each view has its own request: several may run at once.
  auto* request = new engine::HttpRequest(this);
  request->set_timeout(SCRIPT_TIMEOUT);
  connect(request, &engine::HttpRequest::finished, this, [this, request, title](const engine::HttpRequest::Response& r) {
    // The request is still emitting its signal here, so it must not be deleted directly;
    // deleteLater waits for the event loop, and r stays usable until the handler returns.
    request->deleteLater();
    if (r.result != engine::HttpRequest::Result::Ok) {
      _set_status(QStringLiteral("Network error (%1).").arg(int(r.result)));
    } else if (r.status != 200) {
      _set_status(QStringLiteral("Server returned HTTP %1.").arg(r.status));
    } else {
      _set_status(QStringLiteral("Script loaded."));
      // fromUtf8 puts replacement characters where the bytes are not valid UTF-8, so such a file
      // still opens.
      _show_script(title, QString::fromUtf8(r.body));
    }
  });
  if (!request->get(AssetCatalog::script_url(base_url(), record.url))) {
    _set_status(QStringLiteral("Network request failed (%1).").arg(int(request->start_error())));
    // When the start is refused, the request is released here instead of waiting for the handler.
    request->deleteLater();
  }
}

void AssetBox::_show_script(const QString& title, const QString& text) {
  // One script dialog is kept at a time: a newer script replaces the one on show.
  if (_script_dialog) _script_dialog->deleteLater();
  auto* dialog = new QDialog(window());
  dialog->setObjectName(QStringLiteral("AssetScriptDialog"));
  dialog->setWindowTitle(title);
  // Closing destroys the dialog, which turns _script_dialog null, so script_dialog() then reports
  // none.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->resize(SCRIPT_DIALOG_W, SCRIPT_DIALOG_H);
  const QString text_color = Stylesheet::css(Stylesheet::BUTTON_TEXT);
  dialog->setStyleSheet(Stylesheet::popup_window_style().rule(QStringLiteral("#AssetScriptDialog"), false) +
                        QStringLiteral(" QPlainTextEdit { background: #121214; color: %1; border: 1px solid #3a3a40; }")
                            .arg(text_color) +
                        Stylesheet::button_normal().rule(QStringLiteral(" QPushButton")) +
                        Stylesheet::button_hover().rule(QStringLiteral(" QPushButton:hover")) +
                        Stylesheet::button_pressed().rule(QStringLiteral(" QPushButton:pressed")) +
                        QStringLiteral(" QPushButton { color: %1; }").arg(text_color));
  auto* box = new QVBoxLayout(dialog);
  auto* code = new QPlainTextEdit(dialog);
  code->setObjectName(QStringLiteral("AssetScriptText"));
  code->setReadOnly(true);
  // Set as plain text so that markup inside a script is shown as written.
  code->setPlainText(text);
  code->setMinimumSize(SCRIPT_VIEW_MIN_W, SCRIPT_VIEW_MIN_H);
  code->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  code->setLineWrapMode(QPlainTextEdit::NoWrap);
  box->addWidget(code, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("Close"), dialog);
  buttons->addWidget(close);
  buttons->addStretch(1);
  box->addLayout(buttons);
  connect(close, &QPushButton::clicked, dialog, &QDialog::close);
  if (QWidget* over = window()) {
    // Centres by the size asked for above: with the window's centre at (960, 540), the corner goes
    // to (960 - 350, 540 - 240) = (610, 300).
    dialog->move(over->mapToGlobal(over->rect().center()) - QPoint(SCRIPT_DIALOG_W / 2, SCRIPT_DIALOG_H / 2));
  }
  _script_dialog = dialog;
  dialog->show();
  dialog->raise();
}
