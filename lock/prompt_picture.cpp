#include "lock/prompt_picture.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The layout, in logical pixels.
constexpr double kCornerRadius = 12.0;
constexpr double kFieldMargin = 20.0;
constexpr double kFieldTop = 18.0;
constexpr double kFieldHeight = 40.0;
constexpr double kDotRadius = 5.0;
constexpr double kDotPitch = 16.0;
constexpr double kStateLineCentre = 84.0;
constexpr double kCapsLineCentre = 111.0;
constexpr double kTextSize = 15.0;

void roundedRectangle(cairo_t* cr, double x, double y, double width, double height, double radius) {
    const double r = std::min(radius, std::min(width, height) / 2.0);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + width - r, y + r, r, -M_PI / 2.0, 0.0);
    cairo_arc(cr, x + width - r, y + height - r, r, 0.0, M_PI / 2.0);
    cairo_arc(cr, x + r, y + height - r, r, M_PI / 2.0, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3.0 * M_PI / 2.0);
    cairo_close_path(cr);
}

void drawCentredLine(cairo_t* cr, const char* text, double width, double centreY, bool bold) {
    if (text[0] == '\0') return;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans");
    pango_font_description_set_absolute_size(font, kTextSize * PANGO_SCALE);
    if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text, -1);
    int textWidth = 0;
    int textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    cairo_move_to(cr, (width - textWidth) / 2.0, centreY - textHeight / 2.0);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

double logicalFieldWidth() {
    return kPromptLogicalWidth - 2.0 * kFieldMargin;
}

void drawPrompt(cairo_t* cr, const PromptView& view, double width) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, 0.0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

    roundedRectangle(cr, 0.5, 0.5, width - 1.0, kPromptLogicalHeight - 1.0, kCornerRadius);
    cairo_set_source_rgba(cr, 0.06, 0.06, 0.09, 0.82);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 0.28);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);

    const double fieldWidth = width - 2.0 * kFieldMargin;
    roundedRectangle(cr, kFieldMargin, kFieldTop, fieldWidth, kFieldHeight, kFieldHeight / 4.0);
    cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 0.12);
    cairo_fill(cr);

    const std::size_t dots = std::min(view.dots, promptDotCapacity());
    const double rowWidth = static_cast<double>(dots) * kDotPitch;
    const double firstX = (width - rowWidth) / 2.0 + kDotPitch / 2.0;
    cairo_set_source_rgba(cr, 0.95, 0.95, 0.97, 1.0);
    for (std::size_t i = 0; i < dots; ++i) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, firstX + static_cast<double>(i) * kDotPitch, kFieldTop + kFieldHeight / 2.0,
                  kDotRadius, 0.0, 2.0 * M_PI);
    }
    cairo_fill(cr);

    switch (view.state) {
        case PromptState::WrongPassword:
        case PromptState::CheckFailed:
            cairo_set_source_rgba(cr, 1.0, 0.45, 0.42, 1.0);
            break;
        default:
            cairo_set_source_rgba(cr, 0.92, 0.92, 0.95, 1.0);
            break;
    }
    drawCentredLine(cr, promptStateText(view.state), width, kStateLineCentre, false);
    if (view.capsLock) {
        cairo_set_source_rgba(cr, 1.0, 0.78, 0.25, 1.0);
        drawCentredLine(cr, kCapsLockText, width, kCapsLineCentre, true);
    }
}

// Cairo's ARGB32 holds each pixel as one native 32-bit word, already premultiplied.
void copyToRgba(cairo_surface_t* surface, PromptPicture& picture) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        unsigned char* out = picture.rgba.data() + static_cast<std::size_t>(y) *
                                                       static_cast<std::size_t>(picture.width) * 4;
        for (int x = 0; x < picture.width; ++x) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, row + x * 4, sizeof pixel);
            out[x * 4 + 0] = static_cast<unsigned char>(pixel >> 16);
            out[x * 4 + 1] = static_cast<unsigned char>(pixel >> 8);
            out[x * 4 + 2] = static_cast<unsigned char>(pixel);
            out[x * 4 + 3] = static_cast<unsigned char>(pixel >> 24);
        }
    }
}

}  // namespace

const char* promptStateText(PromptState state) {
    switch (state) {
        case PromptState::Verifying:
            return "Verifying";
        case PromptState::WrongPassword:
            return "Wrong password";
        case PromptState::CheckFailed:
            return "Cannot check password";
        case PromptState::Typing:
            break;
    }
    return "";
}

std::size_t promptDotCapacity() {
    return static_cast<std::size_t>((logicalFieldWidth() - kDotPitch) / kDotPitch);
}

void promptPictureSize(double scale, int* width, int* height) {
    if (!(scale > 0.0)) scale = 1.0;
    *width = static_cast<int>(std::lround(kPromptLogicalWidth * scale));
    *height = static_cast<int>(std::lround(kPromptLogicalHeight * scale));
}

bool drawPromptPicture(PromptPicture& picture, const PromptView& view, int width, int height,
                       double scale) {
    picture.width = 0;
    picture.height = 0;
    picture.rgba.clear();
    if (width <= 0 || height <= 0 || !(scale > 0.0)) return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    drawPrompt(cr, view, width / scale);
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    picture.width = width;
    picture.height = height;
    picture.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    copyToRgba(surface, picture);
    cairo_surface_destroy(surface);
    return true;
}
