// Pictures of the example panel (all 35 gauges in their windows), side by
// side in one run:
// - a steady frame of the whole panel after a tick, against floor B: the
//   same gauges' visible bitmaps painted at their positions without any
//   element logic (no turning, windows, strings or dimming), into the same
//   pictures and scaled into the same panel;
// - the first frame of a new renderer against a steady frame: in a process
//   that has drawn nothing yet (bitmaps mapped from their raw form, fonts
//   loaded, panel laid out, the pictures' memory first used), the median of
//   nine such processes (this one and eight it starts, each timing its own
//   first frame), and with the bitmaps already held;
// - one changed gauge drawn at its size on the panel, as the live panel
//   sends it, against a tenth of a tick period (1/180 s).
// Prints both sides and their ratio; times are medians.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "host/panel/panel_config.h"
#include "host/panel/panel_host.h"
#include "host/render/render.h"

namespace {

using namespace panelhost;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

double time_ms(const std::function<void()>& work) {
  const auto t0 = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Two kinds of work timed in turns, so that both see the same machine (other
// processes, frequency); the medians of each.
std::pair<double, double> side_by_side(int runs, const std::function<void()>& a,
                                       const std::function<void()>& b) {
  std::vector<double> ta, tb;
  for (int i = 0; i < runs; ++i) {
    ta.push_back(time_ms(a));
    tb.push_back(time_ms(b));
  }
  return {median(ta), median(tb)};
}

void row(const char* what, double ours, const char* against, double floor) {
  std::printf("%-34s %9.3f ms   %-30s %9.3f ms   ratio %5.2f\n", what, ours, against, floor,
              ours / floor);
}

// Floor B: every visible element's bitmap painted at its position, each
// gauge into one scratch picture (as the renderer does), scaled into the panel.
void paint_floor(const PanelRenderer& layout, Image& scratch, Image& panel, BitmapStore& bitmaps) {
  cairo_t* cr = cairo_create(panel.surface());
  cairo_set_source_rgb(cr, 0.08, 0.08, 0.09);
  cairo_paint(cr);
  for (const PanelRenderer::Slot& slot : layout.slots()) {
    const int bw = std::max(1, slot.gauge->size.width);
    const int bh = std::max(1, slot.gauge->size.height);
    cairo_surface_t* part = gauge_picture(scratch, bw, bh);
    cairo_t* gc = cairo_create(part);
    cairo_set_operator(gc, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(gc, 0, 0, bw, bh);
    cairo_fill(gc);
    cairo_set_operator(gc, CAIRO_OPERATOR_OVER);
    for (const ElementState& s : slot.gauge->elements) {
      const panel::Element& e = *s.element;
      if (e.draw_flags & panel::kDrawHidden) continue;
      const Image* image = bitmaps.find(*slot.gauge->module, e.resource_id);
      if (image == nullptr) continue;
      cairo_set_source_surface(gc, image->surface(), e.position.x, e.position.y);
      cairo_paint(gc);
    }
    cairo_destroy(gc);
    cairo_surface_flush(part);
    cairo_save(cr);
    cairo_translate(cr, slot.x, slot.y);
    cairo_scale(cr, slot.width / bw, slot.height / bh);
    cairo_set_source_surface(cr, part, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(part);
  }
  cairo_destroy(cr);
}

// The first frames of `count` new processes of this program, each run with
// --first-frame and printing its own; empty if one could not be run.
std::vector<double> first_frames_elsewhere(int count) {
  std::vector<double> frames;
  for (int i = 0; i < count; ++i) {
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t child = ::fork();
    if (child < 0) return {};
    if (child == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      char arg0[] = "render_bench", arg1[] = "--first-frame";
      char* args[] = {arg0, arg1, nullptr};
      ::execv("/proc/self/exe", args);
      ::_exit(127);
    }
    ::close(out[1]);
    char text[64] = {};
    std::size_t got = 0;
    for (ssize_t n;
         got + 1 < sizeof text && (n = ::read(out[0], text + got, sizeof text - 1 - got)) > 0;)
      got += static_cast<std::size_t>(n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    char* end = nullptr;
    const double ms = std::strtod(text, &end);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || end == text) return {};
    frames.push_back(ms);
  }
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  const bool first_frame_only = argc > 1 && std::strcmp(argv[1], "--first-frame") == 0;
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
  if (first_frame_only) {
    std::printf("%.6f\n", first);
    return 0;
  }
  std::vector<double> firsts = first_frames_elsewhere(8);
  if (firsts.empty()) {
    std::fprintf(stderr, "could not run the first frames in new processes\n");
    return 1;
  }
  firsts.push_back(first);

  double rpm = 0;
  auto next_tick = [&] {
    host.sim().set_float(700, rpm);
    rpm = rpm > 2200 ? 0 : rpm + 7;
    host.tick();
  };
  const int runs = 200;

  // Memory for the largest gauge, in rows as wide as the widest (as the
  // renderer keeps it).
  int largest_width = 1, largest_pixels = 1;
  for (const auto& slot : renderer.slots()) {
    largest_width = std::max(largest_width, slot.gauge->size.width);
    largest_pixels = std::max(largest_pixels, slot.gauge->size.width * slot.gauge->size.height);
  }
  Image scratch(largest_width, (largest_pixels + largest_width - 1) / largest_width);
  Image panel(renderer.width(), renderer.height());
  const auto [steady, floor_b] = side_by_side(
      runs,
      [&] {
        next_tick();
        renderer.render(host);
      },
      [&] {
        next_tick();
        paint_floor(renderer, scratch, panel, bitmaps);
      });

  PlacedGauge& rpm_gauge = *host.find_gauge("Vintra L-RPM");
  GaugePainter painter(150, 150, rpm_gauge.size.width, rpm_gauge.size.height);
  const auto [one_gauge, tick_only] = side_by_side(
      runs,
      [&] {
        next_tick();
        painter.paint(rpm_gauge, bitmaps, {});
      },
      next_tick);

  // A new renderer's first frame where the bitmaps are already held (as for
  // every `render` line of a script after the first, and every live page).
  std::vector<double> shared_first;
  for (int i = 0; i < 9; ++i) {
    shared_first.push_back(time_ms([&] {
      PanelRenderer another(bitmaps, &config);
      another.render(host);
    }));
  }
  const double first_shared = median(shared_first);

  std::printf(
      "Pictures of the example panel (%zu gauges), median of %d runs; a tick alone %.3f ms\n",
      host.gauges().size(), runs, tick_only);
  row("whole-panel frame (tick + frame)", steady, "floor B (tick + bitmaps)", floor_b);
  row("first frame (new process)", median(firsts), "steady frame", steady);
  row("first frame (bitmaps shared)", first_shared, "steady frame", steady);
  row("one changed gauge (L-RPM 150x150)", one_gauge, "tenth of a tick (1/180 s)", 1000.0 / 180);
  return 0;
}
