// The module frame as the host sees it: the exports, the gauge lists, the
// gauge-table routines, the lifecycle order and a reload's fresh state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/panel/panel_host.h"
#include "support.h"

namespace {

using namespace panelhost;
using paneltest::Key;
using paneltest::keys_since;

// One expected gauge. The list test takes these rows by position, so they must follow the order of
// kModules and, inside a module, the order of its own gauge list.
struct ListedGauge {
  const char* module;
  const char* name;
  uint32_t width_mm;
};

// Every module's gauge list, in list order.
const ListedGauge kGaugeLists[] = {
    {"Vintra_V2", "Vintra annunciator", 514},
    {"Vintra_V2", "Vintra warning", 60},
    {"Vintra_V2", "Vintra warning_vc", 60},
    {"Vintra_V2", "Vintra L-RPM", 57},
    {"Vintra_V2", "Vintra R-RPM", 57},
    {"Vintra_V2", "Vintra L-ITT", 57},
    {"Vintra_V2", "Vintra R-ITT", 57},
    {"Vintra_V2", "Vintra L-NG", 57},
    {"Vintra_V2", "Vintra R-NG", 57},
    {"Vintra_V2", "Vintra Throttle", 155},
    {"Vintra_V2", "Vintra Fuel Panel_vc", 138},
    {"Vintra_V2", "Vintra Fuel Panel", 138},
    {"Vintra_V2", "Vintra Starter Panel", 74},
    {"Vintra_V2", "Vintra L-FF", 57},
    {"Vintra_V2", "Vintra R-FF", 57},
    {"Vintra_V2", "Vintra L-Torque", 57},
    {"Vintra_V2", "Vintra R-Torque", 57},
    {"Vintra_V2", "Vintra Flapswitch", 57},
    {"Vintra_V2", "Vintra Flap Position Indicator", 23},
    {"Vintra_V2", "Vintra Toebrakes", 0},
    {"Vintra_V2", "Vintra XML sounds", 0},
    {"Vintra_V2", "Vintra stall", 23},
    {"Vintra_V2", "Vintra L_Fuelquantity", 57},
    {"Vintra_V2", "Vintra R_Fuelquantity", 57},
    {"Vintra_V2", "Vintra L_Fuelquantity_VC", 57},
    {"Vintra_V2", "Vintra R_Fuelquantity_VC", 57},
    {"Vintra_V2", "Aileron Trim", 73},
    {"Vintra_V2", "Fueltotalizer Master", 55},
    {"Vintra_V2", "Fueltotalizer Slave", 55},
    {"Vintra_V2", "ICS Control Panel", 160},
    {"Vintra_V2", "Speed Card", 242},
    {"Vintra.wiper", "Vintra wiper", 435},
    {"Vintra.wiper", "Vintra wiper switch", 23},
    {"Vintra.wiper", "Vintra wiper speed knob", 21},
    {"QMRT_KX4_STBY_AI", "QMRT_KX4_STBY_AI", 100},
};

// What one module is expected to report. `gauges` says how many rows of kGaugeLists belong to it,
// and a `header_version` of 610 selects the checks for the oldest record layout.
struct ModuleRecord {
  const char* name;
  uint32_t version;
  std::size_t gauges;
  uint32_t header_version;
};

// The gauge counts must add up to the rows of kGaugeLists: 31 + 3 + 1 = 35. A gauge added to a
// module needs both its row and a higher count here.
const ModuleRecord kModules[] = {
    {"Vintra_V2", 0x900, 31, 800},
    {"Vintra.wiper", 0x800, 3, 800},
    {"QMRT_KX4_STBY_AI", 0, 1, 610},
};

TEST(ModuleFrame, LinkageImportTableAndGaugeListsOfAllThreeModules) {
  Host host(paneltest::real_modules());
  // Runs on across the modules and is not reset: the first module takes rows 0 to 30, the wiper
  // module 31 to 33, and the last one row 34.
  std::size_t listed = 0;
  for (const ModuleRecord& m : kModules) {
    SCOPED_TRACE(m.name);
    LoadedModule& module = host.load_module(m.name);
    EXPECT_EQ(module.linkage().module_id, 0x13u);
    EXPECT_EQ(module.linkage().module_version, m.version);
    EXPECT_EQ(module.linkage().reserved1, 0u);
    EXPECT_EQ(module.linkage().reserved2, 0u);
    // Once loaded, the first entry points at this very host's service table, and an entry of zeros
    // closes the table.
    EXPECT_EQ(module.import_table()[0].service_id, 0x0Fu);
    EXPECT_EQ(module.import_table()[0].table, &host.services());
    EXPECT_EQ(module.import_table()[1].service_id, 0u);
    EXPECT_EQ(module.import_table()[1].table, nullptr);
    // Stops the test on a wrong count, because every later gauge would then be compared with
    // another gauge's row, or with one past the end of the table.
    ASSERT_EQ(module.gauges().size(), m.gauges);
    for (const panel::GaugeHeader* gauge : module.gauges()) {
      const ListedGauge& expected = kGaugeLists[listed++];
      EXPECT_STREQ(gauge->name, expected.name);
      EXPECT_EQ(gauge->default_width_mm, expected.width_mm) << expected.name;
      EXPECT_EQ(gauge->header_version, m.header_version) << expected.name;
      EXPECT_EQ(gauge->user_data, 0u);
      // The oldest records have neither mouse areas nor a gauge callback, while the newer ones
      // must have both; each comparison checks both directions in one line.
      const bool oldest = m.header_version == 610;
      EXPECT_EQ(gauge->mouse_rect == nullptr, oldest) << expected.name;
      EXPECT_EQ(gauge->gauge_callback == nullptr, oldest) << expected.name;
      if (oldest) {
        const panel::OldElement* background = panel::old_background_of(gauge);
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->kind, panel::ElementKind::Static);
        EXPECT_EQ(background->position.x, 0);
        EXPECT_EQ(background->position.y, 0);
        EXPECT_EQ(gauge->old_element_list[1], nullptr);
        // The oldest gauge keeps its background in a list of another element type, so it must not
        // reach the checks below, which read the newer list.
        continue;
      }
      const panel::Element* background = panel::background_of(gauge);
      ASSERT_NE(background, nullptr);
      EXPECT_EQ(background->kind, panel::ElementKind::Static);
      EXPECT_EQ(background->position.x, 0);
      EXPECT_EQ(background->position.y, 0);
      EXPECT_EQ(gauge->element_list[1], nullptr);
    }
  }
  // Rows left over would mean that kGaugeLists holds gauges that no module was asked for.
  EXPECT_EQ(listed, std::size(kGaugeLists));
}

