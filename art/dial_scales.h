// The needle scales of the dial faces: for each face, the needle's position
// and its nonlinearity table exactly as the gauge's element records carry
// them, and the marks and figures the face prints. The face generator places
// every mark with core/element_geometry.h's needle_angle from these tables, and
// the renderer test checks the tables against the needles of the loaded
// modules, so a needle drawn at a value points at that value's mark.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "core/gauge_model.h"

namespace art {

struct ScaleFigure {
  double value;
  std::string_view label;
};

// A coloured arc between two values, or a radial line where from == to.
struct ScaleBand {
  double from, to;
  char colour;  // 'g' green, 'y' yellow, 'r' red, 'w' white
};

struct DialScale {
  std::string_view module;
  int32_t face_id;  // the background bitmap
  int32_t needle_id;
  panel::PixelPoint needle_position;
  std::span<const panel::NonlinearityEntry> table;
  double minor_from, minor_to, minor_step;  // small marks
  std::span<const ScaleFigure> figures;     // big marks with their figures
  std::span<const ScaleBand> bands;
  double mark_radius;    // outer end of the marks, pixels from the needle centre
  double figure_radius;  // centres of the figures
  std::string_view title, subtitle;
  double title_y, subtitle_y;
};

namespace scales {

using panel::NonlinearityEntry;

inline constexpr NonlinearityEntry kRpm[] = {
    {{33, 195}, 0, 0},    {{32, 106}, 400, 0},  {{89, 39}, 800, 0},    {{108, 29}, 900, 0},
    {{129, 24}, 1000, 0}, {{214, 39}, 1400, 0}, {{275, 128}, 1900, 0}, {{269, 195}, 2200, 0},
};
inline constexpr ScaleFigure kRpmFigures[] = {{0, "0"},     {400, "4"},   {800, "8"},  {1000, "10"},
                                              {1400, "14"}, {1900, "19"}, {2200, "22"}};
inline constexpr ScaleBand kRpmBands[] = {{1800, 2000, 'g'}, {2200, 2200, 'r'}};

inline constexpr NonlinearityEntry kItt[] = {
    {{174, 270}, 0, 0}, {{150, 280}, 200, 0}, {{51, 233}, 400, 0},  {{22, 128}, 600, 0},
    {{85, 37}, 800, 0}, {{195, 28}, 1000, 0}, {{271, 90}, 1200, 0},
};
inline constexpr ScaleFigure kIttFigures[] = {{0, ""},    {200, "2"},   {400, "4"},  {600, "6"},
                                              {800, "8"}, {1000, "10"}, {1200, "12"}};
inline constexpr ScaleBand kIttBands[] = {{400, 800, 'g'}, {800, 1085, 'y'}, {1085, 1085, 'r'}};

inline constexpr NonlinearityEntry kNg[] = {
    {{31, 207}, -2, 0}, {{28, 195}, 0, 0},  {{7, 149}, 10, 0},   {{50, 65}, 30, 0},
    {{128, 20}, 50, 0}, {{216, 35}, 70, 0}, {{275, 105}, 90, 0}, {{277, 196}, 110, 0},
};
inline constexpr ScaleFigure kNgFigures[] = {{0, "0"},   {10, "10"}, {30, "30"},  {50, "50"},
                                             {70, "70"}, {90, "90"}, {110, "110"}};
inline constexpr ScaleBand kNgBands[] = {{52, 101, 'g'}, {101.5, 101.5, 'r'}, {-2, -2, 'w'}};

inline constexpr NonlinearityEntry kFuelFlow[] = {
    {{88, 263}, 0, 0},   {{22, 150}, 100, 0},  {{88, 38}, 200, 0},
    {{216, 37}, 300, 0}, {{281, 150}, 400, 0}, {{215, 263}, 500, 0},
};
inline constexpr ScaleFigure kFuelFlowFigures[] = {{0, "0"},   {100, "1"}, {200, "2"},
                                                   {300, "3"}, {400, "4"}, {500, "5"}};
inline constexpr ScaleBand kFuelFlowBands[] = {{100, 450, 'g'}};

inline constexpr NonlinearityEntry kTorque[] = {
    {{33, 200}, -100, 0}, {{28, 182}, 0, 0},     {{23, 157}, 100, 0}, {{32, 105}, 300, 0},
    {{61, 61}, 500, 0},   {{105, 32}, 700, 0},   {{158, 24}, 900, 0}, {{210, 38}, 1100, 0},
    {{251, 70}, 1300, 0}, {{270, 195}, 1800, 0},
};
inline constexpr ScaleFigure kTorqueFigures[] = {{0, "0"},     {300, "3"},  {500, "5"},
                                                 {700, "7"},   {900, "9"},  {1100, "11"},
                                                 {1300, "13"}, {1800, "18"}};
inline constexpr ScaleBand kTorqueBands[] = {{0, 1246, 'g'}, {1246, 1400, 'y'}, {1400, 1400, 'r'}};

inline constexpr NonlinearityEntry kFuelQtyVc[] = {
    {{36, 193}, -30, 0},
    {{19, 173}, 0, 0},
    {{143, 17}, 400, 0},
    {{257, 219}, 940, 0},
};
inline constexpr ScaleFigure kFuelQtyVcFigures[] = {{0, "0"},   {200, "2"}, {400, "4"},
                                                    {600, "6"}, {800, "8"}, {940, "9.4"}};
inline constexpr ScaleBand kFuelQtyVcBands[] = {{0, 150, 'y'}, {-30, -30, 'w'}};

inline constexpr NonlinearityEntry kFuelQtyMain[] = {
    {{103, 260}, 0, 0},
    {{60, 150}, 50, 0},
    {{102, 40}, 100, 0},
};
inline constexpr NonlinearityEntry kFuelQtyExt[] = {
    {{197, 40}, 100, 0},
    {{240, 150}, 50, 0},
    {{196, 260}, 0, 0},
};
inline constexpr ScaleFigure kQuarterFigures[] = {
    {0, "E"}, {25, "25"}, {50, "50"}, {75, "75"}, {100, "F"}};
inline constexpr ScaleBand kFuelQtyBands[] = {{0, 15, 'y'}};

inline constexpr NonlinearityEntry kWiperSpeed[] = {
    {{0, 93}, 0, 0}, {{18, 10}, 25, 0}, {{49, 0}, 50, 0}, {{81, 10}, 75, 0}, {{99, 93}, 100, 0},
};
inline constexpr ScaleFigure kWiperSpeedFigures[] = {{0, ""}, {50, ""}, {100, ""}};

}  // namespace scales

// clang-format off
inline constexpr DialScale kDialScales[] = {
    {"Vintra_V2", 1072, 9000, {152, 151}, scales::kRpm, 0, 2200, 100, scales::kRpmFigures,
     scales::kRpmBands, 128, 100, "PROP", "RPM X 100", 88, 112},
    {"Vintra_V2", 1078, 9000, {150, 150}, scales::kItt, 0, 1200, 50, scales::kIttFigures,
     scales::kIttBands, 128, 100, "ITT", "\xC2\xB0" "C X 100", 88, 112},
    {"Vintra_V2", 1084, 9000, {150, 150}, scales::kNg, 0, 110, 5, scales::kNgFigures,
     scales::kNgBands, 128, 100, "Ng", "% RPM", 200, 224},
    {"Vintra_V2", 2098, 9000, {151, 150}, scales::kFuelFlow, 0, 500, 20, scales::kFuelFlowFigures,
     scales::kFuelFlowBands, 128, 100, "FUEL FLOW", "LBS/HR X 100", 200, 224},
    {"Vintra_V2", 3004, 9000, {150, 150}, scales::kTorque, -100, 1800, 100,
     scales::kTorqueFigures, scales::kTorqueBands, 128, 100, "TORQUE", "LB FT X 100", 200, 224},
    {"Vintra_V2", 3052, 9000, {150, 150}, scales::kFuelQtyVc, 0, 940, 50,
     scales::kFuelQtyVcFigures, scales::kFuelQtyVcBands, 128, 100, "FUEL QTY", "LBS X 100", 196,
     216},
    {"Vintra_V2", 3058, 3064, {220, 150}, scales::kFuelQtyMain, 0, 100, 12.5,
     scales::kQuarterFigures, scales::kFuelQtyBands, 158, 172, "", "", 0, 0},
    {"Vintra_V2", 3058, 3064, {80, 150}, scales::kFuelQtyExt, 0, 100, 12.5,
     scales::kQuarterFigures, scales::kFuelQtyBands, 158, 172, "", "", 0, 0},
    {"Vintra.wiper", 2000, 2006, {49, 93}, scales::kWiperSpeed, 0, 100, 12.5,
     scales::kWiperSpeedFigures, {}, 47, 0, "", "", 0, 0},
};
// clang-format on

}  // namespace art
