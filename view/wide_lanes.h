// WIDE_LANES_TOO: a function also compiled for AVX2, the one the CPU takes chosen at start-up.
#pragma once

// Where the CPU has AVX2, the same source is also compiled for it and chosen at start-up:
// four lanes of doubles then fill one register. The operations and their roundings are the
// same (no fused multiply-add), so are the results. Not under ThreadSanitizer, whose
// instrumented chooser would run before the sanitizer has started.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define WIDE_LANES_TOO [[gnu::target_clones("avx2", "default")]]
#else
#define WIDE_LANES_TOO
#endif
