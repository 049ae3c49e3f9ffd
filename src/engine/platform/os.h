#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace engine {

// What the operating system tells about this process and offers to it.
class Os {
public:
  // "Windows", "macOS", "Linux" (or another platform's name).
  static QString name();
  static qint64 process_id();
  // Absolute path of the running executable.
  static QString executable_path();

  // The program's arguments (without the program itself) before any "--".
  static QStringList cmdline_args();
  // The user arguments after the first "--".
  static QStringList cmdline_user_args();
  // Both, in that order (the separator left out).
  static QStringList all_args();
  // Replaces the command line seen by the calls above (tests, embedding);
  // the list is the arguments without the program.
  static void set_command_line(const QStringList& arguments);
  static void reset_command_line();

  static QString get_environment(const QString& name);
  static bool has_environment(const QString& name);
  static void set_environment(const QString& name, const QString& value);
  static void unset_environment(const QString& name);

  // Opens http/https links in the browser and file URLs (local folders and
  // files) in the file manager. Anything else is refused with a console line.
  static bool open_url(const QString& url);
  static bool open_url(const QUrl& url);
  // Where URLs go instead of the desktop (tests); an empty function restores it.
  using UrlOpener = std::function<bool(const QUrl&)>;
  static void set_url_opener(UrlOpener opener);

  // IP addresses of every interface (IPv4 and IPv6, loopback included), as texts.
  static QStringList local_addresses();
};

}  // namespace engine