// Whichever gauge record a routine is taken from, it acts on the first gauge
// of its module.
TEST(ModuleFrame, GaugeTableRoutinesActOnTheFirstGaugeOfTheModule) {
  Host host(paneltest::real_modules());
  for (const char* module_name : {"Vintra_V2", "Vintra.wiper"}) {
    SCOPED_TRACE(module_name);
    LoadedModule& module = host.load_module(module_name);
    // Element-list operations are given a background element, so this pointer tells which gauge a
    // routine really acted on.
    panel::Element* first = panel::background_of(module.gauges()[0]);
    for (panel::GaugeHeader* gauge : module.gauges()) {
      SCOPED_TRACE(gauge->name);
      // Taken anew for each gauge, since the count runs on through the whole loop.
      const uint64_t before = host.list_op(ListOp::Query).count;
      host.call_module([&] {
        gauge->query();
        gauge->install(7);
        gauge->initialize();
        gauge->update();
        gauge->generate(9);
        gauge->draw();
        gauge->kill();
      });
      for (ListOp op : {ListOp::Query, ListOp::Install, ListOp::Initialize, ListOp::Update,
                        ListOp::Generate, ListOp::Draw, ListOp::Kill}) {
        EXPECT_EQ(host.list_op(op).last, first);
      }
      // From the second gauge on, `last` would hold the right pointer even if nothing had been
      // called, because the gauge before left it there. The count shows that this gauge's query
      // did reach the host, and just once.
      EXPECT_EQ(host.list_op(ListOp::Query).count, before + 1);
    }
  }
}

// With the annunciator placed, another gauge's update routine updates the
// annunciator's elements, never its own.
TEST(ModuleFrame, AnotherGaugesUpdateRoutineUpdatesTheAnnunciatorsElements) {
  // The annunciator is the first gauge of its module, so it is the one that the RPM gauge's update
  // routine reaches.
  Host host(paneltest::real_modules());
  host.place("Vintra annunciator");
  PlacedGauge& rpm = host.place("Vintra L-RPM");
  // Set before the direct call, so that an update of the RPM gauge's own elements would show up as
  // a value other than 0.
  host.sim().set_float(700, 1850);
  host.call_module([&] { rpm.header->update(); });
  EXPECT_EQ(rpm.elements[2].value, 0);  // not updated
  host.tick();
  // The host's own tick does update the gauge, which shows that the 0 above came from the
  // routine's target and not from a missing input.
  EXPECT_EQ(rpm.elements[2].value, 1850);
}

