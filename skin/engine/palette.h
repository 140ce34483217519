#pragma once
// The colours, brushes, metrics and caption font of the attached skin. One palette lives per
// attached skin; its GDI objects go with it.

#include <windows.h>

#include <array>

#include "skin/engine/gdi.h"
#include "skin/format/skin_parser.h"

namespace vellumark::skin::engine {

class Palette {
 public:
  explicit Palette(const Skin& skin);
  Palette(const Palette&) = delete;
  Palette& operator=(const Palette&) = delete;

  COLORREF colour(Colour which) const { return colours_[static_cast<std::size_t>(which)]; }
  HBRUSH brush(Colour which) const { return brushes_[static_cast<std::size_t>(which)].get(); }
  int metric(Metric which) const { return metrics_[static_cast<std::size_t>(which)]; }
  // The system's caption font, bold, for the title bars the engine draws.
  HFONT caption_font() const { return caption_font_.get(); }

 private:
  std::array<COLORREF, kColourCount> colours_{};
  std::array<Brush, kColourCount> brushes_;
  std::array<int, kMetricCount> metrics_{};
  Font caption_font_;
};

}  // namespace vellumark::skin::engine
