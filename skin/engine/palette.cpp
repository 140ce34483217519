/*
 * Builds the palette once from a parsed skin. Each colour is converted to a COLORREF and given its
 * own solid brush up front, and the metrics are copied across. The caption font is the system's
 * caption font made bold; if the system metrics cannot be read, no caption font is created.
 */
#include "skin/engine/palette.h"

namespace vellumark::skin::engine {

Palette::Palette(const Skin& skin) {
  for (std::size_t n = 0; n < kColourCount; ++n) {
    const Rgb rgb = skin.colours[n];
    colours_[n] = RGB(rgb.red, rgb.green, rgb.blue);
    brushes_[n].reset(CreateSolidBrush(colours_[n]));
  }
  for (std::size_t n = 0; n < kMetricCount; ++n) metrics_[n] = skin.metrics[n];
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    metrics.lfCaptionFont.lfWeight = FW_BOLD;
    caption_font_.reset(CreateFontIndirectW(&metrics.lfCaptionFont));
  }
}

}  // namespace vellumark::skin::engine
