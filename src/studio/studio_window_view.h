#pragma once

// What the menu bar asks of the Studio window (the account's window): an
// operation left as it is here is one the window does not offer.
class StudioWindowView {
public:
  virtual ~StudioWindowView() = default;
  virtual void _logout() {}
};
