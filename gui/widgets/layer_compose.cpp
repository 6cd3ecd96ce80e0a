/*
 * Composes one row of the display's picture from its three layers: each output pixel is the
 * trace's pixel where its alpha byte is non-zero, otherwise the background's, XORed with the
 * overlay's RGB bits and made opaque. With SSE2 four pixels go at a time by the same rule, and the
 * scalar loop finishes what is left.
 */
#include "layer_compose.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tav::gui::widgets {

namespace {

constexpr uint32_t Rgb = 0x00FFFFFFu;
constexpr uint32_t Opaque = 0xFF000000u;

uint32_t ComposePixel(uint32_t background, uint32_t trace, uint32_t overlay) {
    const uint32_t below = (trace >> 24) != 0 ? trace : background;
    return (below ^ (overlay & Rgb)) | Opaque;
}

} // namespace

void ComposeRow(const uint32_t* background, const uint32_t* traces, const uint32_t* overlay,
                uint32_t* out, size_t count) {
    size_t x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i rgb = _mm_set1_epi32(static_cast<int>(Rgb));
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(Opaque));
    for (; x + 4 <= count; x += 4) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(background + x));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(traces + x));
        const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(overlay + x));
        // All ones in a lane whose trace alpha is zero, so the next line picks the background
        // there and the trace elsewhere.
        const __m128i empty = _mm_cmpeq_epi32(_mm_srli_epi32(t, 24), zero);
        const __m128i below = _mm_or_si128(_mm_andnot_si128(empty, t), _mm_and_si128(empty, b));
        const __m128i pixel = _mm_or_si128(_mm_xor_si128(below, _mm_and_si128(o, rgb)), opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), pixel);
    }
#endif
    for (; x < count; ++x)
        out[x] = ComposePixel(background[x], traces[x], overlay[x]);
}

} // namespace tav::gui::widgets
