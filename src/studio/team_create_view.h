#pragma once

// What the Studio shell asks of the shared-editing session object: an
// operation left as it is here is one it does not offer.
class TeamCreateView {
public:
  virtual ~TeamCreateView() = default;
  // Another project was opened: a running session ends.
  virtual void on_project_changed() {}
  // The person joined someone else's session.
  virtual bool is_guest() const { return false; }
  // Shows the session window.
  virtual void open() {}
};
