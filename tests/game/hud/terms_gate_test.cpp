/*
 * Exercises the consent screen that covers the game until the terms are accepted: first its pure
 * sizing and URL rules, then a live TermsGate over a plain host widget. The fixture wipes the
 * settings before each of its tests, and open() builds the gate on the host and hangs it in the
 * scene tree, where a pumped frame can dispose of it. Input arrives as synthetic mouse events
 * through press(). Results are read from the widgets, the host's press counter and the settings
 * file on disk.
 */
#include "engine/core/config_file.h"
#include "engine/platform/os.h"
#include "game/terms_gate.h"
#include "shell/settings.h"
#include "support/test_util.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A fresh start with no settings file: nothing accepted yet.
void forget_settings() {
  // Both copies have to go, the file and what Settings holds in memory, or an acceptance recorded
  // by one test would still count in the next.
  QFile::remove(Settings::settings_path());
  Settings::unload();
}

// Sends a full left click to the widget's centre, synchronously and without hit testing, so w gets
// it even where a child covers that point. An ignored press then climbs the parent chain as Qt
// does for real input.
void press(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &down);
  QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &up);
}

// The game's view under the screen: counts the presses that fall through to it.
class CountingHost : public QWidget {
public:
  int presses = 0;

protected:
  void mousePressEvent(QMouseEvent* e) override {
    // Qt offers a mouse press that a child ignored to its parent, so this rises only when the
    // gate's widgets let one through.
    ++presses;
    e->ignore();
  }
};

class TermsGateTest : public ::testing::Test {
protected:
  void SetUp() override {
    forget_settings();
    host.resize(1280, 720);
    host.show();
  }
  void TearDown() override {
    // The QPointer is null once the gate has gone by itself, and deleting null does nothing, so
    // this suits tests that closed it too.
    delete gate.data();
    // The opener is set through a static call and may capture a test's locals by reference, so it
    // must not outlast that test.
    engine::Os::set_url_opener({});
  }
  TermsGate* open(int width = 1280, const QString& site = QStringLiteral("https://zolvar.example")) {
    // The host needs its final width first, because the gate sizes its panel once.
    host.resize(width, 720);
    gate = new TermsGate(&host, site);
    zvtest::tree().root()->add_child(gate);
    return gate;
  }

  CountingHost host;
  QPointer<TermsGate> gate;
};

TEST(TermsGateRules, PanelWidthFollowsTheScreenWithinBounds) {
  // The pairs fit the screen width less 24, held between 280 and 560: 500 gives 476, 584 just
  // reaches 560, and 300 would give 276 but is raised to 280.
  for (const auto& [screen, width] : {std::pair{300, 280}, std::pair{200, 280}, std::pair{500, 476}, std::pair{584, 560},
                                      std::pair{1280, 560}}) {
    EXPECT_EQ(TermsGate::panel_width_for(screen), width) << screen;
  }
}

TEST(TermsGateRules, TermsPageOnlyUnderAWebSite) {
  struct Case {
    const char* site;
    const char* page;
  };
  for (const Case& c : {Case{"https://zolvar.example", "https://zolvar.example/terms.html"},
                        Case{"http://127.0.0.1:8123/", "http://127.0.0.1:8123/terms.html"},
                        Case{" https://zolvar.example/base//?q=1#top ", "https://zolvar.example/base/terms.html"},
                        Case{"file:///etc/passwd", ""}, Case{"javascript:alert(1)", ""}, Case{"zolvar://play?id=1", ""},
                        Case{"ftp://zolvar.example", ""}, Case{"https://", ""}, Case{"", ""}}) {
    EXPECT_EQ(TermsGate::terms_url(QString::fromLatin1(c.site)).toString(), QString::fromLatin1(c.page)) << c.site;
  }
}

