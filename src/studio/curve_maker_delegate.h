#pragma once

// What the Studio controller asks of the curve maker panel.
class CurveMakerDelegate {
public:
  virtual ~CurveMakerDelegate() = default;

  virtual void open_panel() {}
  virtual void close_panel() {}
};
