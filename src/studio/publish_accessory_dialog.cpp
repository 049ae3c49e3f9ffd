/*
 * Builds a form that stays open beside the editor and collects an accessory's name and category.
 * The constructor lays out the widgets once, and open_fresh() shows the same form again for the
 * next use. A click on the button only emits submit_requested; the handler reads the fields
 * through the accessors and answers with set_status().
 */
#include "studio/publish_accessory_dialog.h"

#include "shell/stylesheet.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QLabel* row_label(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  // One fixed width for the row labels makes the fields beside them start at the same column.
  label->setFixedWidth(PublishAccessoryDialog::LABEL_WIDTH);
  return label;
}

}  // namespace

PublishAccessoryDialog::PublishAccessoryDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PublishAccessoryDialog"));
  setWindowTitle(QStringLiteral("Publish Accessory"));
  setModal(false);
  setMinimumWidth(MIN_WIDTH);
  setAttribute(Qt::WA_StyledBackground);
  const QString text = Stylesheet::css(Stylesheet::BUTTON_TEXT);
  // The "#" selector must match the object name set above, or the window rule applies to nothing.
  // Each arg() fills only the literal directly before it, not the joined sheet.
  setStyleSheet(Stylesheet::popup_window_style().rule(QStringLiteral("#PublishAccessoryDialog"), false) +
                QStringLiteral(" QLabel { color: %1; }").arg(text) +
                Stylesheet::line_edit_normal().rule(QStringLiteral(" QLineEdit")) +
                Stylesheet::line_edit_focus().rule(QStringLiteral(" QLineEdit:focus")) +
                Stylesheet::dark_combo_rules() + QStringLiteral(" QLineEdit { color: %1; }").arg(text) +
                Stylesheet::button_normal().rule(QStringLiteral(" QPushButton")) +
                Stylesheet::button_hover().rule(QStringLiteral(" QPushButton:hover")) +
                Stylesheet::button_pressed().rule(QStringLiteral(" QPushButton:pressed")) +
                QStringLiteral(" QPushButton { color: %1; }").arg(text));

  auto* box = new QVBoxLayout(this);
  box->setSpacing(8);
  auto* hint = new QLabel(QStringLiteral("Turn on the mannequin, fit the selected model around its head (or back) and "
                                         "submit. The model is saved relative to the attachment point, so it will sit "
                                         "correctly on every player."),
                          this);
  hint->setTextFormat(Qt::PlainText);
  hint->setWordWrap(true);
  // A wrapped label would otherwise settle for a narrow width and grow tall.
  hint->setMinimumWidth(TEXT_MIN_WIDTH);
  box->addWidget(hint);

  auto* name_row = new QHBoxLayout();
  name_row->addWidget(row_label(QStringLiteral("Name"), this));
  _name = new QLineEdit(this);
  _name->setObjectName(QStringLiteral("AccessoryName"));
  _name->setPlaceholderText(QStringLiteral("My hat"));
  // The field itself enforces the limit: typing stops at 60 characters and longer pasted text is
  // cut.
  _name->setMaxLength(NAME_MAX_CHARS);
  name_row->addWidget(_name, 1);
  box->addLayout(name_row);

  auto* worn_row = new QHBoxLayout();
  worn_row->addWidget(row_label(QStringLiteral("Worn on"), this));
  _category = new QComboBox(this);
  _category->setObjectName(QStringLiteral("AccessoryCategory"));
  _category->addItems({QStringLiteral("Hat"), QStringLiteral("Glasses"), QStringLiteral("Mask"), QStringLiteral("Back")});
  _category->setCurrentIndex(0);
  worn_row->addWidget(_category, 1);
  box->addLayout(worn_row);

  _status = new QLabel(this);
  _status->setObjectName(QStringLiteral("AccessoryStatus"));
  _status->setTextFormat(Qt::PlainText);
  _status->setWordWrap(true);
  _status->setMinimumWidth(TEXT_MIN_WIDTH);
  box->addWidget(_status);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  _submit = new QPushButton(QStringLiteral("Submit for moderation"), this);
  // Buttons in a dialog are auto-default unless told otherwise, so Enter in the name field would
  // press this one and submit half-filled input.
  _submit->setAutoDefault(false);
  _submit->setDefault(false);
  buttons->addWidget(_submit);
  buttons->addStretch(1);
  box->addLayout(buttons);
  connect(_submit, &QPushButton::clicked, this, &PublishAccessoryDialog::submit_requested);
}

// A name of blanks only comes back as an empty string.
QString PublishAccessoryDialog::trimmed_name() const { return _name->text().trimmed(); }

void PublishAccessoryDialog::set_status(const QString& text, bool error) {
  _status->setText(text);
  // The label's own sheet wins over the dialog's QLabel colour, and each call replaces the one
  // before, so an error's red does not linger on a later success.
  _status->setStyleSheet(QStringLiteral("color: %1;").arg(Stylesheet::css(error ? ERROR_COLOR : OK_COLOR)));
}

void PublishAccessoryDialog::open_fresh(QWidget* over) {
  _name->clear();
  _status->clear();
  // The size must be settled before the move below, which takes half the width and height off the
  // centre of `over`. A null `over` leaves the position as it was.
  adjustSize();
  if (over) move(over->mapToGlobal(over->rect().center()) - QPoint(width() / 2, height() / 2));
  show();
  // If the form is already open, show() changes nothing; these two calls bring it to the front.
  raise();
  activateWindow();
}
