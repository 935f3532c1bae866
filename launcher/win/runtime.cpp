// What the C++ library needs from a runtime that is not linked: memory from
// the process heap, and an end for the paths on which the library would throw.
#include <windows.h>

#include <cstddef>
#include <new>

#include "system.hpp"

namespace {

void* allocate(std::size_t size) {
  void* memory = HeapAlloc(GetProcessHeap(), 0, size != 0 ? size : 1);
  if (memory == nullptr) quorvel::win::fail_out_of_memory();
  return memory;
}

void release(void* memory) {
  if (memory != nullptr) HeapFree(GetProcessHeap(), 0, memory);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }

namespace std {
// Out of memory, or a size beyond what memory could hold.
[[noreturn]] void __throw_bad_alloc() { quorvel::win::fail_out_of_memory(); }
[[noreturn]] void __throw_bad_array_new_length() { quorvel::win::fail_out_of_memory(); }
[[noreturn]] void __throw_length_error(const char*) { quorvel::win::fail_out_of_memory(); }
// Programming errors, not conditions: a string built from a null pointer, an
// index past the end. No input reaches them; should a defect ever do so, the
// run ends as it does without memory, with a failure line and exit code 1,
// rather than going on in a state that nothing checks.
[[noreturn]] void __throw_logic_error(const char*) { quorvel::win::fail_out_of_memory(); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { quorvel::win::fail_out_of_memory(); }
}  // namespace std

// Called only if a pure virtual function were reached through a broken object.
extern "C" [[noreturn]] void __cxa_pure_virtual() { ExitProcess(1); }
