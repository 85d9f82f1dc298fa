// The row filters undone. A pixel of three or four bytes is done at once in
// the lanes of a vector register (Paeth with SSE4.1's absolute value and
// select), the Paeth choice by selects rather than branches (the choice is data, and a branch on it mispredicts about every
// other pixel); other widths go a byte at a time, and Up, which chains no
// pixel to the one before it, sixteen bytes at a time.
#include "engine/readers/png_unfilter.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace engine {
namespace {

// The neighbour Paeth predicts from: left, above or above-left, whichever is
// nearest to left + above - above-left, ties going to left, then above.
inline uint8_t paeth(int left, int above, int above_left) {
    const int to_left = std::abs(above - above_left);
    const int to_above = std::abs(left - above_left);
    const int to_above_left = std::abs(left + above - 2 * above_left);
    const int nearest = to_above < to_left ? (to_above_left < to_above ? above_left : above)
                                           : (to_above_left < to_left ? above_left : left);
    return static_cast<uint8_t>(nearest);
}

void undo_up(uint8_t* __restrict row, const uint8_t* __restrict prior, std::size_t length) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time (-O2 leaves a loop of unknown count unvectorised).
    for (; i + 16 <= length; i += 16) {
        const __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), sum);
    }
#endif
    for (; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
}

void undo_sub_bytes(uint8_t* row, std::size_t length, unsigned bpp) {
    for (std::size_t i = bpp; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
}

void undo_average_bytes(uint8_t* row, const uint8_t* prior, std::size_t length, unsigned bpp) {
    for (std::size_t i = 0; i < bpp && i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + (prior[i] >> 1));
    for (std::size_t i = bpp; i < length; ++i)
        row[i] = static_cast<uint8_t>(row[i] + ((row[i - bpp] + prior[i]) >> 1));
}

void undo_paeth_bytes(uint8_t* row, const uint8_t* prior, std::size_t length, unsigned bpp) {
    for (std::size_t i = 0; i < bpp && i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
    for (std::size_t i = bpp; i < length; ++i)
        row[i] = static_cast<uint8_t>(row[i] + paeth(row[i - bpp], prior[i], prior[i - bpp]));
}

#if defined(__SSE2__)
// A pixel of `bpp` (3 or 4) bytes in the low lanes; the read of a
// three-byte pixel takes one byte more, which the slack allows.
inline __m128i load_pixel(const uint8_t* at) {
    uint32_t bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return _mm_cvtsi32_si128(static_cast<int>(bytes));
}

template <unsigned bpp>
inline void store_pixel(uint8_t* at, __m128i pixel) {
    const auto bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(pixel));
    std::memcpy(at, &bytes, bpp);
}

template <unsigned bpp>
void undo_sub_pixels(uint8_t* row, std::size_t length) {
    __m128i left = _mm_setzero_si128();
    for (std::size_t i = 0; i < length; i += bpp) {
        left = _mm_add_epi8(load_pixel(row + i), left);
        store_pixel<bpp>(row + i, left);
    }
}

template <unsigned bpp>
void undo_average_pixels(uint8_t* row, const uint8_t* prior, std::size_t length) {
    const __m128i ones = _mm_set1_epi8(1);
    __m128i left = _mm_setzero_si128();
    for (std::size_t i = 0; i < length; i += bpp) {
        const __m128i above = load_pixel(prior + i);
        // The rounded-up mean less the bit it rounded: (left + above) / 2.
        const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(left, above), _mm_and_si128(_mm_xor_si128(left, above), ones));
        left = _mm_add_epi8(load_pixel(row + i), mean);
        store_pixel<bpp>(row + i, left);
    }
}

// One pixel: in 16-bit lanes the filtered bytes and left (a), above (b) and
// above-left (c) as unfiltered; answers the pixel unfiltered. The nearest of
// a, b, c is chosen by two selects, the filtered byte added to each choice
// ahead of the choosing, so that a pixel waits on the one before it for as
// few steps as can be.
__attribute__((target("sse4.1"))) inline __m128i paeth_pixel(__m128i filtered, __m128i left, __m128i above,
                                                              __m128i above_left) {
    const __m128i from_above = _mm_sub_epi16(above, above_left);
    const __m128i to_left = _mm_abs_epi16(from_above);
    const __m128i from_left = _mm_sub_epi16(left, above_left);
    const __m128i to_above = _mm_abs_epi16(from_left);
    const __m128i to_above_left = _mm_abs_epi16(_mm_add_epi16(from_above, from_left));
    const __m128i not_left = _mm_cmpgt_epi16(to_left, _mm_min_epi16(to_above, to_above_left));
    // Added in 8-bit lanes: the high byte of each 16-bit lane stays 0.
    const __m128i above_or_above_left = _mm_blendv_epi8(
        _mm_add_epi8(filtered, above), _mm_add_epi8(filtered, above_left), _mm_cmpgt_epi16(to_above, to_above_left));
    return _mm_blendv_epi8(_mm_add_epi8(filtered, left), above_or_above_left, not_left);
}

