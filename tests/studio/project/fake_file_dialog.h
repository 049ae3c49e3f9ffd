#pragma once

#include "studio/actions.h"

#include <QList>
#include <QPointer>

// A file dialog that only records that it was asked; the test answers it.
class FakeFileDialog : public ProjectFileDialog {
public:
  using ProjectFileDialog::ProjectFileDialog;
  int shown = 0;
  void popup() override { ++shown; }
  bool is_shown() const override { return shown > 0; }
};

// Puts fake dialogs into an Actions object and keeps every one it made.
struct FakeDialogs {
  QList<QPointer<FakeFileDialog>> made;
  void install(Actions* actions) {
    actions->make_dialog = [this](QWidget*, QObject* parent) -> ProjectFileDialog* {
      auto* d = new FakeFileDialog(parent);
      made << d;
      return d;
    };
  }
  FakeFileDialog* last() const { return made.isEmpty() ? nullptr : made.last().data(); }
};