// Calls the callback directly with phases it should ignore, then compares draw flags, sent keys
// and the running readout with what they were before.
TEST(ModuleFrame, ServiceCallbackIgnoresPhasesTheGaugeDoesNotActOn) {
  Host host(paneltest::real_modules());
  PlacedGauge& rpm = host.place("Vintra L-RPM");
  host.sim().set_float(700, 300);
  // With this set the readout climbs instead of jumping to its target, so there is a movement
  // under way that a stray phase could disturb.
  host.sim().set_float(131, 1);
  host.tick();
  // Both snapshots are taken after a tick, so that the changes made by normal running are already
  // in them.
  const std::size_t keys = host.sim().keys().size();
  std::vector<uint32_t> flags;
  for (const ElementState& e : rpm.elements) flags.push_back(e.element->draw_flags);
  host.call_module([&] {
    // Phases 9 and 11 are left out, so nothing is claimed about them here. The last two values lie
    // far beyond the others, to show that an unknown number is ignored as well.
    for (uint32_t phase : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 10u, 12u, 13u, 99u, UINT32_MAX}) {
      rpm.header->gauge_callback(rpm.header, phase, 0);
    }
  });
  for (std::size_t i = 0; i < rpm.elements.size(); ++i) {
    EXPECT_EQ(rpm.elements[i].element->draw_flags, flags[i]);
  }
  EXPECT_EQ(host.sim().keys().size(), keys);
  host.tick();
  // The second tick brings the readout to 100, still short of the 300 it is heading for. An extra
  // step taken during the calls above would have put it elsewhere.
  EXPECT_EQ(rpm.elements[2].value, 100);  // the readout winds on undisturbed
}

TEST(ModuleFrame, UnloadReallyUnloadsAndAReloadStartsFromFreshState) {
  Host host(paneltest::real_modules());
  // The path is asked for while the module is in use and kept for the check after the unload.
  const std::string path = host.module_path("Vintra_V2");
  host.sim().set_float(700, 300);  // creeping up by 5 a tick from 0
  host.sim().set_float(401, 1);
  // A pointer and not a reference, because unloading empties the host's gauges and the name must
  // then be bound to the newly placed one.
  PlacedGauge* rpm = &host.place("Vintra L-RPM");
  host.tick(3);
  // Three ticks of 5 each.
  EXPECT_EQ(rpm->elements[2].value, 15);
  host.unload();
  EXPECT_FALSE(LoadedModule::is_mapped(path));
  EXPECT_TRUE(host.gauges().empty());
  EXPECT_EQ(host.sim().number(700), 300);  // the simulator state stays

  // The inputs need no second setting, as they belong to the simulator state and outlive the
  // module.
  rpm = &host.place("Vintra L-RPM");
  host.tick();
  // One step from 0. Had the module's data survived the unload, the readout would have gone on
  // from 15 to 20.
  EXPECT_EQ(rpm->elements[2].value, 5);
}

