/*
 * Tests how a hub turns an hour of the day and a project's sky colours into sun pose, environment
 * and shader parameters. Most tests call enter() first, then drive the hub through
 * set_time_of_day, apply_time_silent or _apply_sky, and read the result back from the scene nodes,
 * the project data, the console or the sky_changed signal. The two hour setters differ in one
 * effect checked here: set_time_of_day also writes the hour into the project's lighting. The
 * helpers below read colours from the live sky material, so they see what a rebuild of the
 * environment left in place.
 */
#include "studio/viewport/connector.h"

#include "engine/math/color.h"
#include "engine/scene/procedural_sky_material.h"
#include "engine/scene/shader_material.h"
#include "studio/hub/hub_fixture.h"
#include "support/console_capture.h"
#include "world/atmosphere.h"

#include <cmath>
#include <functional>

namespace {

// Gives null when the environment, its sky or a shader material is absent. A procedural sky also
// ends as null, because the cast fails for any other material type.
engine::ShaderMaterial* sky_shader_of(Connector* hub) {
  const engine::EnvironmentPtr& env = hub->environment_node()->environment();
  if (!env || !env->sky) return nullptr;
  return dynamic_cast<engine::ShaderMaterial*>(env->sky->material.get());
}

// Looks the shader up anew on each call, since a rebuild may have replaced the material. Without a
// shader it returns a default colour, so the caller's comparison decides instead of a null
// dereference.
engine::Color param(Connector* hub, const char* name) {
  engine::ShaderMaterial* shader = sky_shader_of(hub);
  return shader ? shader->get_shader_parameter(QString::fromLatin1(name)).value<engine::Color>() : engine::Color();
}

// Alpha is not compared. The tolerance absorbs rounding between hex text and float channels.
void expect_color(const engine::Color& c, const engine::Color& want, const char* what) {
  EXPECT_NEAR(c.r, want.r, 1e-3) << what;
  EXPECT_NEAR(c.g, want.g, 1e-3) << what;
  EXPECT_NEAR(c.b, want.b, 1e-3) << what;
}

const engine::Color RED{1, 0, 0};
const engine::Color GREEN{0, 1, 0};

// Three pure colours, so a value that lands in the wrong shader parameter shows at once. RED and
// GREEN match the top and horizon entries; blue is expected in none of the parameters.
const QVariantMap CUSTOM_SKY{{"top_color", "#FF0000"}, {"horizon_color", "#00FF00"}, {"ground_color", "#0000FF"}};

}  // namespace

TEST_F(HubTest, HourWritesAreClampedAndOnlySetTimeOfDayStoresThem) {
  ASSERT_TRUE(pm->load_project(write_project("lit.zvproj", {{"blocks", QVariantList{block("a")}},
                                                            {"lighting", QVariantMap{{"time", 18.0}}}})));
  enter();
  // The project's hour is shown, and its lighting stays as loaded.
  EXPECT_DOUBLE_EQ(hub->get_time_of_day(), 18.0);
  EXPECT_EQ(pm->current_project_data.value("lighting").toMap(), (QVariantMap{{"time", 18.0}}));

  zvtest::ConsoleCapture console;
  // Above the range: 30 is clamped to 24, and the clamped value, not the typed one, is what
  // reaches the project data.
  hub->set_time_of_day(30.0);
  EXPECT_DOUBLE_EQ(hub->get_time_of_day(), 24.0);
  EXPECT_EQ(pm->current_project_data.value("lighting").toMap(), (QVariantMap{{"time", 24.0}}));
  EXPECT_TRUE(console.has("🌗 Time of day: 24h"));

  // Below the range: -3 becomes 0 on the hub, while the project keeps the 24 stored by the earlier
  // call.
  hub->apply_time_silent(-3.0);
  EXPECT_DOUBLE_EQ(hub->get_time_of_day(), 0.0);
  EXPECT_EQ(pm->current_project_data.value("lighting").toMap(), (QVariantMap{{"time", 24.0}}));

  // Not a number: the hour stays.
  hub->apply_time_silent(std::nan(""));
  EXPECT_DOUBLE_EQ(hub->get_time_of_day(), 0.0);
}

