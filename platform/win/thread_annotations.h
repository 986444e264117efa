// Locking written into the code: clang's thread-safety analysis (-Wthread-safety) checks that
// a guarded field is touched only under its lock. Other compilers see nothing.
#pragma once

#if defined(__clang__)
#define NIMBARA_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define NIMBARA_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) NIMBARA_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY NIMBARA_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) NIMBARA_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) NIMBARA_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) NIMBARA_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) NIMBARA_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) NIMBARA_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) NIMBARA_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) NIMBARA_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) NIMBARA_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) NIMBARA_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define RETURN_CAPABILITY(x) NIMBARA_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS NIMBARA_THREAD_ANNOTATION(no_thread_safety_analysis)