// Placement, ticks and unload call the gauge in the simulator's order, and a
// gauge's elements are updated in chain order, x before y, each after its own
// tokens were refreshed.
TEST(ModuleFrame, LifecycleOrderAndElementUpdates) {
  Host host(paneltest::fixture_modules());
  // Tokens 10 to 16 hold 100 to 160, all different, so each value logged below tells which token
  // it was read from.
  for (uint32_t token = 10; token <= 16; ++token) host.sim().set_float(token, token * 10.0);
  PlacedGauge& gauge = host.place("FixturePanel!Fixture Elements");
  EXPECT_EQ(keys_since(host, 0), (std::vector<Key>{{72002, 0}, {72004, 0}, {72100, 1}}));

  // The key log is only read from a mark onwards, so each stage is compared without the keys of
  // the stages before it.
  const std::size_t mark = host.sim().keys().size();
  host.tick();
  // The gauge's own key comes before those of its elements. Keys 71003 and 71004 belong to one
  // element, element 3: its x reads 120 and its y 130.
  EXPECT_EQ(keys_since(host, mark), (std::vector<Key>{{72006, 0},
                                                      {71001, 100},
                                                      {71002, 110},
                                                      {71003, 120},
                                                      {71004, 130},
                                                      {71005, 140},
                                                      {71006, 150},
                                                      {71007, 160}}));
  // The fixture stores twice what it read: 100 gives 200 here, and 120 and 130 give the 240 and
  // 260 of element 3.
  EXPECT_EQ(gauge.elements[1].value, 200);
  EXPECT_STREQ(gauge.elements[1].element->text, "S100");
  EXPECT_EQ(gauge.elements[3].value, 240);
  EXPECT_EQ(gauge.elements[3].value_y, 260);
  // Hidden elements are updated too.
  EXPECT_TRUE(gauge.elements[4].element->draw_flags & panel::kDrawHidden);
  EXPECT_EQ(gauge.elements[4].value, 280);

  const std::size_t before_unload = host.sim().keys().size();
  host.unload();
  // The log belongs to the simulator and can still be read after the unload; `gauge` no longer
  // can.
  EXPECT_EQ(keys_since(host, before_unload), (std::vector<Key>{{72012, 0}}));
}

TEST(ModuleFrame, TheSameGaugeCannotBePlacedTwiceAndUnknownNamesAreRefused) {
  Host host(paneltest::real_modules());
  host.place("Vintra L-RPM");
  // The module prefix makes no second gauge of it: the bare and the full name lead to the same
  // one, which is already placed.
  EXPECT_THROW(host.place("Vintra_V2!Vintra L-RPM"), HostError);
  EXPECT_THROW(host.place("Vintra L-RPN"), HostError);
  // The gauge exists, but in another module; a prefix must not fall back to a search through all
  // of them.
  EXPECT_THROW(host.place("Vintra.wiper!Vintra L-RPM"), HostError);
  // A module is asked for by name, so a path is refused even where it ends in the name of a real
  // module.
  EXPECT_THROW(host.load_module("../modules/Vintra_V2"), HostError);
  EXPECT_THROW(host.load_module("NoSuchModule"), HostError);
}

TEST(ModuleFrame, ModulesLoadAndRunSideBySideWithoutSharingState) {
  Host host(paneltest::real_modules());
  host.place("Vintra L-RPM");
  host.place("Vintra wiper");
  host.place("QMRT_KX4_STBY_AI");
  host.tick(5);
  // No module was loaded by hand: placing a gauge by its bare name brought in the module that
  // holds it.
  EXPECT_EQ(host.modules().size(), 3u);
  EXPECT_TRUE(host.diagnostics().empty());
  host.unload();
  for (const char* name : {"Vintra_V2", "Vintra.wiper", "QMRT_KX4_STBY_AI"}) {
    // Checked for each module, since one that stayed mapped could carry its old state into the
    // next load.
    EXPECT_FALSE(LoadedModule::is_mapped(host.module_path(name))) << name;
  }
}

// The oldest format's own routines install and register its mouse list,
// bind its token record before reading it, and unregister before the kill.
TEST(ModuleFrame, OldestFormatRoutinesDriveTheElementListAndMouseList) {
  Host host(paneltest::real_modules());
  PlacedGauge& stby = host.place("QMRT_KX4_STBY_AI");
  // The routines hand the element-list operations their own background record.
  auto* background = reinterpret_cast<panel::Element*>(panel::old_background_of(stby.header));
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(host.list_op(ListOp::Install).last, background);
  EXPECT_EQ(host.list_op(ListOp::Initialize).last, background);
  EXPECT_TRUE(stby.mouse_active);
  EXPECT_EQ(host.help_ids(stby), (std::vector<uint32_t>{0xa004}));
  EXPECT_EQ(stby.size.width, 362);
  EXPECT_EQ(stby.size.height, 375);
  host.tick(2);
  // This is the only gauge placed, so two ticks make exactly two updates and two draws.
  EXPECT_EQ(host.list_op(ListOp::Update).count, 2u);
  EXPECT_EQ(host.list_op(ListOp::Draw).count, 2u);
  EXPECT_TRUE(host.diagnostics().empty());
  host.unload();
  // The module is gone by now, so `background` serves as an address to compare and must not be
  // read through.
  EXPECT_EQ(host.list_op(ListOp::Kill).last, background);
}

}  // namespace
