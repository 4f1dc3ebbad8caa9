#ifndef THREEPOINTS_XAUTOMATION_PICTURES_DIFFERENCE_H
#define THREEPOINTS_XAUTOMATION_PICTURES_DIFFERENCE_H

// What differs between a picture and the one expected, in words and as a
// picture.

#include "image.h"

#include <string>
#include <vector>

namespace xautomation {

// Empty when the images are identical, else what differs, in words: the
// number of pixels, their bounds and the first few, one per line.
std::string describeDifference(const Image &actual, const Image &expected);

// How a pixel differs, against the colour that most of the expected picture
// shows (its background).
enum class DifferenceKind {
    Missing,     // the background shows where something else was expected
    Extra,       // something shows where the background was expected
    OtherColour, // neither is the background
};

// A patch of touching pixels (side or corner) that differ between two
// pictures of one size in the same way (of one kind), with its bounds from
// the lower-left corner: where a shape is missing and where it is drawn
// instead stay two regions, however they touch.
struct DifferingRegion {
    int left = 0, right = 0, bottom = 0, top = 0; // inclusive
    long pixels = 0;
    DifferenceKind kind = DifferenceKind::OtherColour;
    bool uniform = true; // every pixel shows `shown` where `expected` was expected
    Rgb shown;           // else, what most of its pixels show
    Rgb expected;        // and what was expected there
};
// Largest first; none when the pictures are identical or of other sizes.
std::vector<DifferingRegion> differingRegions(const Image &actual, const Image &expected);
// Each region on its own, as a person reads a picture: "missing green at
// 145..154 x 125..134" where the expected picture's background shows
// instead, "green where red was expected at ...", joined into one phrase;
// at most `listed` regions, then how many more.
std::string describeRegions(const Image &actual, const Image &expected, size_t listed = 6);
// What `actual` shows, faded to light grey, with each pixel that differs
// from `expected` in full colour by its kind (as differingRegions tells them
// apart): blue where the expected picture's shape is missing (its background
// shows), yellow where something shows on the expected background, magenta
// where one colour of a shape shows for another. Pictures of two sizes are
// marked other colour throughout.
inline constexpr Rgb kMissingMark{0, 0, 255};
inline constexpr Rgb kExtraMark{255, 255, 0};
inline constexpr Rgb kOtherColourMark{255, 0, 255};
Image differenceImage(const Image &actual, const Image &expected);

} // namespace xautomation

#endif
