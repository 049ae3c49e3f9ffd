/*
 * Holds back an action that would abandon unsaved changes until a question is answered. leave()
 * runs the action at once when nothing has changed; otherwise the ask hook shows the question, and
 * _answer saves, discards or stops. Answers come by callback, so leave() can return before the
 * action has run.
 */
#include "studio/leave_guard.h"

#include "engine/core/console.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

LeaveGuard::LeaveGuard(Hooks hooks, QWidget* window, QObject* parent)
    : QObject(parent), _hooks(std::move(hooks)), _window(window) {
  // leave() calls ask without checking it, so it must not stay empty.
  if (!_hooks.ask) _hooks.ask = [this](const QString& text, Reply reply) { _ask_with_dialog(text, std::move(reply)); };
}

QString LeaveGuard::question_for(const QString& what) {
  return QStringLiteral("The world has changes that are not saved.\nSave them before %1?").arg(what);
}

void LeaveGuard::leave(const QString& what, std::function<void()> go) {
  if (_asking) return;  // one question at a time; a second request waits for nothing
  if (!_hooks.has_changes || !_hooks.has_changes()) {
    go();
    return;
  }
  _asking = true;
  // An answer that comes after this object is gone is dropped, and go does not run.
  QPointer<LeaveGuard> self(this);
  _hooks.ask(question_for(what), [self, go = std::move(go)](Answer answer) {
    if (!self) return;
    // Cleared first, so that go() or a hook may call leave() again.
    self->_asking = false;
    self->_answer(answer, go);
  });
}

void LeaveGuard::_answer(Answer answer, const std::function<void()>& go) {
  switch (answer) {
    case Answer::Cancel:
      engine::print(QStringLiteral("Leaving cancelled: the world stays open"));
      return;
    case Answer::DontSave:
      if (_hooks.discard) _hooks.discard();
      go();
      return;
    case Answer::Save:
      break;
  }
  if (_hooks.has_file && _hooks.has_file()) {
    if (_hooks.save) _hooks.save();
    // A blocked or failed save leaves the changes; the person was told why.
    if (!_hooks.has_changes || !_hooks.has_changes()) go();
    return;
  }
  if (!_hooks.save_as) return;
  // go is copied into the callback, because the result may come after this call has returned.
  _hooks.save_as([go](bool saved) {
    if (saved) go();
  });
}

void LeaveGuard::_ask_with_dialog(const QString& text, Reply reply) {
  auto* box = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(TITLE), text, QMessageBox::NoButton, _window);
  box->setObjectName(QStringLiteral("LeaveGuardDialog"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  QPushButton* save = box->addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
  QPushButton* discard = box->addButton(QStringLiteral("Don't Save"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  save->setObjectName(QStringLiteral("SaveButton"));
  discard->setObjectName(QStringLiteral("DontSaveButton"));
  cancel->setObjectName(QStringLiteral("CancelButton"));
  box->setDefaultButton(save);
  box->setEscapeButton(cancel);
  // The box is also destroyed after a button click; the flag keeps that from counting as a second
  // answer.
  auto answered = std::make_shared<bool>(false);
  connect(box, &QMessageBox::buttonClicked, this, [=](QAbstractButton* b) {
    *answered = true;
    reply(b == save ? Answer::Save : b == discard ? Answer::DontSave : Answer::Cancel);
  });
  // A box destroyed without a click counts as Cancel. Without this reply _asking would stay true
  // and later requests would be ignored.
  connect(box, &QObject::destroyed, this, [=] {
    if (!*answered) reply(Answer::Cancel);
  });
  box->open();
}
