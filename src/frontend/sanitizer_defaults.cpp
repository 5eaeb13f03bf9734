// The address sanitizer's defaults in sanitizer builds (KOLVAR_SANITIZE):
// an allocation that cannot be met returns null, as malloc does, instead of
// ending the process. The engine's my_malloc then gives its own fatal
// message, and the tablebase library, which asks for impossible sizes when
// it reads a damaged file, goes on as it does over malloc. The sanitizer
// build compiles this function into every program; other builds leave it
// out.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
