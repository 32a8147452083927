#pragma once

#include <array>

// A colour as sRGB components 0…1, opaque. Plain values with no GUI
// dependency; the screens turn them into QColor.
struct Rgb {
    double r = 0, g = 0, b = 0;
    constexpr bool operator==(const Rgb &) const = default;
};

namespace WFColors {

// The warm orange of the theme; the first category colour.
inline constexpr Rgb warm{1.0, 0.48, 0.35};
// The green accent of the theme; the third category colour.
inline constexpr Rgb accent{0.31, 0.82, 0.65};
// The dark canvas behind work-stage screens.
inline constexpr Rgb bgWork{0.08, 0.07, 0.10};

// Standard named colours (dark appearance).
inline constexpr Rgb yellow{1.0, 0.84, 0.04};
inline constexpr Rgb blue{0.04, 0.52, 1.0};
inline constexpr Rgb purple{0.75, 0.35, 0.95};
inline constexpr Rgb pink{1.0, 0.22, 0.37};
inline constexpr Rgb green{0.19, 0.82, 0.35};
inline constexpr Rgb orange{1.0, 0.62, 0.04};
inline constexpr Rgb cyan{0.39, 0.82, 1.0};
inline constexpr Rgb indigo{0.37, 0.36, 0.90};

// The category palette: ten colours, categories take them in alphabetical order.
inline constexpr std::array<Rgb, 10> sliceColors{warm, yellow, accent, blue, purple, pink, green, orange, cyan, indigo};

}  // namespace WFColors
