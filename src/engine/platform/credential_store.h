#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace engine {

// Secrets per service and account in the operating system's protected store
// (QtKeychain). Every call answers asynchronously (never inside the call),
// through its callback and the matching signal. When the system has no usable
// keyring, or a job does not answer within the time-box, the store switches to
// memory-only for the rest of the process and says so once; secrets then
// live in this process only and are never written to a file.
class CredentialStore : public QObject {
  Q_OBJECT
public:
  // ok: the operation succeeded (a read of an absent entry is ok with found false).
  using SaveCallback = std::function<void(bool ok)>;
  using ReadCallback = std::function<void(bool found, const QString& secret)>;

  static constexpr int DEFAULT_TIMEOUT_MS = 3000;

  // The process-wide store.
  static CredentialStore* instance();

  explicit CredentialStore(QObject* parent = nullptr);
  ~CredentialStore() override;

  // Callbacks with a context are dropped when the context is gone by then.
  void save(const QString& service, const QString& account, const QString& secret,
            SaveCallback done = {}, QObject* context = nullptr);
  void read(const QString& service, const QString& account, ReadCallback done = {},
            QObject* context = nullptr);
  // Deleting an absent entry is ok.
  void remove(const QString& service, const QString& account, SaveCallback done = {},
              QObject* context = nullptr);

  bool is_memory_only() const { return _memory_only; }
  // Skips the system keyring from now on (used where none may be touched).
  void set_memory_only(const QString& reason);
  void set_timeout_ms(int ms) { _timeout_ms = ms; }
  int timeout_ms() const { return _timeout_ms; }

Q_SIGNALS:
  void saved(const QString& service, const QString& account, bool ok);
  void read_finished(const QString& service, const QString& account, bool found, const QString& secret);
  void removed(const QString& service, const QString& account, bool ok);
  // Once, when the store falls back to memory.
  void memory_only_entered(const QString& reason);

private:
  enum class Op { Save, Read, Remove };
  struct Pending;
  void _start(Op op, const QString& service, const QString& account, const QString& secret,
              SaveCallback save_done, ReadCallback read_done, QObject* context);
  void _serve_from_memory(const Pending& p);
  void _finish(const Pending& p, bool ok, bool found, const QString& secret);
  static QString _key(const QString& service, const QString& account);

  QHash<QString, QString> _memory;
  bool _memory_only = false;
  int _timeout_ms = DEFAULT_TIMEOUT_MS;
};

}  // namespace engine
