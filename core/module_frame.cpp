#include "core/module_frame.h"

#include <cstdint>

#include "core/panel_service.h"
#include "platform/platform.h"

namespace panel {
namespace {

Element* first_gauge_background() {
  return Linkage.gauge_list ? background_of(Linkage.gauge_list[0]) : nullptr;
}

}  // namespace

void PANEL_CALL module_init() {}
void PANEL_CALL module_deinit() {}

void PANEL_CALL gauge_table_query() { element_list_query(first_gauge_background()); }
void PANEL_CALL gauge_table_install(uint32_t word) {
  element_list_install(first_gauge_background(), word);
}
void PANEL_CALL gauge_table_initialize() { element_list_initialize(first_gauge_background()); }
void PANEL_CALL gauge_table_update() { element_list_update(first_gauge_background()); }
void PANEL_CALL gauge_table_generate(uint32_t word) {
  element_list_generate(first_gauge_background(), word);
}
void PANEL_CALL gauge_table_draw() { element_list_draw(first_gauge_background()); }
void PANEL_CALL gauge_table_kill() { element_list_kill(first_gauge_background()); }

void PANEL_CALL no_service(GaugeHeader*, uint32_t, uint32_t) {}

namespace {

Element* next_of(const Element* element) {
  return element->child_list ? element->child_list[0] : nullptr;
}

Element* walk(Element* start, uint32_t index) {
  Element* current = start;
  for (uint32_t step = 0; current != nullptr && step < index; ++step) current = next_of(current);
  return current;
}

// Gauges show and hide elements by their distance from the background many
// times a tick, so each start's chain is walked once and its elements kept
// by distance. Chains are fixed data: the gauge records link their elements
// when the module is built and nothing relinks them, so a walk's result never
// changes. The first kIndexedElements elements of a chain are indexed (the
// longest gauge has 28); a longer chain is walked on from the last indexed
// one. The starts are found by a hash of their address in a table of
// kIndexedStarts entries (a module's gauges have about 30); starts beyond it
// are walked every time.
constexpr uint32_t kIndexedStartBits = 7;
constexpr uint32_t kIndexedStarts = 1u << kIndexedStartBits;
constexpr uint32_t kIndexedElements = 64;

struct ChainIndex {
  Element* start = nullptr;  // null: the entry is free
  uint32_t length = 0;       // elements indexed, the start included
  bool complete = false;     // the chain ends after `length` elements
  Element* at[kIndexedElements] = {};
};

ChainIndex chain_indices[kIndexedStarts];
// Each entry's start again, side by side, so that probing reads little memory.
Element* index_starts[kIndexedStarts];
// The entry found last: a gauge shows and hides several elements in a row.
const ChainIndex* last_index = nullptr;

// The entry of a start other than the last one, made on its first walk.
const ChainIndex* find_index(Element* start) {
  // Fibonacci hashing of the address; elements are at least 8-byte aligned.
  const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(start));
  const uint32_t home =
      static_cast<uint32_t>(((address >> 3) * 0x9E3779B97F4A7C15ull) >> (64 - kIndexedStartBits));
  for (uint32_t probe = 0; probe < kIndexedStarts; ++probe) {
    const uint32_t slot = (home + probe) & (kIndexedStarts - 1);
    ChainIndex& entry = chain_indices[slot];
    if (index_starts[slot] == start) return last_index = &entry;
    if (index_starts[slot] != nullptr) continue;
    index_starts[slot] = start;
    entry.start = start;
    Element* current = start;
    while (current != nullptr && entry.length < kIndexedElements) {
      entry.at[entry.length++] = current;
      current = next_of(current);
    }
    entry.complete = current == nullptr;
    return last_index = &entry;
  }
  return nullptr;
}

[[gnu::always_inline]] inline Element* locate(Element* start, uint32_t index) {
  if (start == nullptr) return nullptr;
  const ChainIndex* chain =
      last_index != nullptr && last_index->start == start ? last_index : find_index(start);
  if (chain == nullptr) return walk(start, index);
  if (index < chain->length) return chain->at[index];
  if (chain->complete) return nullptr;
  return walk(chain->at[chain->length - 1], index - (chain->length - 1));
}

}  // namespace

Element* find_element(Element* start, uint32_t index) { return locate(start, index); }

void set_element_flags(Element* start, uint32_t index, uint32_t bits) {
  if (Element* element = locate(start, index)) element->draw_flags |= bits;
}

void clear_element_flags(Element* start, uint32_t index, uint32_t bits) {
  if (Element* element = locate(start, index)) element->draw_flags &= ~bits;
}

}  // namespace panel
