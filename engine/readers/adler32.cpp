#include "engine/readers/adler32.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {
namespace {

constexpr uint32_t modulus = 65521;
// Bytes after which the sums, taken modulo only then, could pass 32 bits.
constexpr std::size_t longest_run = 5552;

#if defined(__SSE2__)
uint64_t lane_total(__m128i lanes) {
    alignas(16) uint32_t values[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(values), lanes);
    return uint64_t{values[0]} + values[1] + values[2] + values[3];
}
#endif

}  // namespace

uint32_t adler32_of(uint32_t adler, const uint8_t* data, std::size_t length) {
    uint64_t sum = adler & 0xFFFF;
    uint64_t weighted_sum = adler >> 16;
#if defined(__SSE2__)
    // Over sixteen bytes b0..b15 after a sum s: the weighted sum gains
    // 16 s + 16 b0 + 15 b1 + ... + b15, the sum gains b0 + ... + b15.
    const __m128i zero = _mm_setzero_si128();
    const __m128i first_weights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i last_weights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (length >= 16) {
        const std::size_t steps = std::min(length, longest_run) / 16;
        __m128i sums = zero;         // of the bytes so far in this run
        __m128i sums_before = zero;  // of `sums` before each step
        __m128i weighted = zero;
        for (std::size_t step = 0; step < steps; ++step, data += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
            sums_before = _mm_add_epi32(sums_before, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), first_weights));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), last_weights));
        }
        length -= steps * 16;
        weighted_sum = (weighted_sum + sum * 16 * steps + 16 * lane_total(sums_before) + lane_total(weighted)) % modulus;
        sum = (sum + lane_total(sums)) % modulus;
    }
#endif
    while (length > 0) {
        const std::size_t run = std::min(length, longest_run);
        for (std::size_t i = 0; i < run; ++i) {
            sum += data[i];
            weighted_sum += sum;
        }
        data += run;
        length -= run;
        sum %= modulus;
        weighted_sum %= modulus;
    }
    return static_cast<uint32_t>(weighted_sum << 16 | sum);
}

}  // namespace engine
