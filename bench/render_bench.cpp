// Pictures of the example panel (all 35 gauges in their windows), side by
// side in one run:
// - a steady frame of the whole panel after a tick, against floor B: the
//   same gauges' visible bitmaps painted at their positions without any
//   element logic (no turning, windows, strings or dimming), into the same
//   pictures and scaled into the same panel;
// - the first frame of a new renderer (bitmaps loaded, panel laid out),
//   against a steady frame;
// - one changed gauge drawn at its size on the panel, as the live panel
//   sends it, against a tenth of a tick period (1/180 s).
// Prints both sides and their ratio; times are medians.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

#include "host/panel/panel_config.h"
#include "host/panel/panel_host.h"
#include "host/render/render.h"

namespace {

using namespace panelhost;
using Clock = std::chrono::steady_clock;

double median_ms(int runs, const std::function<void()>& work) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    work();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

void row(const char* what, double ours, const char* against, double floor) {
  std::printf("%-34s %9.3f ms   %-30s %9.3f ms   ratio %5.2f\n", what, ours, against, floor,
              ours / floor);
}

// Floor B: every visible element's bitmap painted at its position, each
// gauge into its own picture, scaled into the panel.
void paint_floor(const PanelRenderer& layout, std::vector<Image>& scratch, Image& panel,
                 BitmapStore& bitmaps) {
  cairo_t* cr = cairo_create(panel.surface());
  cairo_set_source_rgb(cr, 0.08, 0.08, 0.09);
  cairo_paint(cr);
  for (std::size_t i = 0; i < layout.slots().size(); ++i) {
    const PanelRenderer::Slot& slot = layout.slots()[i];
    scratch[i].clear();
    cairo_t* gc = cairo_create(scratch[i].surface());
    for (const ElementState& s : slot.gauge->elements) {
      const panel::Element& e = *s.element;
      if (e.draw_flags & panel::kDrawHidden) continue;
      const Image* image = bitmaps.find(*slot.gauge->module, e.resource_id);
      if (image == nullptr) continue;
      cairo_set_source_surface(gc, image->surface(), e.position.x, e.position.y);
      cairo_paint(gc);
    }
    cairo_destroy(gc);
    cairo_save(cr);
    cairo_translate(cr, slot.x, slot.y);
    cairo_scale(cr, slot.width / scratch[i].width(), slot.height / scratch[i].height());
    cairo_set_source_surface(cr, scratch[i].surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
}

}  // namespace

int main() {
  Host host({.modules_dir = PANEL_MODULES_DIR, .root_dir = "."});
  std::ifstream in(PANEL_EXAMPLES_DIR "/panel.cfg");
  PanelConfig config;
  std::string error;
  if (!parse_panel_config(in, config, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  place_panel(host, config);
  host.sim().set_float(700, 1850);
  host.tick(18);

  // The first frame, in a process that has drawn nothing yet.
  BitmapStore bitmaps;
  const auto t0 = Clock::now();
  PanelRenderer renderer(bitmaps, &config);
  renderer.render(host);
  const double first = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();

  double rpm = 0;
  auto next_tick = [&] {
    host.sim().set_float(700, rpm);
    rpm = rpm > 2200 ? 0 : rpm + 7;
    host.tick();
  };
  const int runs = 60;
  const double steady = median_ms(runs, [&] {
    next_tick();
    renderer.render(host);
  });
  const double tick_only = median_ms(runs, next_tick);

  std::vector<Image> scratch;
  for (const auto& slot : renderer.slots()) {
    scratch.emplace_back(slot.gauge->size.width, slot.gauge->size.height);
  }
  Image panel(renderer.width(), renderer.height());
  const double floor_b = median_ms(runs, [&] {
    next_tick();
    paint_floor(renderer, scratch, panel, bitmaps);
  });

  PlacedGauge& rpm_gauge = *host.find_gauge("Vintra L-RPM");
  GaugePainter painter(150, 150, rpm_gauge.size.width, rpm_gauge.size.height);
  const double one_gauge = median_ms(runs * 4, [&] {
    next_tick();
    painter.paint(rpm_gauge, bitmaps, {});
  });

  std::printf("Pictures of the example panel (%zu gauges), median of %d runs; a tick alone %.3f ms\n",
              host.gauges().size(), runs, tick_only);
  row("whole-panel frame (tick + frame)", steady, "floor B (tick + bitmaps)", floor_b);
  row("first frame (new renderer)", first, "steady frame", steady);
  row("one changed gauge (L-RPM 150x150)", one_gauge, "tenth of a tick (1/180 s)", 1000.0 / 180);
  return 0;
}
