/*
 * Runs each secret operation as a keychain job raced against a timer, and falls back to a hash in
 * memory when the keyring fails or stays silent. The public calls all go through _start, which
 * packs the arguments into a shared Pending that the job's and the timer's handlers both hold.
 * Whichever handler comes first either reports the keyring's answer or switches the store to
 * memory and serves the same operation from there. Both ways end in _finish, which runs the
 * callback and then emits the signal.
 */
#include "engine/platform/credential_store.h"

#include "engine/core/console.h"

#include <QCoreApplication>
#include <QTimer>
#include <qt6keychain/keychain.h>
#include <memory>

namespace engine {

// One operation under way, kept alive by the lambdas that share it. had_context is stored apart
// because a QPointer reads null both when no context was given and when the context has since been
// destroyed.
struct CredentialStore::Pending {
  Op op = Op::Read;
  QString service;
  QString account;
  QString secret;
  SaveCallback save_done;
  ReadCallback read_done;
  QPointer<QObject> context;
  bool had_context = false;
};

CredentialStore* CredentialStore::instance() {
  static QPointer<CredentialStore> store;
  // The application owns the store, so the QPointer turns null when it is destroyed with it.
  if (!store) {
    store = new CredentialStore(QCoreApplication::instance());
  }
  return store;
}

CredentialStore::CredentialStore(QObject* parent) : QObject(parent) {}
CredentialStore::~CredentialStore() = default;

// The separator keeps pairs apart: without it, "ab" with "c" and "a" with "bc" would both give
// "abc".
QString CredentialStore::_key(const QString& service, const QString& account) {
  return service + QChar(0x1f) + account;
}

void CredentialStore::save(const QString& service, const QString& account, const QString& secret,
                           SaveCallback done, QObject* context) {
  _start(Op::Save, service, account, secret, std::move(done), {}, context);
}

void CredentialStore::read(const QString& service, const QString& account, ReadCallback done,
                           QObject* context) {
  _start(Op::Read, service, account, QString(), {}, std::move(done), context);
}

void CredentialStore::remove(const QString& service, const QString& account, SaveCallback done,
                             QObject* context) {
  _start(Op::Remove, service, account, QString(), std::move(done), {}, context);
}

void CredentialStore::set_memory_only(const QString& reason) {
  // Only the first reason is reported; jobs that fail later pass through here silently.
  if (_memory_only) return;
  _memory_only = true;
  print_warning(QStringLiteral("🔐 Credential store: %1; secrets are kept in memory for this run only")
                    .arg(reason));
  Q_EMIT memory_only_entered(reason);
}

void CredentialStore::_start(Op op, const QString& service, const QString& account, const QString& secret,
                             SaveCallback save_done, ReadCallback read_done, QObject* context) {
  auto p = std::make_shared<Pending>();
  p->op = op;
  p->service = service;
  p->account = account;
  p->secret = secret;
  p->save_done = std::move(save_done);
  p->read_done = std::move(read_done);
  p->context = context;
  p->had_context = context != nullptr;

  if (_memory_only) {
    // Goes through the event loop so that the caller never gets its answer inside its own call,
    // just as with a real job.
    QTimer::singleShot(0, this, [this, p] { _serve_from_memory(*p); });
    return;
  }

  QKeychain::Job* job = nullptr;
  switch (op) {
    case Op::Save: {
      auto* j = new QKeychain::WritePasswordJob(service);
      j->setTextData(secret);
      job = j;
      break;
    }
    case Op::Read: job = new QKeychain::ReadPasswordJob(service); break;
    case Op::Remove: job = new QKeychain::DeletePasswordJob(service); break;
  }
  job->setKey(account);
  job->setAutoDelete(true);
  job->setInsecureFallback(false);  // never a plain file

  // Shared between the job's answer and the time-box: whichever comes first wins.
  auto settled = std::make_shared<bool>(false);
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  connect(timer, &QTimer::timeout, this, [this, p, settled, timer] {
    timer->deleteLater();
    // The job is not stopped at the timeout, so its answer may still arrive; the shared flag makes
    // the later handler do nothing and the callback run once.
    if (*settled) return;
    *settled = true;
    set_memory_only(QStringLiteral("the system keyring did not answer within %1 ms").arg(_timeout_ms));
    _serve_from_memory(*p);
  });
  connect(job, &QKeychain::Job::finished, this, [this, p, settled, timer](QKeychain::Job* j) {
    if (*settled) return;
    *settled = true;
    timer->stop();
    timer->deleteLater();
    const QKeychain::Error err = j->error();
    if (err == QKeychain::NoError) {
      QString text;
      if (p->op == Op::Read) text = static_cast<QKeychain::ReadPasswordJob*>(j)->textData();
      _finish(*p, true, p->op == Op::Read, text);
      return;
    }
    // An absent entry is a normal answer from a working keyring, so it must not trigger the switch
    // to memory.
    if (err == QKeychain::EntryNotFound) {
      _finish(*p, true, false, QString());
      return;
    }
    // No backend, no D-Bus, access refused, anything else: keep to memory.
    set_memory_only(QStringLiteral("no usable system keyring (%1)").arg(j->errorString().simplified()));
    _serve_from_memory(*p);
  });
  timer->start(_timeout_ms);
  job->start();
}

// Also finishes the operation that caused the switch, so a secret the keyring did not take is
// still held for this run. Reads find only what was saved through here; entries left in the
// keyring are reported as not found.
void CredentialStore::_serve_from_memory(const Pending& p) {
  const QString key = _key(p.service, p.account);
  switch (p.op) {
    case Op::Save:
      _memory.insert(key, p.secret);
      _finish(p, true, false, QString());
      break;
    case Op::Read: {
      auto it = _memory.constFind(key);
      if (it == _memory.constEnd()) {
        _finish(p, true, false, QString());
      } else {
        _finish(p, true, true, it.value());
      }
      break;
    }
    case Op::Remove:
      _memory.remove(key);
      _finish(p, true, false, QString());
      break;
  }
}

void CredentialStore::_finish(const Pending& p, bool ok, bool found, const QString& secret) {
  // Only the callback depends on the context; the signal goes out even when the context is gone.
  const bool alive = !p.had_context || p.context;
  switch (p.op) {
    case Op::Save:
      if (alive && p.save_done) p.save_done(ok);
      Q_EMIT saved(p.service, p.account, ok);
      break;
    case Op::Read:
      if (alive && p.read_done) p.read_done(found, secret);
      Q_EMIT read_finished(p.service, p.account, found, secret);
      break;
    case Op::Remove:
      if (alive && p.save_done) p.save_done(ok);
      Q_EMIT removed(p.service, p.account, ok);
      break;
  }
}

}  // namespace engine