TEST_F(TermsGateTest, ScreenDimsEverythingAndCentresThePanel) {
  for (const auto& [screen, width] : {std::pair{300, 280}, std::pair{1280, 560}}) {
    open(screen);
    ASSERT_TRUE(gate->panel());
    EXPECT_EQ(gate->panel()->width(), width) << screen;
    // QRect centres round down, alike on both sides: at 300 the panel spans 10 to 289 and the host
    // 0 to 299, and both give 149.
    EXPECT_EQ(gate->panel()->geometry().center().x(), host.rect().center().x()) << screen;
    EXPECT_EQ(gate->sheet()->geometry(), host.rect());
    EXPECT_NEAR(gate->sheet()->color().a, 0.62f, 1e-6);
    EXPECT_EQ(gate->process_mode(), engine::Node::ProcessMode::Always);
    // The panel is taken once: a later resize leaves it.
    host.resize(900, 720);
    // The 300 round is the telling one: a panel measured anew at 900 would be 560 wide, not 280.
    EXPECT_EQ(gate->panel()->width(), width);
    // The QPointer does not own the gate, so the next open() would merely forget this one and
    // leave its widgets on the host.
    delete gate.data();
  }
  open();
  for (const char* text : {"Terms of Service", "Read the Terms of Service", "Accept and Play"}) {
    bool found = false;
    for (QLabel* l : gate->panel()->findChildren<QLabel*>()) found = found || l->text() == QLatin1String(text);
    for (QPushButton* b : gate->panel()->findChildren<QPushButton*>()) found = found || b->text() == QLatin1String(text);
    EXPECT_TRUE(found) << text;
  }
  EXPECT_GE(gate->consent_row()->minimumHeight(), 44);
  EXPECT_GE(gate->accept_button()->minimumHeight(), 34);
  // Worked by pointer and touch only.
  EXPECT_EQ(gate->sheet()->focusPolicy(), Qt::NoFocus);
  for (QWidget* w : gate->panel()->findChildren<QWidget*>()) EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->metaObject()->className();
}

TEST_F(TermsGateTest, NoPressOnTheScreenReachesTheWorldUnderIt) {
  open();
  QLabel* title = nullptr;
  for (QLabel* l : gate->panel()->findChildren<QLabel*>())
    if (l->text() == QLatin1String("Terms of Service")) title = l;
  ASSERT_TRUE(title);
  // Goes from the innermost widget outwards, since a press ignored at any of these levels would
  // climb to the host and be counted.
  for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(gate->panel()), static_cast<QWidget*>(gate->sheet())})
    press(w);
  EXPECT_EQ(host.presses, 0);
}

TEST_F(TermsGateTest, ThePressAnywhereOnTheConsentRowTogglesTheBox) {
  open();
  QWidget* text = gate->consent_row()->findChild<QLabel*>(QStringLiteral("ConsentText"));
  ASSERT_TRUE(text);
  EXPECT_FALSE(gate->check()->checked());
  EXPECT_FALSE(gate->accept_button()->isEnabled());
  press(text);
  EXPECT_TRUE(gate->check()->checked());
  EXPECT_TRUE(gate->is_checked());
  EXPECT_TRUE(gate->accept_button()->isEnabled());
  press(text);
  EXPECT_FALSE(gate->check()->checked());
  EXPECT_FALSE(gate->accept_button()->isEnabled());
  // The box itself and the row's bare margin count too, once each.
  press(gate->check());
  // If box and row both acted on the same press, the two toggles would cancel out and the button
  // would still be disabled.
  EXPECT_TRUE(gate->accept_button()->isEnabled());
  press(gate->consent_row());
  EXPECT_FALSE(gate->accept_button()->isEnabled());
}

TEST_F(TermsGateTest, AcceptingRecordsTheTermsAndCloses) {
  open();
  int accepted = 0;
  QObject::connect(gate, &TermsGate::accepted, [&] { ++accepted; });
  gate->accept();  // unchecked: nothing
  EXPECT_EQ(accepted, 0);
  EXPECT_FALSE(Settings::has_accepted_terms());

  gate->toggle_consent();
  press(gate->accept_button());
  // The gate still exists until a frame is pumped, so a second accept can reach it; together with
  // the button press it must signal just once.
  gate->accept();
  EXPECT_EQ(accepted, 1);
  EXPECT_TRUE(Settings::has_accepted_terms());
  // Reads the file through a separate ConfigFile, which proves the acceptance reached the disk and
  // not just the memory of Settings.
  engine::ConfigFile file;
  ASSERT_EQ(file.load(Settings::settings_path()), engine::ConfigFile::LoadResult::Ok);
  EXPECT_EQ(file.get_value(QStringLiteral("general"), QStringLiteral("terms_accepted")), QVariant(true));
  EXPECT_EQ(file.get_value(QStringLiteral("general"), QStringLiteral("terms_version")).toInt(), 1);
  EXPECT_TRUE(gate);
  zvtest::pump_frames(1);
  EXPECT_FALSE(gate) << "the gate outlived its frame";
}

TEST_F(TermsGateTest, TheLinkOpensOnlyTheSitesTermsPage) {
  QList<QUrl> opened;
  engine::Os::set_url_opener([&](const QUrl& u) {
    opened << u;
    return false;  // a browser that fails says nothing
  });
  open(1280, QStringLiteral("http://127.0.0.1:8123"));
  gate->link()->click();
  EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:8123/terms.html"))});
  EXPECT_TRUE(gate->panel()->isVisible());
  delete gate.data();
  open(1280, QStringLiteral("file:///etc/passwd"));
  // This site has no terms page, so the opener is not called and the list keeps its one entry from
  // before.
  gate->link()->click();
  EXPECT_EQ(opened.size(), 1);
}

}  // namespace