__attribute__((target("sse4.1"))) inline __m128i widened_pixel(const uint8_t* at) {
    return _mm_cvtepu8_epi16(load_pixel(at));
}

template <unsigned bpp>
__attribute__((target("sse4.1"))) void undo_paeth_pixels(uint8_t* row, const uint8_t* prior, std::size_t length) {
    __m128i left = _mm_setzero_si128(), above_left = _mm_setzero_si128();
    for (std::size_t i = 0; i < length; i += bpp) {
        const __m128i above = widened_pixel(prior + i);
        left = paeth_pixel(widened_pixel(row + i), left, above, above_left);
        store_pixel<bpp>(row + i, _mm_packus_epi16(left, left));
        above_left = above;
    }
}

// Two rows at once, the second a pixel behind the first: each pixel waits on
// its left neighbour, so two rows' chains of waiting run side by side. The
// second row's above and above-left are the first row's pixels just made.
template <unsigned bpp>
__attribute__((target("sse4.1"))) void undo_paeth_pair(uint8_t* first, uint8_t* second, const uint8_t* prior,
                                                       std::size_t length) {
    const __m128i zero = _mm_setzero_si128();
    __m128i left = zero, above_left = zero;
    __m128i second_left = zero, second_above_left = zero;
    for (std::size_t i = 0; i < length; i += bpp) {
        const __m128i above = widened_pixel(prior + i);
        const __m128i first_before = left;
        left = paeth_pixel(widened_pixel(first + i), left, above, above_left);
        store_pixel<bpp>(first + i, _mm_packus_epi16(left, left));
        above_left = above;
        if (i == 0) continue;
        second_left = paeth_pixel(widened_pixel(second + i - bpp), second_left, first_before, second_above_left);
        store_pixel<bpp>(second + i - bpp, _mm_packus_epi16(second_left, second_left));
        second_above_left = first_before;
    }
    const std::size_t last = length - bpp;
    second_left = paeth_pixel(widened_pixel(second + last), second_left, left, second_above_left);
    store_pixel<bpp>(second + last, _mm_packus_epi16(second_left, second_left));
}

// Chosen once: most x86-64 processors have SSE4.1; the others unfilter
// Paeth rows a byte at a time.
const bool has_sse41 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1") != 0;
}();
#endif

void undo_sub(uint8_t* row, std::size_t length, unsigned bpp) {
#if defined(__SSE2__)
    if (bpp == 3) return undo_sub_pixels<3>(row, length);
    if (bpp == 4) return undo_sub_pixels<4>(row, length);
#endif
    undo_sub_bytes(row, length, bpp);
}

void undo_average(uint8_t* row, const uint8_t* prior, std::size_t length, unsigned bpp) {
#if defined(__SSE2__)
    if (bpp == 3) return undo_average_pixels<3>(row, prior, length);
    if (bpp == 4) return undo_average_pixels<4>(row, prior, length);
#endif
    undo_average_bytes(row, prior, length, bpp);
}

void undo_paeth(uint8_t* row, const uint8_t* prior, std::size_t length, unsigned bpp) {
#if defined(__SSE2__)
    if (has_sse41 && bpp == 3) return undo_paeth_pixels<3>(row, prior, length);
    if (has_sse41 && bpp == 4) return undo_paeth_pixels<4>(row, prior, length);
#endif
    undo_paeth_bytes(row, prior, length, bpp);
}

}  // namespace

bool png_paeth_pairs(unsigned bpp) {
#if defined(__SSE2__)
    return has_sse41 && (bpp == 3 || bpp == 4);
#else
    return false;
#endif
}

void png_unfilter_paeth_pair(uint8_t* first, uint8_t* second, const uint8_t* prior, std::size_t length, unsigned bpp) {
#if defined(__SSE2__)
    if (png_paeth_pairs(bpp) && length >= bpp) {
        if (bpp == 3) return undo_paeth_pair<3>(first, second, prior, length);
        return undo_paeth_pair<4>(first, second, prior, length);
    }
#endif
    png_unfilter_row(static_cast<uint8_t>(PngFilter::paeth), first, prior, length, bpp);
    png_unfilter_row(static_cast<uint8_t>(PngFilter::paeth), second, first, length, bpp);
}

bool png_unfilter_row(uint8_t filter, uint8_t* row, const uint8_t* prior, std::size_t length, unsigned bpp) {
    switch (static_cast<PngFilter>(filter)) {
        case PngFilter::none: return true;
        case PngFilter::sub: undo_sub(row, length, bpp); return true;
        case PngFilter::up: undo_up(row, prior, length); return true;
        case PngFilter::average: undo_average(row, prior, length, bpp); return true;
        case PngFilter::paeth: undo_paeth(row, prior, length, bpp); return true;
    }
    return false;
}

}  // namespace engine