TEST_F(HubTest, ALightingTimeThatIsNoNumberLeavesTheHour) {
  ASSERT_TRUE(pm->load_project(write_project("odd.zvproj", {{"blocks", QVariantList{block("a")}},
                                                            {"lighting", QVariantMap{{"time", "dusk"}}}})));
  enter();
  // Text in place of a number is ignored, so the hub still has the hour it starts with.
  EXPECT_DOUBLE_EQ(hub->get_time_of_day(), Connector::DEFAULT_TIME_OF_DAY);
}

TEST_F(HubTest, TheSunIsPosedForTheHourAsInTheGame) {
  enter();
  for (double hour : {6.0, 12.0, 15.0, 21.0}) {
    SCOPED_TRACE(hour);
    hub->apply_time_silent(hour);
    const engine::vec3 want = Atmosphere::sun_rotation_for_hour(hour);
    const engine::vec3 got = hub->sun()->rotation();
    EXPECT_NEAR(got.x, want.x, 1e-5);
    EXPECT_NEAR(got.y, want.y, 1e-5);
    // Pose and energy are compared with the functions of Atmosphere rather than with fixed
    // numbers, so the hub and the game cannot drift apart unnoticed.
    EXPECT_NEAR(hub->sun()->energy(), Atmosphere::sun_energy_for_hour(hour), 1e-5);
    // Deep night: the sun is far below the horizon and casts no shadow.
    EXPECT_EQ(hub->sun()->shadow_enabled(), hour != 21.0);
  }
}

TEST_F(HubTest, SmallHourMovesKeepTheEnvironmentLargeOnesRebuildIt) {
  enter();
  hub->apply_time_silent(12.0);
  const engine::EnvironmentPtr noon = hub->environment_node()->environment();
  hub->apply_time_silent(12.5);
  // Compares identity, not content: the same pointer means the half-hour step from 12 to 12.5
  // adjusted the scene without building a new environment.
  EXPECT_EQ(hub->environment_node()->environment(), noon);
  EXPECT_DOUBLE_EQ(hub->_env_night_t, 0.0);

  hub->apply_time_silent(17.0);
  const engine::EnvironmentPtr dusk = hub->environment_node()->environment();
  // Going from 17 to 19 changes the night blend enough to rebuild, and _env_night_t then holds the
  // blend the new environment was built for.
  hub->apply_time_silent(19.0);
  EXPECT_NE(hub->environment_node()->environment(), dusk);
  EXPECT_DOUBLE_EQ(hub->_env_night_t, Atmosphere::night_blend(19.0));
}

TEST_F(HubTest, ProjectSkyColoursAreAppliedAndOutlastRebuilds) {
  ASSERT_TRUE(pm->load_project(
      write_project("red.zvproj", {{"blocks", QVariantList{block("a")}}, {"sky", CUSTOM_SKY}})));
  enter();
  // Two steps are needed: the first settles the hour at 17, so that the second is certain to cross
  // into the dusk blend and replace the environment.
  hub->apply_time_silent(17.0);
  hub->apply_time_silent(19.0);  // a rebuild for the dusk blend
  for (const char* when : {"after a rebuild", "after a project load"}) {
    SCOPED_TRACE(when);
    expect_color(param(hub, "sky_top"), RED, "sky_top");
    expect_color(param(hub, "sky_horizon"), GREEN, "sky_horizon");
    // The lower sky takes the top colour, not the ground colour.
    expect_color(param(hub, "ground_bottom"), RED, "ground_bottom");
    expect_color(param(hub, "ground_horizon"), GREEN, "ground_horizon");
    // Runs at the end of the pass, so the first pass checks the colours carried over by the
    // rebuild and the second checks them after a fresh apply.
    hub->_apply_sky(CUSTOM_SKY);
  }
}

