#pragma once
// The skin file: what a skin holds (the colours of every part the engine paints and a few metrics)
// and how it is laid out in bytes. All numbers are little-endian.
//
//   offset  size  field
//   0       8     signature "VMSKIN\r\n" (the line end catches a text-mode copy)
//   8       2     major version: 1; an engine refuses any other major version
//   10      2     minor version: entries a newer minor version adds are skipped by older engines
//   12      4     image length in bytes, header included; the image is exactly this long
//   16      4     CRC-32 of every other byte of the image, before this field and after it
//   20      2     number of entries
//   22      2     reserved, 0
//   24      ...   entries, back to back: tag (2), payload size (2), payload
//
// Entry tags: 0x0001 the skin's name (UTF-8, 1 to 64 bytes); 0x0100 + n colour n (4 bytes: red,
// green, blue, 0); 0x0200 + n metric n (4 bytes, signed). Every colour and metric below and the name
// appear exactly once; other tags are skipped.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "skin/format/crc32.h"

namespace vellumark::skin {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// Every colour a skin gives, by the part of the window that is painted with it.
enum class Colour : std::uint8_t {
  kWindow,        // main window, dialogs, the inside of group boxes, labels
  kWindowText,    // labels, check box captions, message texts
  kDisabledText,  // disabled labels and check boxes, on kWindow
  kGroupFrame,    // group box and tab page frames, separators
  kGroupText,     // group box captions, on kWindow
  kField,         // edit boxes, list boxes, drop-down fields, the tree, list views
  kFieldText,
  kFieldFrame,  // the border around a field
  kSelection,   // the selected item of a field
  kSelectionText,
  kButton,
  kButtonHot,  // the mouse is over it
  kButtonPressed,
  kButtonDisabled,
  kButtonText,  // on kButton, kButtonHot and kButtonPressed
  kButtonDisabledText,
  kButtonFrame,
  kButtonFocusFrame,  // the default button, or the one with the focus
  kAccent,            // check marks, the bar over the selected tab
  kTab,
  kTabSelected,
  kTabText,  // on kTab and kTabSelected
  kHeader,   // list view column headers
  kHeaderText,
  kStatus,  // the status bar
  kStatusText,
  kCaption,     // an active window's title bar, from its top...
  kCaptionEnd,  // ...to its bottom
  kCaptionText,
  kCaptionInactive,
  kCaptionInactiveText,
  kFrame,  // a window's sizing frame
  kScrollTrack,
  kScrollThumb,  // the thumb and the arrow buttons
  kScrollArrow,  // the arrows on the arrow buttons
  kTooltip,
  kTooltipText,
  kCount
};
inline constexpr std::size_t kColourCount = static_cast<std::size_t>(Colour::kCount);

enum class Metric : std::uint8_t {
  kCornerRadius,      // of buttons, drop-down fields, tabs and group frames, in pixels
  kScrollThumbInset,  // gap between a scroll bar's thumb and its edges, in pixels
  kAccentWidth,       // thickness of the bar over the selected tab, in pixels
  kCount
};
inline constexpr std::size_t kMetricCount = static_cast<std::size_t>(Metric::kCount);

struct MetricRange {
  std::int32_t low;
  std::int32_t high;
};
inline constexpr std::array<MetricRange, kMetricCount> kMetricRanges = {{{0, 12}, {0, 4}, {1, 4}}};

// Where the engine draws each text colour, so its legibility can be checked against every
// background it lands on; and the same for the marks that are not text (arrows, check marks,
// the scroll thumb), which need less contrast.
struct DrawnOn {
  Colour foreground;
  std::array<Colour, 3> backgrounds;  // unused places repeat the first
};
inline constexpr std::array<DrawnOn, 13> kTextColours = {{
    {Colour::kWindowText, {Colour::kWindow, Colour::kWindow, Colour::kWindow}},
    {Colour::kDisabledText, {Colour::kWindow, Colour::kWindow, Colour::kWindow}},
    {Colour::kGroupText, {Colour::kWindow, Colour::kWindow, Colour::kWindow}},
    {Colour::kFieldText, {Colour::kField, Colour::kField, Colour::kField}},
    {Colour::kSelectionText, {Colour::kSelection, Colour::kSelection, Colour::kSelection}},
    {Colour::kButtonText, {Colour::kButton, Colour::kButtonHot, Colour::kButtonPressed}},
    {Colour::kButtonDisabledText,
     {Colour::kButtonDisabled, Colour::kButtonDisabled, Colour::kButtonDisabled}},
    {Colour::kTabText, {Colour::kTab, Colour::kTabSelected, Colour::kTab}},
    {Colour::kHeaderText, {Colour::kHeader, Colour::kHeader, Colour::kHeader}},
    {Colour::kStatusText, {Colour::kStatus, Colour::kStatus, Colour::kStatus}},
    {Colour::kCaptionText, {Colour::kCaption, Colour::kCaptionEnd, Colour::kCaption}},
    {Colour::kCaptionInactiveText,
     {Colour::kCaptionInactive, Colour::kCaptionInactive, Colour::kCaptionInactive}},
    {Colour::kTooltipText, {Colour::kTooltip, Colour::kTooltip, Colour::kTooltip}},
}};
inline constexpr std::array<DrawnOn, 4> kMarkColours = {{
    {Colour::kAccent, {Colour::kField, Colour::kTabSelected, Colour::kField}},
    {Colour::kScrollArrow, {Colour::kScrollThumb, Colour::kScrollThumb, Colour::kScrollThumb}},
    {Colour::kScrollThumb, {Colour::kScrollTrack, Colour::kScrollTrack, Colour::kScrollTrack}},
    {Colour::kButtonText, {Colour::kButton, Colour::kButtonHot, Colour::kButtonPressed}},  // drop-down arrows
}};

// The byte layout. The signature, the versions, the length and the checksum keep their places in
// every version.
inline constexpr std::array<std::uint8_t, 8> kSignature = {'V', 'M', 'S', 'K', 'I', 'N', '\r', '\n'};
inline constexpr std::uint16_t kMajorVersion = 1;
inline constexpr std::uint16_t kMinorVersion = 0;
inline constexpr std::size_t kHeaderSize = 24;
inline constexpr std::size_t kChecksumOffset = 16;
inline constexpr std::size_t kChecksumEnd = 20;
inline constexpr std::size_t kEntryHeaderSize = 4;
inline constexpr std::uint16_t kNameTag = 0x0001;
inline constexpr std::uint16_t kFirstColourTag = 0x0100;
inline constexpr std::uint16_t kFirstMetricTag = 0x0200;
inline constexpr std::size_t kMaxNameSize = 64;

// The checksum an image should carry: the CRC-32 of all its bytes but the checksum field.
constexpr std::uint32_t ImageChecksum(std::span<const std::uint8_t> image) {
  return Crc32(image.subspan(kChecksumEnd), Crc32(image.first(kChecksumOffset)));
}

}  // namespace vellumark::skin
