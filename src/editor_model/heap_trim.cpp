/*
 * Asks glibc to release free heap memory and logs the time taken; with other C libraries it does
 * nothing.
 */
#include "editor_model/heap_trim.h"

#include "engine/core/console.h"

#include <QElapsedTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void give_back_free_heap() {
#if defined(__GLIBC__)
  QElapsedTimer t;
  t.start();
  malloc_trim(0);
  engine::print(QStringLiteral("[PERF] give_back_free_heap: ms=%1").arg(t.elapsed()));
#endif
}
