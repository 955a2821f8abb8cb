// The element walk and the chain records, on a chain of this test's own.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/module_frame.h"

extern "C" {
// No host fills in the service table here and its pointer stays null, so these tests keep to
// functions that work on the records alone.
panel::ModuleLinkage Linkage = {};
panel::ImportEntry ImportTable[2] = {{panel::kPanelServiceId, nullptr}, {0, nullptr}};
}

namespace {

using namespace panel;

// The chain and the gauge point at each other, so one must be declared ahead. Its address is known
// before the program runs, as constinit demands of the chain.
extern GaugeHeader test_gauge;
// Five elements, at distances 0 to 4 from the background. The third starts out hidden, which gives
// the showing test something to change.
constinit ElementChain chain{&test_gauge,
                             {
                                 static_image(1, 0x3),
                                 static_image(2, 0x3),
                                 static_image(3, 0x40000003),
                                 static_image(4, 0x4001),
                                 static_image(5, 0x7),
                             }};
GaugeHeader test_gauge = gauge_record("Test", chain.list, 10, kNoMouseAreas, no_service);

// Copies the flags of the whole chain, so that a comparison also catches a change to an element
// that was not addressed.
std::vector<uint32_t> flags() {
  std::vector<uint32_t> out;
  for (const Element& e : chain.elements) out.push_back(e.draw_flags);
  return out;
}

Element* background() { return background_of(&test_gauge); }

TEST(ElementChain, EachChildListNamesTheNextElementAndTheLastHasNone) {
  ASSERT_EQ(background(), &chain.elements[0]);
  EXPECT_EQ(test_gauge.element_list[1], nullptr);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(chain.elements[i].child_list, nullptr);
    EXPECT_EQ(chain.elements[i].child_list[0], &chain.elements[i + 1]);
    EXPECT_EQ(chain.elements[i].child_list[1], nullptr);
  }
  // The end of the chain is a null list, not a list whose first entry is null.
  EXPECT_EQ(chain.elements[4].child_list, nullptr);
  for (const Element& e : chain.elements) EXPECT_EQ(e.gauge, &test_gauge);
}

TEST(ElementWalk, FindsByDistanceFromTheStartAndNothingPastTheEnd) {
  EXPECT_EQ(find_element(background(), 0), background());
  EXPECT_EQ(find_element(background(), 4), &chain.elements[4]);
  // The distance counts from the element given, not from the background: two on from element 2 is
  // element 4.
  EXPECT_EQ(find_element(&chain.elements[2], 2), &chain.elements[4]);
  EXPECT_EQ(find_element(background(), 5), nullptr);
  // The largest distance must end the walk at the end of the chain like any other that is too far.
  EXPECT_EQ(find_element(background(), UINT32_MAX), nullptr);
  EXPECT_EQ(find_element(nullptr, 0), nullptr);
  EXPECT_EQ(find_element(nullptr, 3), nullptr);
}

TEST(ElementWalk, HidingAndShowingChangeOnlyTheAddressedElement) {
  // `expected` gathers the changes step by step, because the chain is shared and is not put back
  // between the calls.
  const auto initial = flags();
  hide_element(background(), 0);  // the background alone
  auto expected = initial;
  expected[0] |= kDrawHidden;
  EXPECT_EQ(flags(), expected);

  hide_element(background(), 1);
  expected[1] |= kDrawHidden;
  EXPECT_EQ(flags(), expected);
  hide_element(background(), 1);  // already hidden
  EXPECT_EQ(flags(), expected);

  show_element(background(), 3);  // already shown
  EXPECT_EQ(flags(), expected);
  show_element(background(), 2);  // hidden in the data
  expected[2] &= ~kDrawHidden;
  EXPECT_EQ(flags(), expected);

  // 5 is the first distance past the end. Neither such a distance nor a null start may change a
  // flag.
  for (uint32_t beyond : {5u, 6u, UINT32_MAX}) {
    hide_element(background(), beyond);
    show_element(background(), beyond);
  }
  hide_element(nullptr, 0);
  EXPECT_EQ(flags(), expected);

  set_element_flags(background(), 4, 0x10);
  clear_element_flags(background(), 4, 0x4);
  // From 0x7, setting 0x10 gives 0x17 and clearing 0x4 then gives 0x13; the other bits stay.
  expected[4] = (expected[4] | 0x10) & ~0x4u;
  EXPECT_EQ(flags(), expected);
}

}  // namespace