TEST_F(HubTest, OnlyTheExactDefaultSkyTextsStandForTheAtmosphere) {
  enter();
  struct Case {
    const char* top;
    const char* horizon;
    bool is_default;
  };
  // The match is on text, not on colour. Lower-case digits name the same colours yet count as
  // custom, and so does a default top beside a different horizon.
  for (const Case& c : {Case{"#4A90D9", "#87CEEB", true}, Case{"#4a90d9", "#87ceeb", false},
                        Case{"#4A90D9", "#000000", false}}) {
    SCOPED_TRACE(c.top);
    zvtest::ConsoleCapture console;
    hub->_apply_sky({{"top_color", c.top}, {"horizon_color", c.horizon}, {"ground_color", "#2C3E50"}});
    EXPECT_EQ(console.has("Sky: default from project -> atmosphere (clouds)"), c.is_default);
    EXPECT_EQ(console.has("Sky applied from project data"), !c.is_default);
    const engine::Color top = param(hub, "sky_top");
    // In the third case the top text equals the default, but the pair does not, so the parsed hex
    // colour is expected instead of the atmosphere's own.
    const engine::Color want = c.is_default ? Atmosphere::SKY_TOP
                                            : engine::Color::from_hex(QString::fromLatin1(c.top)).value();
    expect_color(top, want, "sky_top");
  }
}

TEST_F(HubTest, WithoutTheSunTheHourChangesAndIsToldButTheLightingStays) {
  enter();
  const engine::EnvironmentPtr before = hub->environment_node()->environment();
  // With the sun gone the hour is still stored and announced, but the lighting step stops before
  // it touches the environment. That is why the pointer taken above must be unchanged, even though
  // 20 is a night hour.
  delete hub->sun();
  zvtest::ConsoleCapture console;
  int told = 0;
  QObject::connect(&hub->edits(), &Edits::sky_changed, [&] { ++told; });
  hub->apply_time_silent(20.0);
  EXPECT_DOUBLE_EQ(hub->get_time_of_day(), 20.0);
  EXPECT_EQ(told, 1) << "the hour moved";
  EXPECT_TRUE(console.has("_apply_time_of_day_to_sun: Sun node not found — lighting is not configured"));
  EXPECT_EQ(hub->environment_node()->environment(), before);
}

TEST_F(HubTest, SkyDataIsReadOnlyFromAProceduralSky) {
  enter();
  // The atmosphere's own shader sky has nothing to report.
  EXPECT_TRUE(hub->collect_sky_data().isEmpty());

  auto material = engine::ProceduralSkyMaterial::create();
  // The half alpha must not show in the result: the colour is reported as six digits, ff0000.
  material->set_sky_top_color(engine::Color(1.0f, 0.0f, 0.0f, 0.5f));
  material->set_sky_horizon_color(engine::Color::from_hex("#00FF80").value());
  material->set_ground_bottom_color(engine::Color(0, 0, 1));
  material->set_ground_horizon_color(engine::Color(1, 1, 1));
  // Swaps the sky inside the hub's current environment, which is where collect_sky_data looks.
  hub->environment_node()->environment()->sky = engine::Sky::create(material);
  // Colours come back in lower case and without a leading #, unlike the texts a project supplies.
  EXPECT_EQ(hub->collect_sky_data(), (QVariantMap{{"top_color", "ff0000"},
                                                   {"horizon_color", "00ff80"},
                                                   {"ground_bottom_color", "0000ff"},
                                                   {"ground_horizon_color", "ffffff"}}));
  // A missing environment node gives an empty map, the same answer as a sky that is not
  // procedural.
  delete hub->environment_node();
  EXPECT_TRUE(hub->collect_sky_data().isEmpty());
}

// Co-editing hears of each change of the hour and the sky on the hub's door
// instead of comparing them at every check.
TEST_F(HubTest, EveryChangeOfTheHourOrTheSkyIsToldOnTheDoor) {
  enter();
  int told = 0;
  QObject::connect(&hub->edits(), &Edits::sky_changed, [&] { ++told; });
  const struct {
    const char* what;
    std::function<void()> change;
  } sources[] = {
      {"typed hour", [&] { hub->set_time_of_day(7.0); }},
      {"day cycle", [&] { hub->apply_time_silent(7.5); }},
      {"project sky", [&] { hub->_apply_sky(CUSTOM_SKY); }},
      {"default sky", [&] { hub->_apply_sky({{"top_color", Connector::DEFAULT_SKY_TOP}, {"horizon_color", Connector::DEFAULT_SKY_HORIZON}}); }},
  };
  for (const auto& source : sources) {
    // Reset before each change, so a signal from one source cannot count for the next.
    told = 0;
    source.change();
    // At least one signal is required, not exactly one, so a source may announce its change more
    // than once.
    EXPECT_GE(told, 1) << source.what;
  }
}
