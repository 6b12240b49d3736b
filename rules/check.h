// Invariant checks of the rules and the engine. A failed check names the
// condition, the source file "ia" and the line, then aborts. They are on in
// every build but NDEBUG ones.
#pragma once

namespace altai {
[[noreturn]] void assertion_failed(const char* condition, const char* file, int line);
}

#ifdef NDEBUG
// The condition is not evaluated, but its names stay used.
#define ALTAI_CHECK(cond, text) ((void)sizeof(!(cond)))
#else
#define ALTAI_CHECK(cond, text) \
  ((cond) ? (void)0 : ::altai::assertion_failed(text, "ia", __LINE__))
#endif
