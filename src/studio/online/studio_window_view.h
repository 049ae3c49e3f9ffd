#pragma once

#include <QString>

// What the menu bar asks of the Studio window (the account's window): an
// operation left as it is here is one the window does not offer.
class StudioWindowView {
public:
  virtual ~StudioWindowView() = default;
  virtual void _logout() {}
  // Keeps a copy of the saved project on the web service and answers with
  // its server_save_finished.
  virtual void save_project_to_server(const QString& project_name, const QString& file_path) {}
};
